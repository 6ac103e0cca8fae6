// Catches what the DLL throws: one C++ runtime, shared by both.
#include "cxxlib.h"

#include <iostream>
#include <stdexcept>

int main(int argc, char **argv)
{
    try {
        std::cout << must_find(argc > 1 ? argv[1] : "", "b") << '\n';
    } catch (const std::out_of_range &e) {
        std::cout << "caught: " << e.what() << '\n';
    }
    return 0;
}
