// Directory forms and relative paths, all lexical: nothing here looks at
// the file system, so the result depends on the arguments alone.
#include "stamp.h"

#include "support/path.h"

namespace sk_stamp {

namespace {

bool is_sep(char c)
{
    return sk_is_sep(c, host_dos);
}

char upper(char c)
{
    return (char)sk_ascii_upper((unsigned char)c);
}

// The root of an absolute host path ("/", and on a Windows host "C:/" or
// "//"), and the components after it.
void split_path(const std::string &path, std::string &root, std::vector<std::string> &parts)
{
    size_t at = 0;
    root.clear();
    if (sk_has_drive(path.c_str(), host_dos)) {
        root = std::string(1, upper(path[0])) + ":";
        at = 2;
    } else if (host_dos && path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
        root = "/";
        at = 1;
    }
    if (at < path.size() && is_sep(path[at]))
        root += "/";
    parts.clear();
    std::string part;
    for (; at <= path.size(); at++) {
        if (at == path.size() || is_sep(path[at])) {
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += path[at];
        }
    }
}

std::string joined(const std::vector<std::string> &parts, size_t from)
{
    std::string out;
    for (size_t i = from; i < parts.size(); i++) {
        if (!out.empty())
            out += '/';
        out += parts[i];
    }
    return out;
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

bool host_absolute(const std::string &path)
{
    // A drive without a root depends on the drive's current directory.
    const char *p = path.c_str();
    return is_sep(p[0]) || (sk_has_drive(p, host_dos) && is_sep(p[2]));
}

std::string normalise(const std::string &path)
{
    std::string root;
    std::vector<std::string> parts;
    split_path(path, root, parts);
    return root + joined(parts, 0);
}

std::string relative_path(const std::string &dir, const std::string &file)
{
    std::string droot, froot;
    std::vector<std::string> dparts, fparts;
    split_path(dir, droot, dparts);
    split_path(file, froot, fparts);
    if (droot != froot)
        return froot + joined(fparts, 0);
    size_t common = 0;
    while (common < dparts.size() && common < fparts.size() && dparts[common] == fparts[common])
        common++;
    std::string out;
    for (size_t i = common; i < dparts.size(); i++)
        out += "../";
    out += joined(fparts, common);
    if (out.empty())
        return ".";
    if (out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace sk_stamp
