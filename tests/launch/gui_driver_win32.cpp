// A GUI parent (-mwindows) without a console, as Explorer or an IDE starts
// a program: it starts the application with the command line, waits for
// its input idle as such a parent does, then for its end.
//
//   sk_gui_driver <result file> <out file | -> <idle limit ms> <application>
//                 <command line>
//
// Standard output and error go to the out file; "-" gives the application
// no standard handle at all. The findings go to the result file, one
// "key value" a line: consoles <the driver's own count>, started 0|1 (and
// error <n>), idle 0x<WaitForInputIdle's result>, idle_at_ms <ms>,
// ended_at_idle 0|1, ended 0|1, code 0x<hex>, end_at_ms <ms>; the times in
// QueryPerformanceCounter milliseconds, as the GUI program reports its own.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long long now_ms()
{
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return (unsigned long long)(c.QuadPart / (f.QuadPart / 1000));
}

int wmain(int argc, wchar_t **argv)
{
    if (argc != 6)
        return 2;
    FILE *res = _wfopen(argv[1], L"wb");
    if (!res)
        return 2;
    DWORD ids[8];
    fprintf(res, "consoles %lu\n", (unsigned long)GetConsoleProcessList(ids, 8));
    // Wine hands a GUI process its parent's console all the same, unseen
    // (the count above is 0), and its console children take that one: let
    // go of it, as a parent without a console has none to pass on.
    FreeConsole();

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    if (wcscmp(argv[2], L"-") != 0) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
        si.hStdOutput = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        si.hStdError = si.hStdOutput;
        si.hStdInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                   OPEN_EXISTING, 0, NULL);
    }
    size_t len = wcslen(argv[5]);
    wchar_t *cmd = (wchar_t *)malloc((len + 1) * sizeof *cmd);
    memcpy(cmd, argv[5], (len + 1) * sizeof *cmd);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(argv[4], cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fprintf(res, "started 0\nerror %lu\n", GetLastError());
        fclose(res);
        return 3;
    }
    fprintf(res, "started 1\n");
    if (si.hStdOutput)
        CloseHandle(si.hStdOutput);
    if (si.hStdInput)
        CloseHandle(si.hStdInput);

    DWORD idle = WaitForInputIdle(pi.hProcess, (DWORD)wcstoul(argv[3], NULL, 10));
    unsigned long long idle_at = now_ms();
    fprintf(res, "idle 0x%lx\nidle_at_ms %llu\nended_at_idle %d\n", (unsigned long)idle, idle_at,
            WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 ? 1 : 0);
    bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    unsigned long long end_at = now_ms();
    if (!ended) {
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    fprintf(res, "ended %d\ncode 0x%lx\nend_at_ms %llu\n", ended ? 1 : 0, (unsigned long)code, end_at);
    fclose(res);
    return 0;
}
