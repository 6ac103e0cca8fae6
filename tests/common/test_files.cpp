/*
 * Wraps std::filesystem and streams for tests that keep paths as UTF-8 strings; the functions that
 * open, copy or query files convert through fs_path first. Failures are told in different ways:
 * write_file records a test failure, the two queries answer false, and copy_to and fresh_test_dir
 * let the library's exceptions out.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace sk_test {

fs::path fs_path(const std::string &utf8)
{
#ifdef _WIN32
    return fs::u8path(utf8);
#else
    return fs::path(utf8);
#endif
}

std::string utf8_of(const fs::path &p)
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

void write_file(const std::string &path, const std::string &data, int mode)
{
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = (unsigned long)getpid();
#endif
    const fs::path target = fs_path(path);
    // The process id keeps parallel test processes that write the same target from sharing one
    // temporary file.
    const fs::path tmp = fs_path(path + ".tmp." + std::to_string(pid));
    std::error_code ec;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        // A stream that failed to open fails here as well, and the flush brings out buffered write
        // errors before the old file is replaced.
        if (!o.write(data.data(), (std::streamsize)data.size()) || !o.flush()) {
            ADD_FAILURE() << "cannot write " << path;
            return;
        }
    }
    // The mode is set before the rename, so the target never appears under its name with other
    // permissions.
    fs::permissions(tmp, (fs::perms)mode, ec);
    if (ec)
        ADD_FAILURE() << "cannot set the mode of " << path << ": " << ec.message();
    fs::rename(tmp, target, ec);
    if (ec)
        ADD_FAILURE() << "cannot write " << path << ": " << ec.message();
}

void copy_to(const std::string &from, const std::string &to)
{
    fs::create_directories(fs_path(to).parent_path());
    fs::copy_file(fs_path(from), fs_path(to), fs::copy_options::overwrite_existing);
}

std::string dir_of(const std::string &path)
{
#ifdef _WIN32
    size_t sep = path.find_last_of("/\\");
#else
    size_t sep = path.rfind('/');
#endif
    return sep == std::string::npos ? "." : path.substr(0, sep);
}

bool is_regular_file(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(fs_path(path), ec);
}

bool is_directory(const std::string &path)
{
    std::error_code ec;
    return fs::is_directory(fs_path(path), ec);
}

std::string fresh_test_dir(const std::string &root)
{
    // Must be called while a test runs, since there is no current test otherwise.
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names, which would make nested directories:
    // "Table/Faults.Case/3" becomes "Table_Faults.Case_3".
    for (char &c : name)
        if (c == '/')
            c = '_';
    fs::path dir = fs_path(root) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return utf8_of(dir);
}

} // namespace sk_test
