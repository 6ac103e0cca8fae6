// The POSIX entry point, apart from the platform layer so that test
// programs can link that layer and keep their own main.
#include "launcher.h"

int main(int argc, char **argv)
{
    return sk_main(argc, argv);
}
