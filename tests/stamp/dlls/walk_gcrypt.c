/* A program on a library of the toolchain's sysroot: its import library in
 * lib/, its DLLs (and the one that DLL needs) in bin/. */
#include <gcrypt.h>
#include <stdio.h>

int main(void)
{
    printf("libgcrypt %s\n", gcry_check_version(NULL));
    return 0;
}
