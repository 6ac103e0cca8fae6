/*
 * Translates between UTF-16 text and what the shared start-up engine and the launcher's quoting
 * take. A test usually takes the caller's environment, changes entries by name, joins its
 * arguments into one command line and hands all of it to run_wide, which builds the engine's
 * request and copies the result back field by field. Units are carried over unchecked, so an
 * unpaired surrogate survives; only show, meant for messages, spells it out. No state is kept
 * between calls.
 */
#include "run_wide.h"
#include "run_engine_win32.h"

#include "platform/spawn_args.h"
#include "platform/wtf8.h"

#include <windows.h>

#include <cstdlib>

namespace sk_test {

namespace {

// Both types are 16 bits wide on Windows, so the units are only seen under another type. The
// pointer lasts no longer than s stays alive and unchanged.
const wchar_t *wide(const std::u16string &s)
{
    return reinterpret_cast<const wchar_t *>(s.c_str());
}

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c;
}

bool same_name(const std::u16string &entry, const std::u16string &name)
{
    // The size test comes first so that the index stays inside the entry. The "=" must stand right
    // after the name: PATH does not match "PATHEXT=.EXE", whose unit 4 is "E".
    if (entry.size() <= name.size() || entry[name.size()] != u'=')
        return false;
    for (size_t i = 0; i < name.size(); i++)
        if (upper(entry[i]) != upper(name[i]))
            return false;
    return true;
}

} // namespace

std::vector<std::u16string> wide_environment()
{
    std::vector<std::u16string> env;
    wchar_t *block = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated entries closed by an empty one, hence the step of
    // length plus one and the stop at a NUL.
    for (const wchar_t *p = block; *p; p += wcslen(p) + 1)
        env.emplace_back(reinterpret_cast<const char16_t *>(p));
    FreeEnvironmentStringsW(block);
    return env;
}

void wide_env_unset(std::vector<std::u16string> &env, const std::u16string &name)
{
    // Going backwards, an erase moves only entries already looked at, so duplicates of the name
    // all go.
    for (size_t i = env.size(); i-- > 0;)
        if (same_name(env[i], name))
            env.erase(env.begin() + (long)i);
}

void wide_env_set(std::vector<std::u16string> &env, const std::u16string &name,
                  const std::u16string &value)
{
    wide_env_unset(env, name);
    env.push_back(name + u"=" + value);
}

std::u16string wide_command_line(const std::vector<std::u16string> &args)
{
    // The launcher's own quoting, over WTF-8, which carries every unit
    // through, unpaired surrogates included.
    std::vector<char *> argv;
    for (const std::u16string &a : args) {
        argv.push_back(sk_wtf8_dup(wide(a)));
        if (!argv.back())
            abort();
    }
    // The quoting code gets no count, so the null pointer marks the end of the vector.
    argv.push_back(nullptr);
    char *line = sk_command_line(argv.data());
    sk_wchar *wline = line ? sk_wide_dup(line) : nullptr;
    if (!wline)
        abort();
    std::u16string out(reinterpret_cast<const char16_t *>(wline));
    free(wline);
    free(line);
    for (char *a : argv)
        free(a);
    return out;
}

std::u16string u16(const std::string &utf8)
{
    std::u16string w;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), NULL, 0);
    w.resize((size_t)n);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(),
                        reinterpret_cast<wchar_t *>(&w[0]), n);
    return w;
}

std::string show(const std::u16string &w)
{
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < w.size(); i++) {
        unsigned u = w[i];
        unsigned cp = u;
        // A high surrogate counts as half of a pair only when a low one follows: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the second half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
            w[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((u - 0xD800) << 10) + (w[i + 1] - 0xDC00u);
            i++;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += "\\u";
            for (int s = 12; s >= 0; s -= 4)
                out += digits[(u >> s) & 15];
            continue;
        }
        if (cp < 0x80) {
            out += (char)cp;
        } else if (cp < 0x800) {
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

wide_result run_wide(const wide_request &req)
{
    engine_request e;
    e.application = std::wstring(req.application.begin(), req.application.end());
    e.command_line = std::wstring(req.command_line.begin(), req.command_line.end());
    e.cwd = std::wstring(req.cwd.begin(), req.cwd.end());
    for (const std::u16string &entry : req.env) {
        e.env_block.append(entry.begin(), entry.end());
        e.env_block += L'\0';
    }
    // An environment block ends with an empty entry. "A=1" and "B=2" become A=1, NUL, B=2, NUL,
    // NUL; with no entries at all this extra NUL still makes the two that end an empty block.
    if (req.env.empty())
        e.env_block += L'\0';
    e.env_block += L'\0';
    e.timeout_ms = req.timeout_ms;
    e.terminate_when = std::wstring(req.terminate_when.begin(), req.terminate_when.end());
    e.name = show(req.application.empty() ? req.command_line : req.application);
    engine_result got = run_engine(e);

    wide_result r;
    r.started = got.started;
    r.error = got.error;
    r.timed_out = got.timed_out;
    r.terminated = got.terminated;
    r.code = got.code;
    r.out = got.out;
    r.err = got.err;
    return r;
}

} // namespace sk_test
