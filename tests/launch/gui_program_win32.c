/* A GUI program (-mwindows) for the GUI launcher's tests and the bench. It
   writes its report to the file SK_GUI_REPORT, where that is set, as it
   ends, one item a line:

     consoles <n>        GetConsoleProcessList's count: 0 with no console
     arg <i> <hex4>      each argument of the runtime's wide argv
     idle_ms <ms>        when it went idle (QueryPerformanceCounter, ms)
     end_ms <ms>         when it was about to end
     run_ms <ms>         from its creation (GetProcessTimes) to then

   It stays busy for SK_GUI_BUSY_MS first, then takes messages for
   SK_GUI_STAY_MS, and exits with the status in SK_GUI_EXIT (strtoul base 0). */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

int _dowildcard = 0;

static unsigned long env_number(const char *name)
{
    const char *v = getenv(name);
    return v ? strtoul(v, NULL, 0) : 0;
}

static unsigned long long now_ms(void)
{
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return (unsigned long long)(c.QuadPart / (f.QuadPart / 1000));
}

int wmain(int argc, wchar_t **argv)
{
    DWORD ids[8];
    DWORD consoles = GetConsoleProcessList(ids, 8);
    Sleep(env_number("SK_GUI_BUSY_MS"));

    /* Asking for a message makes the queue, and finding none makes the
       process idle: what a parent's WaitForInputIdle waits for. */
    MSG msg;
    unsigned long long idle = now_ms();
    PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE);
    unsigned long long until = idle + env_number("SK_GUI_STAY_MS");
    for (unsigned long long t = idle; t < until; t = now_ms()) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, (DWORD)(until - t), QS_ALLINPUT);
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            ;
    }

    const char *name = getenv("SK_GUI_REPORT");
    if (!name)
        return (int)env_number("SK_GUI_EXIT");
    FILE *f = fopen(name, "wb");
    if (!f)
        return 70;
    fprintf(f, "consoles %lu\n", (unsigned long)consoles);
    for (int i = 0; i < argc; i++) {
        fprintf(f, "arg %d ", i);
        for (const wchar_t *p = argv[i]; *p; p++)
            fprintf(f, "%04x", (unsigned)*p);
        fputc('\n', f);
    }
    /* The creation time is taken in the parent's CreateProcess, before
       the parent's wait for the end begins. */
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER c0 = {{created.dwLowDateTime, created.dwHighDateTime}},
                   c1 = {{now.dwLowDateTime, now.dwHighDateTime}};
    fprintf(f, "idle_ms %llu\nend_ms %llu\nrun_ms %llu\n", idle, now_ms(),
            (unsigned long long)((c1.QuadPart - c0.QuadPart) / 10000));
    fclose(f);
    return (int)env_number("SK_GUI_EXIT");
}
