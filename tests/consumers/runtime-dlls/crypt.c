/* The SHA-256 of "abc", by the toolchain's libgcrypt. */
#include <gcrypt.h>
#include <stdio.h>

int main(void)
{
    unsigned char digest[32];
    if (!gcry_check_version(NULL))
        return 1;
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, "abc", 3);
    printf("sha256 ");
    for (int i = 0; i < 32; i++)
        printf("%02x", digest[i]);
    printf("\n");
    return 0;
}
