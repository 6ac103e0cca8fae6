// A C++ program on the compiler's shared runtime: libstdc++ and libgcc's
// DLLs, and winpthread's through them.
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char **)
{
    try {
        if (argc > 5)
            throw std::runtime_error("many");
    } catch (const std::exception &e) {
        std::cout << e.what() << '\n';
    }
    std::cout << std::string("walked") << '\n';
    return 0;
}
