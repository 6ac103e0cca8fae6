// Why a program cannot start, told by its launcher: the fixtures' programs
// and DLLs (diagnose/fixtures.cmake), each launcher's lib path lacking
// exactly the pieces of its row, started under wine.
#include "launch_support.h"
#include "run_child.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace sk_test;

namespace {

std::string dx(const std::string &rel)
{
    std::string p = host_path(SK_TEST_DX_DIR);
    return rel.empty() ? p : p + "\\" + rel;
}

std::string hex(unsigned long v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08lX", v);
    return buf;
}

struct outcome {
    unsigned long code = 0;
    std::vector<std::string> messages; // the launcher's lines, prefix taken off
    std::string err;
};

// Starts dx/bin/<launcher>.exe in dx/bin; the launcher's own lines are kept,
// wine's (a debugger's dump after a stub was called) are left aside.
outcome run_dx(const std::string &launcher, const std::string &program,
               const std::vector<std::string> &env_add = {})
{
    child_request req;
    req.program = dx("bin\\" + launcher + ".exe");
    req.argv = {req.program};
    req.cwd = dx("bin");
    req.env = base_env(system_path());
    for (const std::string &e : env_add)
        env_set(req.env, e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
    req.timeout_ms = 60000;
    child_result r = run_child(req);
    EXPECT_TRUE(r.started) << r.error;
    outcome o;
    o.code = (unsigned long)(unsigned)r.status;
    o.err = r.err;
    const std::string prefix = launcher + ".exe:./.libs/sk-" + program + ":";
    size_t at = 0;
    while (at < r.err.size()) {
        size_t end = r.err.find('\n', at);
        if (end == std::string::npos)
            end = r.err.size();
        std::string line = r.err.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "<N>: message"
        size_t colon = line.find(": ", prefix.size());
        EXPECT_NE(colon, std::string::npos) << line;
        if (colon != std::string::npos)
            o.messages.push_back(line.substr(colon + 2));
    }
    return o;
}

// The directories that the loader searches for a program in dx/bin/.libs
// started from dx/bin, with the lib path dirs in front of system_path().
std::vector<std::string> searched(const std::vector<std::string> &lib_dirs)
{
    std::vector<std::string> s = {"  searched: " + dx("bin\\.libs"),
                                  "  searched: C:\\windows\\system32",
                                  "  searched: C:\\windows\\System", "  searched: C:\\windows",
                                  "  searched: " + dx("bin")};
    for (const std::string &d : lib_dirs)
        s.push_back("  searched: " + dx(d));
    // system_path()'s directories come again at PATH's end: each is told
    // once, where it is first searched.
    return s;
}

std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string by(const std::string &program)
{
    return "  needed by: " + dx("bin\\.libs\\" + program + ".exe");
}

const std::string start = "the program could not start (status ";

// A load order of wine's for one DLL ("name=order", as its DllOverrides
// key takes them) in the programs named, for as long as the object lives:
// the same for every process of those names, the launcher's own included,
// as WINEDLLOVERRIDES gives it to a whole session (which a running wine
// reads from its Linux environment only). Volatile keys: a test that is
// ended on the way leaves nothing in the prefix past its wineserver.
struct load_order {
    std::vector<std::wstring> keys;
    load_order(const std::vector<std::string> &programs, const std::string &entry)
    {
        const std::string dll = entry.substr(0, entry.find('='));
        const std::string order = entry.substr(entry.find('=') + 1);
        const std::wstring wdll(dll.begin(), dll.end()), worder(order.begin(), order.end());
        for (const std::string &p : programs) {
            std::wstring key = L"Software\\Wine\\AppDefaults\\" +
                               std::wstring(p.begin(), p.end()) + L".exe";
            keys.push_back(key);
            HKEY h;
            LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, (key + L"\\DllOverrides").c_str(), 0,
                                      NULL, REG_OPTION_VOLATILE, KEY_SET_VALUE, NULL, &h, NULL);
            EXPECT_EQ(rc, ERROR_SUCCESS) << p;
            if (rc != ERROR_SUCCESS)
                continue;
            rc = RegSetValueExW(h, wdll.c_str(), 0, REG_SZ, (const BYTE *)worder.c_str(),
                                (DWORD)((worder.size() + 1) * sizeof(wchar_t)));
            EXPECT_EQ(rc, ERROR_SUCCESS) << p;
            RegCloseKey(h);
        }
    }
    ~load_order()
    {
        for (const std::wstring &key : keys)
            EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
    }
};

} // namespace

// Each row's launcher lacks exactly what its lines name; wine's status is
// the one it gives (its loader differs from Windows' in two rows).
TEST(Diagnose, TheLauncherSaysWhyItsProgramCannotStart)
{
    struct row {
        const char *comment;
        std::string launcher, program;
        unsigned long code;
        std::vector<std::string> messages;
        // A load order of wine's for one DLL (name=order), for the run
        std::string override_dll;
    };
    const unsigned long not_found = 0xC0000135, wine_stub = 0x80000100;
    const row rows[] = {
        {"a DLL missing from the lib path", "leaf_none", "dx_leaf", not_found,
         cat({start + hex(not_found) + "): libdxleaf-1.dll was not found", by("dx_leaf")},
             searched({"mid"}))},
        {"a DLL missing two levels down: the chain names the DLL that needs it",
         "deep_no_leaf", "dx_deep", not_found,
         cat({start + hex(not_found) + "): libdxleaf-1.dll was not found",
              "  needed by: " + dx("mid\\libdxmid-1.dll"), by("dx_deep")},
             searched({"mid"}))},
        {"a DLL of the tree that is not on the path: only it is named, not what it needs",
         "deep_no_mid", "dx_deep", not_found,
         cat({start + hex(not_found) + "): libdxmid-1.dll was not found", by("dx_deep")},
             searched({"init"}))},
        // Windows refuses the start with 0xC0000139; wine puts a stub in its
        // place, and the program ends with wine's status when it calls it.
        {"an older DLL of the same name, without the entry point", "newfn_old", "dx_newfn",
         wine_stub,
         {start + hex(wine_stub) + "): the entry point dx_leaf_new was not found in " +
              dx("old\\libdxleaf-1.dll"),
          by("dx_newfn")}},
        // Wine passes over the 32-bit DLL and finds none: 0xC0000135.
        {"a 32-bit DLL and no other", "leaf_w32", "dx_leaf", not_found,
         {start + hex(not_found) + "): " + dx("w32\\libdxleaf-1.dll") +
              " is a 32-bit x86 image (machine 0x14c), not x86-64 (0x8664)",
          by("dx_leaf")}},
        // Where Windows stops at the first (0xC000007B), wine takes the next.
        {"a 32-bit DLL first, the right one after it: wine starts the program", "leaf_w32_new",
         "dx_leaf", 0, {}},
        // The walk meets the DLL again and goes no further; what it lacks is
        // told for each module that imports it. Wine stubs both.
        {"a DLL that imports itself, a cycle visited once", "deep_loop", "dx_deep", wine_stub,
         {start + hex(wine_stub) + "): the entry point dx_leaf_value was not found in " +
              dx("loop\\libdxleaf-1.dll"),
          "  needed by: " + dx("loop\\libdxleaf-1.dll"), "  needed by: " + dx("mid\\libdxmid-1.dll"),
          by("dx_deep"),
          start + hex(wine_stub) + "): the entry point dx_leaf_value was not found in " +
              dx("loop\\libdxleaf-1.dll"),
          "  needed by: " + dx("mid\\libdxmid-1.dll"), by("dx_deep")}},
        // Which DLL's initialisation failed no file tells.
        {"a DLL whose initialisation fails: nothing to add", "init_fails", "dx_init",
         0xC0000142, {}},
        {"everything there", "leaf_ok", "dx_leaf", 0, {}},
        {"a DLL of the system's, there", "sys_ok", "dx_sys", 0, {}},
        // Every file there and sound, and the loader refuses one it found:
        // wine, when an override names a kind of copy that is not there.
        {"a DLL of the lib path that the loader refuses (a builtin-only override)", "leaf_ok",
         "dx_leaf", not_found,
         {start + hex(not_found) + "): the loader refused " + dx("new\\libdxleaf-1.dll"),
          by("dx_leaf")},
         "libdxleaf-1=builtin"},
        {"wine's own copy of a system DLL under a native-only override", "sys_ok", "dx_sys",
         not_found,
         {start + hex(not_found) + "): the loader refused C:\\windows\\system32\\VERSION.dll",
          by("dx_sys")},
         "version=native"},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.comment);
        if (c.launcher.find("w32") != std::string::npos && !*SK_TEST_I686_CC) {
            ADD_FAILURE() << "i686-w64-mingw32-gcc (Debian: gcc-mingw-w64-i686) is not "
                             "installed: the 32-bit DLL was not built";
            continue;
        }
        std::optional<load_order> order;
        if (!c.override_dll.empty())
            order.emplace(std::vector<std::string>{c.launcher, c.program}, c.override_dll);
        outcome o = run_dx(c.launcher, c.program);
        order.reset();
        EXPECT_EQ(hex(o.code), hex(c.code)) << o.err;
        EXPECT_EQ(o.messages, c.messages) << o.err;
        // No line but the launcher's, where wine's debugger has nothing to say.
        if (c.code != wine_stub && c.messages.empty())
            EXPECT_EQ(o.err, "");
    }
}

// A program that ends with a loader status by itself, its DLLs all there:
// nothing is added, and the status is the program's.
TEST(Diagnose, NothingWhereNoCauseIsFound)
{
    for (unsigned long code : {0xC0000135ul, 0xC0000139ul, 0xC000007Bul, 0xC0000142ul,
                               0x80000100ul}) {
        for (const std::string &name : {std::string("probe_alder"), std::string("probe_cedar")}) {
            SCOPED_TRACE(name + " exiting with " + hex(code));
            child_request req;
            req.program = launcher_file(name);
            req.argv = {req.program};
            req.cwd = launcher_dir();
            req.env = base_env(system_path());
            env_set(req.env, "PROBE_EXIT", hex(code));
            child_result r = run_child(req);
            ASSERT_TRUE(r.started) << r.error;
            EXPECT_EQ(hex((unsigned long)(unsigned)r.status), hex(code));
            EXPECT_EQ(r.err, "");
        }
    }
}
