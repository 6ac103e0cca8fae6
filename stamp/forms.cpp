// The Windows forms of a directory, all lexical.
#include "stamp.h"

#include "support/path.h"

namespace sk_stamp {

namespace {

char upper(char c)
{
    return (char)sk_ascii_upper((unsigned char)c);
}

} // namespace

size_t utf8_sequence(const std::string &s, size_t at)
{
    const unsigned char c = (unsigned char)s[at];
    if (c < 0x80)
        return 1;
    // The lead byte gives the length and the range of the second byte, which
    // leaves out overlong forms, surrogates and what lies beyond U+10FFFF.
    size_t n;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf)
        n = 2;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
    else
        return 0;
    if (s.size() - at < n)
        return 0;
    for (size_t i = 1; i < n; i++) {
        const unsigned char b = (unsigned char)s[at + i];
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xbf))
            return 0;
    }
    return n;
}

std::string utf8_shown(const std::string &s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t at = 0; at < s.size();) {
        size_t n = utf8_sequence(s, at);
        if (n) {
            out.append(s, at, n);
            at += n;
        } else {
            const unsigned char c = (unsigned char)s[at++];
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

bool windows_dir(const std::string &dir, windows_form form, std::string &out, std::string &why)
{
    out.clear();
    for (size_t at = 0; at < dir.size();) {
        size_t n = utf8_sequence(dir, at);
        if (!n) {
            why = "is not valid UTF-8, which a Windows launcher's list cannot hold";
            return false;
        }
        at += n;
    }
    if (dir.empty()) {
        why = "is empty (the launcher's own directory is '.')";
        return false;
    }
    if (form == windows_form::given) {
        bool drive = sk_has_drive(dir.c_str(), 1) && sk_is_sep(dir[2], 1);
        bool unc = dir.size() >= 3 && dir[0] == '\\' && dir[1] == '\\' && dir[2] != '\\';
        // A rooted directory without a drive, or a drive without a root,
        // depends on the current drive or directory: neither form is ours.
        bool rooted = sk_absolute_by(dir.c_str(), 1);
        if (!drive && !unc && rooted) {
            why = "is not an absolute Windows directory";
            return false;
        }
        out = dir;
        return true;
    }
    // Relative to the launcher, which joins it to its own directory.
    if (dir[0] != '/') {
        for (char c : dir)
            out += c == '/' ? '\\' : c;
        return true;
    }
    std::string rest = dir;
    if (form == windows_form::wine) {
        out = "Z:";
    } else {
        // "/c" or "/c/...": the first component is the drive letter.
        if (dir.size() < 2 || !sk_is_letter((unsigned char)dir[1]) || (dir.size() > 2 && dir[2] != '/')) {
            why = "has no drive letter component (/c/...) for the msys form";
            return false;
        }
        out = std::string(1, upper(dir[1])) + ":";
        rest = dir.size() > 2 ? dir.substr(2) : "/";
    }
    for (char c : rest)
        out += c == '/' ? '\\' : c;
    return true;
}

std::string posix_of_windows(const std::string &dir)
{
    std::string out;
    size_t at = 0;
    if (sk_has_drive(dir.c_str(), 1)) {
        out = "/";
        out += (char)(dir[0] | 0x20);
        at = 2;
    }
    for (; at < dir.size(); at++)
        out += dir[at] == '\\' ? '/' : dir[at];
    return out;
}

} // namespace sk_stamp
