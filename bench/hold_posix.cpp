// Stands in for the program while the driver reads the peak memory of the
// process that started it: writes one byte to standard output ("running"),
// then waits for end of file on standard input and exits with 0.
#include <unistd.h>

int main()
{
    char c = 'r';
    if (write(1, &c, 1) != 1)
        return 1;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
