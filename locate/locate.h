// Self-location and the search-path environment of the child.
#ifndef SK_LOCATE_H
#define SK_LOCATE_H

// 1 when path names an existing object, not a directory, whose owner may
// execute it, else 0.
int check_executable(const char *path);

// The launcher's own file, found from the name it was started under: the
// name itself when absolute, then each element of PATH (names without '/';
// a '\' is no directory here, also on Windows), then the current
// directory. A name without ".exe" is also tried with it. Returns a new
// string, or null when nothing passes.
char *find_executable(const char *name);

// The launcher's own file, from the name it was started under: what
// find_executable finds, unless the system names the running image and
// that is another file, or the search found nothing; an empty name names
// no file, the image's included. The same file under another spelling
// keeps the search's spelling. Returns a new string, or null.
char *own_file(const char *name);

// A tool named by a user's command line: an absolute name, or one with a
// '/' in it, as it is (by find_executable's rule, so bin\x.exe is no name
// with a directory), else the first element of PATH that holds it (an
// empty element is the current directory), as execvp searches. On Windows
// a name without an extension gets ".exe". Returns a new string, or null
// when the search finds nothing.
char *find_tool(const char *name);

// path with every symbolic link at its end followed, each relative target
// taken from the link's own directory (where the system has no links to
// follow, a copy), as a new string; null for null.
char *resolve_symlinks(const char *path);

// Sets name=value in the process environment, which the child inherits.
// A failure is silent; neither argument may be null.
void sk_setenv(const char *name, const char *value);

// The directory list value (each entry followed by the list separator) with
// every relative entry taken from dir, the launcher's directory with its
// trailing separator (itself made absolute from the current directory when
// it is not), in the system's separators, as a new string; null for null.
char *sk_resolve_dirs(const char *value, const char *dir);

// Put value in front of the variable's content; nothing when the name or the
// value is null or empty. The exe form also strips trailing separators.
void sk_update_exe_path(const char *name, const char *value);
void sk_update_lib_path(const char *name, const char *value);

// The updates above with value's relative entries taken from dir first
// (sk_resolve_dirs): how the launcher prepends its record's lists.
void sk_prepend_exe_dirs(const char *name, const char *value, const char *dir);
void sk_prepend_lib_dirs(const char *name, const char *value, const char *dir);

#endif
