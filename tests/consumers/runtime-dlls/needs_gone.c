/* Exits with 0 only if gone_value(), defined in gone.c, returns 1. */
int gone_value(void);

int main(void)
{
    return gone_value() == 1 ? 0 : 1;
}
