// A C++ program: under wine it needs the compiler's runtime DLLs, which
// only its launcher finds.
#include <string>
#include <cstdio>

int main()
{
    std::string text = "hello from C++";
    std::puts(text.c_str());
    return 0;
}
