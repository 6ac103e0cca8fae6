// The launcher's only window onto the operating system. Everything outside
// platform/ is plain standard C++ and is the same on every system; each
// system has one source file here that implements these few calls.
#ifndef SK_PLATFORM_H
#define SK_PLATFORM_H

// Separator of the elements of a directory list in the environment.
extern const char sk_list_sep;

// Non-zero where the start operation joins the argument vector into one
// command line that the child splits again (Windows), so the vector has to
// be quoted first; zero where the vector reaches the child as it is.
extern const int sk_spawn_joins_args;

// Switches standard output to binary mode, so line feeds go out untranslated.
void sk_os_binary_stdout(void);

// Starts the program at path with the vector argv (null-terminated, argv[0]
// the child's own name), waits for it and returns its exit status; a child
// killed by a signal gives 128 + the signal. Returns -1 with errno set when
// the program cannot be started.
int sk_os_spawn_wait(const char *path, char *const *argv);

// Hands a "name=value" entry to the environment. Returns 0 on success, when
// the entry belongs to the environment from then on; anything else on
// failure, with errno ENOMEM when memory ran out.
int sk_os_putenv(char *entry);

// Reads the current directory into buf of size bytes (NUL included).
// Returns buf, or null with errno set (ERANGE when it does not fit).
char *sk_os_getcwd(char *buf, int size);

// 1 when path names an existing object that its owner may execute, else 0.
int sk_os_owner_may_execute(const char *path);

#endif
