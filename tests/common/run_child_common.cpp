#include "run_child.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sk_test {

std::string windows_command_line(const std::vector<std::string> &args)
{
    std::string line;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (i > 0)
            line += ' ';
        if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += a;
            continue;
        }
        // Backslashes are literal unless a run of them ends at a double
        // quote, where the run is doubled (and one more escapes the quote).
        line += '"';
        size_t run = 0;
        for (char c : a) {
            if (c == '\\') {
                run++;
                continue;
            }
            line.append(c == '"' ? 2 * run + 1 : run, '\\');
            line += c;
            run = 0;
        }
        line.append(2 * run, '\\');
        line += '"';
    }
    return line;
}

std::string timeout_message(const std::string &program, int timeout_ms)
{
    char limit[32];
    snprintf(limit, sizeof limit, "%g s", timeout_ms / 1000.0);
    return program + " did not end within " + limit + "; the driver killed it and all it started";
}

static bool same_name(const std::string &entry, const std::string &name)
{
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
    env_unset(env, name);
    env.push_back(name + "=" + value);
}

} // namespace sk_test
