/*
 * Turns fuzz input into C strings, runs the quoting, splitting and path routines on them, and
 * answers with a printable account of a mismatch or an empty string. The expected result is worked
 * out here on its own, or the output is split again and must give back the words it came from.
 * Quoting is judged by the separate splitter from win_split.h, while the split check pairs the
 * program's own splitters with quoting. Blocks the routines return are also measured against their
 * expected size, which has an effect only in AddressSanitizer builds.
 */
#include "fuzz_checks.h"

#include "platform/platform.h"

#include "win_split.h"

#include "platform/spawn_args.h"
#include "support/path.h"
#include "support/support.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SK_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with && above, because a preprocessor without __has_feature could not
// parse the call.
#define SK_HAVE_ASAN 1
#endif
#endif

#ifdef SK_HAVE_ASAN
// The exact size that was asked of malloc; only the sanitizer's allocator
// keeps it.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *p);
#endif

// Empty when p is a block of exactly size bytes, or when that cannot be told.
static std::string block_size_mismatch(const void *p, size_t size)
{
#ifdef SK_HAVE_ASAN
    // The sanitizer reports the requested size, so a block even one byte too large is caught, not
    // just an overrun.
    size_t got = __sanitizer_get_allocated_size(p);
    if (got != size)
        return "block of " + std::to_string(got) + " bytes, expected " + std::to_string(size);
#else
    (void)p;
    (void)size;
#endif
    return "";
}

static std::string show(const std::string &s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    // The byte must be unsigned: a negative char would index digits out of range. Byte 0xe9 is
    // written as \xe9, from digits[14] and digits[9].
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += (char)c;
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out + "\"";
}

static std::string show(const std::vector<std::string> &v)
{
    std::string out = "{";
    for (size_t i = 0; i < v.size(); i++)
        out += (i ? ", " : "") + show(v[i]);
    return out + "}";
}

std::string check_quote_input(const uint8_t *data, size_t size)
{
    // NUL separates rather than ends strings, so the bytes 'a', 0 give two strings, "a" and "",
    // and a single 0 gives two empty ones. Only size 0 gives no strings.
    std::vector<std::string> strs;
    if (size > 0) {
        std::string cur;
        for (size_t i = 0; i < size; i++) {
            if (data[i] == 0) {
                strs.push_back(cur);
                cur.clear();
            } else {
                cur += (char)data[i];
            }
        }
        strs.push_back(cur);
    }

    const size_t n = strs.size();
    // The extra slot stays null and closes the vector, also when there are no strings.
    std::vector<char *> argv(n + 1, nullptr);
    for (size_t i = 0; i < n; i++)
        argv[i] = strdup(strs[i].c_str());
    // Copies the pointers, not the text: a replaced slot shows up against this copy, an edit in
    // place only in the later comparison with strs.
    const std::vector<char *> argv_before = argv;

    char **out = quote_spawn_args(argv.data());

    std::string err;
    if (out[n] != nullptr)
        err = "the vector is not closed by a null slot";
    if (err.empty())
        err = block_size_mismatch(out, (n + 1) * sizeof(char *));
    // Complete only while err stays empty, since the loop stops at the first bad slot; every later
    // use of it is therefore guarded by err.
    std::string line;
    for (size_t i = 0; i < n && err.empty(); i++) {
        // A quoted slot is a new block of exactly its length; what each
        // slot says is held to the splitting below.
        if (out[i] != argv[i])
            err = block_size_mismatch(out[i], strlen(out[i]) + 1);
        if (err.empty())
            line += (i ? " " : "") + std::string(out[i]);
    }
    // The line that the start hands Windows is those slots joined.
    if (err.empty()) {
        char *whole = sk_command_line(argv.data());
        if (line != whole)
            err = show(strs) + " gives the line " + show(whole) + ", its quoted slots " + show(line);
        else
            err = block_size_mismatch(whole, strlen(whole) + 1);
        free(whole);
    }
    if (err.empty() && argv != argv_before)
        err = "the input vector changed";
    for (size_t i = 0; i < n && err.empty(); i++)
        if (strs[i] != argv[i])
            err = "input string " + std::to_string(i) + " changed";

    if (err.empty()) {
        win_split_result back = win_split_args(line);
        if (back.args != strs)
            err = show(strs) + " quoted as " + show(line) + " splits into " + show(back.args);
        else if (back.ambiguous)
            err = show(line) + " needs a doubled quote inside a quoted stretch";
    }
    // The program name is read by its own rules; for names that a path can
    // be (no quote, no backslash: slot 0 has slashes only) they must agree.
    if (err.empty() && n > 0 && strs[0].find_first_of("\"\\") == std::string::npos) {
        // Taking the name off the front leaves the other arguments in rest, which must split into
        // the strings after slot 0. An empty slot 0 is held to this too.
        std::string rest;
        std::string name = win_split_program_name(line, &rest);
        std::vector<std::string> tail(strs.begin() + 1, strs.end());
        if (name != strs[0] || win_split_args(rest).args != tail)
            err = show(line) + " gives the program name " + show(name);
    }

    // Failures above set err instead of returning, so that they all reach this cleanup. An
    // unquoted slot shares its pointer with argv and must be freed once only, and the comparison
    // has to come before argv[i] is freed.
    for (size_t i = 0; i < n; i++) {
        if (out[i] != argv[i])
            free(out[i]);
        free(argv[i]);
    }
    free(out);
    return err;
}

static bool ascii_letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string check_paths_input(const uint8_t *data, size_t size)
{
    const unsigned char ctl = size > 0 ? data[0] : 0;
    // Only zero or non-zero matters; the sign merely varies the value passed in messages, 0xff
    // being shown as -1.
    const int flag = size > 1 ? (signed char)data[1] : 0;
    std::string rest;
    if (size > 2)
        rest.assign((const char *)data + 2, size - 2);
    // Without a NUL, a takes everything and b is empty. A second NUL ends b, and the bytes after
    // it are ignored.
    size_t nul = rest.find('\0');
    const std::string a = rest.substr(0, nul);
    std::string b;
    if (nul != std::string::npos) {
        b = rest.substr(nul + 1);
        b = b.substr(0, b.find('\0'));
    }

    // path_base: past the last '/'; under the DOS rules (the Windows
    // platform's, and the fuzz tree's) also past a drive prefix (an ASCII
    // letter and ':' as the first two bytes) and past the last '\'.
    // Elsewhere both are ordinary bytes of a name.
    size_t base = 0;
    // Under the DOS rules "c:x" gives base 2 and "c:\a/b" gives 5, the later separator winning. A
    // name that ends in a separator gives its full length, so the expected base is the empty
    // string.
    size_t sep = a.find_last_of('/');
    if (sk_dos_paths) {
        if (a.size() >= 2 && ascii_letter((unsigned char)a[0]) && a[1] == ':')
            base = 2;
        sep = a.find_last_of("/\\");
    }
    if (sep != std::string::npos && sep + 1 > base)
        base = sep + 1;
    // Compared as a pointer: the answer must point into the argument itself, so equal text
    // elsewhere fails.
    const char *pb = path_base(a.c_str());
    if (pb != a.c_str() + base)
        return "path_base(" + show(a) + ") gave " + show(std::string(pb)) + ", expected " +
               show(a.substr(base));

    std::string err;
    const bool null_base = ctl & 1;
    const char *base_arg = null_base ? nullptr : a.c_str();
    std::string want;
    // A null or empty base leaves b alone, whichever side is asked for. Otherwise "x" and "y" give
    // "xy" when added after and "yx" when added before.
    if (null_base || a.empty())
        want = b;
    else
        want = flag ? a + b : b + a;
    char *got = sk_concat(base_arg, b.c_str(), flag ? sk_added_after : sk_added_before);
    if (got == base_arg || got == b.c_str())
        err = "sk_concat returned one of its arguments";
    else if (std::string(got) != want)
        err = "sk_concat(" + (null_base ? std::string("null") : show(a)) + ", " + show(b) + ", " +
              std::to_string(flag) + ") gave " + show(std::string(got)) + ", expected " + show(want);
    else
        err = block_size_mismatch(got, want.size() + 1);
    // A returned argument belongs to a std::string here, so freeing it would corrupt the heap
    // after the mismatch was already noted.
    if (got != base_arg && got != b.c_str())
        free(got);
    return err;
}

// The words of a split, the vector freed.
static std::vector<std::string> words_of(char **words)
{
    std::vector<std::string> out;
    // The words are copied out before the vector goes, and are not freed one by one. A null vector
    // gives an empty list.
    for (char **w = words; w && *w; w++)
        out.push_back(*w);
    free(words);
    return out;
}

std::string check_split_input(const uint8_t *data, size_t size)
{
    std::string line;
    for (size_t i = 0; i < size && data[i]; i++)
        line += (char)data[i];

    // Starts non-zero so that a splitter that never sets it fails the test below.
    int unclosed = -1;
    char **split = sk_split_windows_line(line.c_str(), &unclosed);
    if (!split || unclosed)
        return show(line) + ": no Windows split";
    std::vector<std::string> words = words_of(split);
    std::vector<char *> argv;
    // These pointers reach into words, which must stay unchanged until the line is built. An empty
    // word still gives a valid pointer, to its terminator.
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    char *again = sk_command_line(argv.data());
    std::vector<std::string> back = words_of(sk_split_windows_line(again, &unclosed));
    std::string requoted = again;
    free(again);
    if (back != words)
        return show(line) + " splits into " + show(words) + ", quoted as " + show(requoted) +
               " into " + show(back);

    split = sk_split_shell_words(line.c_str(), &unclosed);
    // Tested before split itself, so that an open quote passes as nothing to compare and is not
    // reported as a failed split.
    if (unclosed)
        return "";
    if (!split)
        return show(line) + ": no shell split";
    words = words_of(split);
    requoted.clear();
    for (const std::string &w : words) {
        // Even an empty word adds two quotes, so requoted is empty only before the first word. A
        // single quote cannot stand inside single quotes, so it's becomes 'it'\''s': close,
        // escaped quote, open again.
        requoted += requoted.empty() ? "'" : " '";
        for (char c : w)
            requoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        requoted += "'";
    }
    back = words_of(sk_split_shell_words(requoted.c_str(), &unclosed));
    if (back != words)
        return show(line) + " splits into " + show(words) + " as words, quoted as " +
               show(requoted) + " into " + show(back);
    return "";
}
