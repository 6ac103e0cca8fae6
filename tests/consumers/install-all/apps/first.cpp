/*
 * Prints a first word, then the error that words_first throws across the DLL's edge for "alone".
 */
#include "words.h"

#include <cstdio>
#include <stdexcept>

int main(int argc, char **argv)
{
    std::printf("%s\n", words_first("hello world").c_str());
    try {
        words_first(argc > 1 ? argv[1] : "alone");
    } catch (const std::exception &e) {
        std::printf("caught: %s\n", e.what());
    }
    return 0;
}
