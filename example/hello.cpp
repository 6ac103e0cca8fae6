// Greets each argument, or the world, through the DLL libgreet, which
// throws when it is given nobody: the exception crosses from the DLL into
// the program, as it does when both use the same C++ runtime DLLs.
#include "greet.h"

#include <iostream>
#include <stdexcept>

int main(int argc, char **argv)
{
    if (argc < 2) {
        try {
            std::cout << greeting("") << '\n';
        } catch (const std::invalid_argument &) {
            std::cout << greeting("world") << '\n';
        }
    }
    for (int i = 1; i < argc; i++)
        std::cout << greeting(argv[i]) << '\n';
    return 0;
}
