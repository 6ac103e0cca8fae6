// The build host's paths against tables: a path's directory, the path of
// a file from a directory, the directories recorded relative to the
// launcher.
#include "host_path.h"

#include <gtest/gtest.h>

#include <string>

using namespace sk_stamp;

namespace {

TEST(HostPath, RelativeFromTheLauncherDirectoryToTheFile)
{
    struct row {
        const char *dir, *file, *out;
    } rows[] = {
        {"/a/b/demo/bin", "/a/b/src/libprobe/libprobe.skl", "../../src/libprobe/libprobe.skl"},
        {"/a/b", "/a/b/c.skl", "c.skl"},
        {"/a/b", "/a/b/x/c.skl", "x/c.skl"},
        {"/", "/x/c.skl", "x/c.skl"},
        {"/a/b", "/c.skl", "../../c.skl"},
        {"/a/./b//c/..", "/a/b/d.skl", "d.skl"},
        {"/a/b", "/a/b", "."},
        {"/a/bc", "/a/b/d.skl", "../b/d.skl"},
#ifdef _WIN32
        {"C:\\t\\bin", "C:\\t\\lib\\a.skl", "../lib/a.skl"},
        {"c:/t/bin", "C:\\t\\lib\\a.skl", "../lib/a.skl"},
        {"C:\\t\\bin", "D:\\t\\a.skl", "D:/t/a.skl"},
#endif
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.dir) + " -> " + r.file);
        EXPECT_EQ(relative_path(r.dir, r.file), r.out);
    }
}

// One rule for every path: a library's, the launcher's, the command's own.
TEST(HostPath, TheDirectoryOfAPath)
{
    struct row {
        const char *file, *dir;
    } rows[] = {
        {"/b/lib/libx.so", "/b/lib"},
        {"/b/lib//libx.so", "/b/lib/"},
        {"/libx.so", "/"},
        {"libx.so", "."},
        {"lib/libx.so", "lib"},
        {"build/bin/", "build/bin"},
        {"//x", "/"},
#ifdef _WIN32
        {"C:/x.exe", "C:/"},
        {"C:x.exe", "C:"},
        {"C:\\b\\bin\\x.dll", "C:\\b\\bin"},
        {"C:\\x.dll", "C:\\"},
#endif
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(host_dir_of(r.file), r.dir);
    }
}

TEST(HostPath, RecordedRelativeInsideTheTree)
{
    struct row {
        const char *note, *dir, *tree, *launcher_dir, *out;
    } rows[] = {
        {"beside", "/b/tests", "/b", "/b/tests", "."},
        {"below", "/b/tests/lib", "/b", "/b/tests", "lib"},
        {"up and down", "/b/lib/x", "/b", "/b/tests/unit", "../../lib/x"},
        {"the tree's root", "/b", "/b", "/b/tests", ".."},
        {"outside the tree", "/usr/lib", "/b", "/b/tests", "/usr/lib"},
        {"a name the tree's begins", "/bx/lib", "/b", "/b/tests", "/bx/lib"},
        {"the launcher outside the tree", "/b/lib", "/b", "/elsewhere", "/b/lib"},
        {"no tree", "/b/lib", "", "/b/tests", "/b/lib"},
        {"relative stays", "../lib", "/b", "/b/tests", "../lib"},
        {"normalised first", "/b/./x/../lib/", "/b/", "/b//tests", "../lib"},
        {"the tree ends in a slash", "/b/lib", "/b/", "/b/tests", "../lib"},
        {"the root as the tree", "/usr/lib", "/", "/b/tests", "../../usr/lib"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(recorded_dir(r.dir, r.tree, r.launcher_dir), r.out);
    }
}

} // namespace
