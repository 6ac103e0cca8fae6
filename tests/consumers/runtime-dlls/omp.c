/* A program on the compiler's OpenMP runtime, libgomp-1.dll on Windows:
 * the sum of 1..100 over as many threads as there are. */
#include <stdio.h>

int main(void)
{
    long sum = 0;
#pragma omp parallel for reduction(+ : sum)
    for (int i = 1; i <= 100; i++)
        sum += i;
    printf("sum %ld\n", sum);
    return 0;
}
