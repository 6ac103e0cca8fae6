/*
 * Shared helpers of the start-up driver: they join arguments into one command line, word the time
 * limit error, and edit an environment list through one name test, same_name.
 */
#include "run_child.h"

#include "platform/spawn_args.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace sk_test {

std::string windows_command_line(const std::vector<std::string> &args)
{
    // The launcher's own quoting, so the tests start programs as it does.
    std::vector<std::string> storage = args;
    // These pointers lead into storage, which must stay unchanged until the line is built.
    std::vector<char *> argv;
    for (std::string &a : storage)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    char *line = sk_command_line(argv.data());
    if (!line)
        abort();
    std::string out = line;
    free(line);
    return out;
}

std::string timeout_message(const std::string &program, int timeout_ms)
{
    char limit[32];
    // %g drops trailing zeros: 20000 gives "20 s", 1500 gives "1.5 s".
    snprintf(limit, sizeof limit, "%g s", timeout_ms / 1000.0);
    return program + " did not end within " + limit + "; the driver killed it and all it started";
}

static bool same_name(const std::string &entry, const std::string &name)
{
    // The '=' must follow the name directly, so PATH does not match "PATHEXT=x"; the size test
    // keeps that index in range.
    if (entry.size() <= name.size() || entry[name.size()] != '=')
        return false;
#ifdef _WIN32
    return std::equal(name.begin(), name.end(), entry.begin(), [](char a, char b) {
        return std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
    });
#else
    return entry.compare(0, name.size(), name) == 0;
#endif
}

void env_unset(std::vector<std::string> &env, const std::string &name)
{
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string &e) { return same_name(e, name); }),
              env.end());
}

void env_set(std::vector<std::string> &env, const std::string &name, const std::string &value)
{
    // Removing every old entry first leaves exactly one for the name, at the end of the list.
    env_unset(env, name);
    env.push_back(name + "=" + value);
}

} // namespace sk_test
