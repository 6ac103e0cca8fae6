#include "test_files.h"

#include <fstream>
#include <sstream>

namespace sk_test {

std::filesystem::path fs_path(const std::string &utf8)
{
#ifdef _WIN32
    return std::filesystem::u8path(utf8);
#else
    return std::filesystem::path(utf8);
#endif
}

std::string utf8_of(const std::filesystem::path &p)
{
#ifdef _WIN32
    return p.u8string();
#else
    return p.string();
#endif
}

std::string read_file(const std::string &path)
{
    std::ifstream in(fs_path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace sk_test
