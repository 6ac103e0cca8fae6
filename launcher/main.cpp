// The launcher: find our own file, derive the program under .libs, prepare
// its environment, start it with our arguments and end with its status.
#include "launch_config.h"
#include "launcher.h"
#include "record.h"
#include "run_under.h"

#include "diagnose/diagnose.h"
#include "locate/locate.h"
#include "platform/platform.h"
#include "support/path.h"
#include "support/support.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char sk_prefix[] = "--sk-";

int sk_main(int argc, char **argv)
{
    sk_load_record();
    sk_set_diag_tag(sk_config.source_tag);

    // An empty vector names nothing to look for.
    if (argc < 1 || !argv[0])
        fatal_exit(__LINE__, "couldn't find %s", display_str(NULL));
    program_name = must_strdup(path_base(argv[0]));

    char **child_argv = (char **)must_alloc((size_t)(argc + 1) * sizeof(char *));
    int n = 0;
    const char *run_under = NULL;
    for (int i = 1; i < argc; i++) {
        if (sk_streq(argv[i], "--sk-dump-script")) {
            free(child_argv);
            sk_os_binary_stdout();
            if (write_script_text(stdout) != 0)
                fatal_exit(__LINE__, "couldn't write the script: %s",
                           display_str(strerror(errno)));
            return 0;
        }
        if (sk_streq(argv[i], "--sk-debug")) {
            debug_enabled = 1;
            continue;
        }
        if (sk_starts_with(argv[i], sk_run_under_option)) {
            run_under = argv[i] + sizeof sk_run_under_option - 1;
            continue;
        }
        if (sk_starts_with(argv[i], sk_prefix))
            fatal_exit(__LINE__, "unrecognized %s option: '%s'", sk_prefix, argv[i]);
        child_argv[++n] = argv[i];
    }
    child_argv[n + 1] = NULL;

    debug_note(__LINE__, "stagekit wrapper " SK_PRODUCT " " SK_VERSION "\n");
    debug_note(__LINE__, "(main) argv[0]: %s\n", argv[0]);
    debug_note(__LINE__, "(main) program_name: %s\n", program_name);

    char *found = own_file(argv[0]);
    if (!found)
        fatal_exit(__LINE__, "couldn't find %s", argv[0]);
    debug_note(__LINE__, "(main) found exe (before symlink chase) at: %s\n", found);

    char *path = resolve_symlinks(found);
    debug_note(__LINE__, "(main) found exe (after symlink chase) at: %s\n", path);
    free(found);

    // path becomes the directory D (with its trailing separator); N, our
    // own name, and T, the target's, each end in ".exe" on Windows, as a
    // program's file does there: T's in any case, as the file system
    // compares, N's as its bytes have always been taken (a launcher called
    // X.EXE gives its program the argv[0] X.EXE.exe); POSIX names stand.
    const char *base = path_base(path);
    char *own = sk_program_file(base, sk_exe_exact);
    char *dir = path;
    dir[base - path] = '\0';

    char *target = sk_program_file(path_base(sk_config.target_program), sk_exe_any_case);
    debug_note(__LINE__, "(main) stagekit target name: %s\n", target);

    // The program's argv[0] is D/.libs/N, the program itself D/.libs/T.
    char *libs_dir = sk_concat(dir, ".libs/", sk_added_after);
    child_argv[0] = sk_concat(libs_dir, own, sk_added_after);
    char *program_path = sk_concat(libs_dir, target, sk_added_after);
    free(libs_dir);

    sk_forward_slashes(child_argv[0]);
    sk_forward_slashes(program_path);

    free(target);
    free(own);

    sk_setenv("BIN_SH", "xpg4");
    sk_setenv("DUALCASE", "1");
    // A relative directory of the record is ours: it moves with the tree.
    sk_prepend_exe_dirs(sk_config.exe_path_var, sk_config.exe_path_value, dir);
    sk_prepend_lib_dirs(sk_config.lib_path_var, sk_config.lib_path_value, dir);
    free(dir);

    debug_note(__LINE__, "(main) sk_argv_zero: %s\n", display_str(program_path));
    for (int i = 0; i <= n; i++)
        debug_note(__LINE__, "(main) newargz[%d]: %s\n", i, display_str(child_argv[i]));

    const char *run_file;
    char **run_argv = sk_run_under(run_under, program_path, child_argv, &run_file);
    if (!run_argv)
        return 127;

    int status;
    sk_run_notes notes;
    sk_run_result rc = sk_os_run(run_file, run_argv, &status, &notes);
    int run_errno = errno;
    if (notes.retries)
        debug_note(__LINE__, "(main) start refused for the moment, tried again %d time(s)\n",
                   notes.retries);
    if (notes.unbound)
        debug_note(__LINE__, "(main) no job holds the target: it may outlive the launcher\n");
    if (rc == sk_run_lost)
        fatal_exit(__LINE__, "lost the target \"%s\" while waiting for it: %s",
                   display_str(run_file), display_str(strerror(errno)));
    if (rc != sk_run_ended) {
        debug_note(__LINE__, "(main) failed to launch target \"%s\": %s\n", run_file,
                   display_str(strerror(errno)));
        if (rc == sk_run_no_memory)
            sk_memory_exhausted();
        const char *why = display_str(strerror(run_errno));
        if (run_file == program_path)
            fatal_status(127, __LINE__, "couldn't start \"%s\": %s", run_file, why);
        sk_run_under_failed(run_under, run_file, why);
        status = 127;
    } else {
        sk_explain_status(run_file, (unsigned)status);
    }
    free(child_argv[0]);
    free(child_argv);
    free(program_path);
    return status;
}
