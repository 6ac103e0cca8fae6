// The data that makes one launcher differ from another.
#ifndef SK_LAUNCH_CONFIG_H
#define SK_LAUNCH_CONFIG_H

struct launch_config {
    const char *target_program; // file name of the wrapped program, with ".exe"
    const char *exe_path_value; // directories to prepend, each followed by the list separator
    const char *exe_path_var;   // empty: nothing is prepended
    const char *lib_path_value;
    const char *lib_path_var;
    const char *source_tag;     // SK_SOURCE_TAG_PREFIX + target name without ".exe"
    const char *script_text;    // the companion shell script
};

// Filled at start-up from the launcher's record (launcher/record.h).
extern launch_config sk_config;

#endif
