// The companion script filler.
#include "stamp.h"

#include <string.h>

namespace sk_stamp {

namespace {

// Bytes that no shell of the suite treats specially in an unquoted word, in
// double quotes, or in single quotes: a value made of them stands as it is.
bool plain_byte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           strchr("-_./+,%@=^", c) != nullptr;
}

// An empty string is not plain: as an unquoted word it would vanish from the command line.
// shell_unquoted therefore writes it as a pair of quotes, and fill_script refuses an empty program
// file name.
bool plain(const std::string &s)
{
    for (unsigned char c : s)
        if (!plain_byte(c))
            return false;
    return !s.empty();
}

// A name may not begin with a digit, or the shell would not take it as a variable in an
// assignment.
bool shell_name(const std::string &s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Inside single quotes every byte is literal but the quote itself.
std::string in_single_quotes(const std::string &s)
{
    // A quote closes the string, adds an escaped quote and opens the string again: it's becomes
    // it'\''s. The enclosing quotes are left to the caller.
    std::string out;
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out;
}

// Must pass before fill_script builds its lists: the tests of d[0] there rely on no entry being
// empty.
bool check_dirs(const std::vector<std::string> &dirs, std::string &why)
{
    for (const auto &d : dirs) {
        if (d.empty()) {
            why = "an empty directory cannot stand in the companion script";
            return false;
        }
        if (d.find('\n') != std::string::npos) {
            why = "the directory '" + d + "' holds a line feed, which the companion script cannot hold";
            return false;
        }
        if (d.find(':') != std::string::npos) {
            why = "the directory '" + d + "' holds a ':', which would split the companion script's list";
            return false;
        }
    }
    return true;
}

} // namespace

std::string shell_unquoted(const std::string &s)
{
    if (plain(s))
        return s;
    return "'" + in_single_quotes(s) + "'";
}

// These four bytes keep a meaning inside double quotes, so each gets a backslash: a$b becomes
// a\$b. The caller supplies the quotes.
std::string shell_double_quoted(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '$' || c == '`' || c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// First refuses parameters that the script could not hold, then builds the value of each
// placeholder, then copies the template line by line. A failure during the copy leaves out partly
// filled, so its content counts only when the result is true.
bool fill_script(const std::string &tmpl, const script_params &p, std::string &out,
                 std::string &why)
{
    if (!plain(p.program_file)) {
        why = "the program name '" + p.program_file + "' cannot stand in the companion script";
        return false;
    }
    for (const std::string *var : {&p.exe_var, &p.lib_var}) {
        if (!var->empty() && !shell_name(*var)) {
            why = "the variable name '" + *var + "' cannot stand in the companion script";
            return false;
        }
    }
    if (!check_dirs(p.exe_dirs, why) || !check_dirs(p.lib_dirs, why))
        return false;
    for (const auto &dep : p.deplibs) {
        if (dep.find_first_of(" \t\n") != std::string::npos) {
            why = "the dependency '" + dep +
                  "' holds a blank or a line feed, which the companion script's list cannot hold";
            return false;
        }
    }

    const bool has_exe = !p.exe_dirs.empty(), has_lib = !p.lib_dirs.empty();
    // One variable for both: the lib-path assignment meets a value that the
    // exe-path one has just made non-empty, and the common tail strips it.
    const bool join = has_exe && has_lib && p.exe_var == p.lib_var;

    // A relative directory is the launcher's: the script's own directory,
    // which it has made absolute by then, goes in front of it.
    std::string exe_dirs, lib_dirs, lib_list, deps, path_vars;
    // These entries are unquoted words, so $thisdir brings its own double quotes: bin becomes
    // "$thisdir"/bin: and /opt/my dir becomes '/opt/my dir': with the colon ready for whatever
    // follows.
    for (const auto &d : p.exe_dirs)
        exe_dirs += (d[0] == '/' ? "" : "\"$thisdir\"/") + shell_unquoted(d) + ":";
    for (const auto &d : p.lib_dirs) {
        // This form is for text already inside double quotes, so $thisdir stands bare and only the
        // directory is escaped. The directories lib and /opt/x give $thisdir/lib:/opt/x: in
        // lib_dirs, and the same without the last colon in lib_list.
        const std::string q = (d[0] == '/' ? "" : "$thisdir/") + shell_double_quoted(d);
        lib_dirs += q + ":";
        lib_list += (lib_list.empty() ? "" : ":") + q;
    }
    // Each dependency brings a blank in front, so a list that is not empty begins with one.
    for (const auto &dep : p.deplibs)
        deps += " " + in_single_quotes(dep);
    if (has_exe)
        path_vars = p.exe_var;
    // When joined, the shared name is already there and must not be listed twice.
    if (has_lib && !join)
        path_vars += (path_vars.empty() ? "" : " ") + p.lib_var;

    // The entries refer to the strings and copy nothing, so the locals above must outlive the loop
    // below.
    const struct {
        const char *name;
        const std::string &value;
    } values[] = {
        {"PROGRAM", p.program},          {"PROGRAM_FILE", p.program_file},
        {"VERSION", p.version},          {"NOTINST_DEPLIBS", deps},
        {"EXE_PATH_VAR", p.exe_var},     {"EXE_PATH_DIRS", exe_dirs},
        {"LIB_PATH_VAR", p.lib_var},     {"LIB_PATH_DIRS", lib_dirs},
        {"LIB_PATH_LIST", lib_list},     {"PATH_VARS", path_vars},
    };
    // A line that begins with @?LIB@ is kept only when there are library directories. JOIN and
    // APART both need those, and are never true together.
    const struct {
        const char *name;
        bool keep;
    } marks[] = {
        {"EXE", has_exe}, {"LIB", has_lib}, {"PATH", has_exe || has_lib},
        {"JOIN", join},   {"APART", has_lib && !join},
    };

    // With a line feed at the very end, the search for the end of a line below cannot fail, and
    // end never passes the template's size.
    if (tmpl.empty() || tmpl.back() != '\n') {
        why = "the script template does not end with a line feed";
        return false;
    }
    out.clear();
    out.reserve(tmpl.size() + 1024);
    size_t at = 0;
    while (at < tmpl.size()) {
        size_t end = tmpl.find('\n', at) + 1;
        size_t from = at;
        if (tmpl.compare(at, 2, "@?") == 0) {
            size_t close = tmpl.find('@', at + 2);
            // When no '@' is left, close is npos, the largest size_t, so this test also fails
            // then. The empty mark matches no entry and is refused below.
            std::string mark = close < end ? tmpl.substr(at + 2, close - at - 2) : "";
            int found = -1;
            for (size_t i = 0; i < sizeof marks / sizeof marks[0]; i++)
                if (mark == marks[i].name)
                    found = (int)i;
            if (found < 0) {
                why = "the script template has an unknown line mark";
                return false;
            }
            // The whole line goes, its line feed included, and its placeholders are never looked
            // up.
            if (!marks[found].keep) {
                at = end;
                continue;
            }
            from = close + 1;
        }
        // The line's placeholders, each replaced once; what replaces them
        // is never read again.
        for (size_t i = from; i < end;) {
            // An '@' that begins neither a placeholder nor a line mark is ordinary text and is
            // copied.
            if (tmpl.compare(i, 4, "@SK_") != 0) {
                if (tmpl.compare(i, 2, "@?") == 0) {
                    why = "the script template has a line mark inside a line";
                    return false;
                }
                out += tmpl[i++];
                continue;
            }
            size_t close = tmpl.find('@', i + 4);
            std::string name = close < end ? tmpl.substr(i + 4, close - i - 4) : "";
            const std::string *value = nullptr;
            for (const auto &v : values)
                if (name == v.name)
                    value = &v.value;
            if (!value) {
                why = "the script template has an unknown placeholder";
                return false;
            }
            out += *value;
            i = close + 1;
        }
        at = end;
    }
    return true;
}

} // namespace sk_stamp
