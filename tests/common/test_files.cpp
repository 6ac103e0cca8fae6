#include "test_files.h"

#include <fstream>
#include <sstream>

namespace sk_test {

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace sk_test
