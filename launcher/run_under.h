// Running the program under a tool that the user names, such as a debugger
// or a checker, with the environment prepared for the program.
#ifndef SK_RUN_UNDER_H
#define SK_RUN_UNDER_H

// The option that names the tool for one run; its value follows the '='.
extern const char sk_run_under_option[16];

// The tool's command line is option's (null: not given), else the variable
// SK_RUN_UNDER's, which leaves the environment either way: the program is
// not to run under the tool again where it starts another launcher. A
// line without words names no tool.
// With a tool, returns the vector of its words, the program, and args from
// args[1], and stores the tool's file in *file; null when no tool of that
// name is found, which it says in one line. Without one, returns args and stores program in *file.
char **sk_run_under(const char *option, const char *program, char **args, const char **file);

// Says on one line that the tool which option (null: SK_RUN_UNDER) names
// was not found (why null), or could not be started, and why. Returns null.
char **sk_run_under_failed(const char *option, const char *tool, const char *why);

#endif
