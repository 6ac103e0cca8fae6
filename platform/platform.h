// The launcher's only window onto the operating system. Everything outside
// platform/ is plain standard C++ and is the same on every system; each
// system has one source file here that implements these few calls.
//
// Strings are NUL-terminated bytes. On Windows they hold WTF-8 (UTF-8, with
// an unpaired UTF-16 surrogate in its own three-byte form), so that every
// UTF-16 text the system can carry survives the trip through the core; only
// this layer converts. Natively they are the system's own bytes.
//
// This is the lowest layer: it includes nothing of the core and calls none
// of it. A string that a routine returns comes from malloc and belongs to
// the caller; a routine that runs out of memory says so with errno ENOMEM
// and leaves the end of the run to its caller.
#ifndef SK_PLATFORM_H
#define SK_PLATFORM_H

#include <stdarg.h>
#include <stddef.h>

// Separator of the elements of a directory list in the environment.
extern const char sk_list_sep;

// Non-zero where paths follow the DOS rules (Windows): '\' separates
// components as '/' does, and a letter and ':' at the start are a drive
// prefix. Zero where both are ordinary bytes (POSIX).
extern const int sk_dos_paths;

// Switches standard output to binary mode, so line feeds go out untranslated.
void sk_os_binary_stdout(void);

// Writes a formatted diagnostic to standard error: as bytes to a file or a
// pipe, and so that a console shows the right characters.
void sk_os_vdiag(const char *fmt, va_list ap);

// Called once the fatal line is written, before the process ends: a GUI
// launcher without standard error shows the line in a message box.
void sk_os_fatal_told(void);

// What sk_os_run met on the way, for the trace.
struct sk_run_notes {
    int retries; // starts refused for the moment and tried again
    int unbound; // Windows: no job holds the program, which may outlive us
};

// What became of the program that sk_os_run was to run.
enum sk_run_result {
    sk_run_ended = 0,        // it ran and ended; *status holds its exit code
    sk_run_not_started = -1, // it could not be started; errno says why
    sk_run_lost = -2,        // it started, but its end or its status could
                             // not be learnt; errno says why
    sk_run_no_memory = -3,   // memory ran out before it could be started
                             // (errno ENOMEM)
};

// Runs the program at path with the vector argv (null-terminated, argv[0]
// the child's own name) and the process's environment.
// Windows: builds the one command line from which the program's runtime
// splits argv back unchanged (spawn_args.h), starts the program in a job
// that dies with the launcher, leaves console control events to it, waits,
// and stores its full 32-bit exit code in *status. A start that the
// system refuses for the moment is tried again a few times
// (notes->retries, whether the program then ran or not). When no job can
// hold it, the program runs all the same (notes->unbound).
// POSIX: the process becomes the program (exec), so the call returns only
// when that fails; the notes stay 0.
sk_run_result sk_os_run(const char *path, char *const *argv, int *status, sk_run_notes *notes);

// A new copy of the variable's value, or null: then errno is ENOMEM when
// memory ran out and 0 when the variable is unset.
char *sk_os_getenv(const char *name);

// Hands a "name=value" entry to the environment. Returns 0 on success, when
// the entry belongs to the environment from then on; anything else on
// failure, with errno ENOMEM when memory ran out.
int sk_os_putenv(char *entry);

// Removes the variable that entry names, "NAME=", from the environment,
// which the program inherits. Returns 0, or -1 with errno ENOMEM when
// memory ran out. The entry may stay in use.
int sk_os_unsetenv(char *entry);

// The words of a command line that a user wrote for this system, split as
// its own command lines are (spawn_args.h: the C runtime's rules on
// Windows, a shell's natively, nothing expanded).
char **sk_os_split_command(const char *line, int *unclosed);

// The current directory as a new string, of any length, or null with errno
// set.
char *sk_os_getcwd(void);

// 1 when path names an existing object, not a directory, that its owner may
// execute; else 0.
int sk_os_owner_may_execute(const char *path);

// The file of the running image as a new string, or null: then errno is
// ENOMEM when memory ran out and 0 where the system cannot name it.
char *sk_os_own_image(void);

// 1 when both paths name one and the same existing file, else 0.
int sk_os_same_file(const char *a, const char *b);

// The target of the symbolic link at path as a new string; null when path
// is no link (errno 0) or memory ran out (errno ENOMEM). Windows: always
// null, errno 0: the launcher follows no links there.
char *sk_os_read_link(const char *path);

#endif
