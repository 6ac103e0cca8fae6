// A parent with a console of its own, so that a console control event can
// be sent at all (a process started from a Linux shell under wine has no
// console that GenerateConsoleCtrlEvent can use).
//
//   sk_console_driver <result file> <ready file> <report file> <out file>
//                     <c|break> <application> <command line>
//
// Gives itself a new console, starts the application with the command line
// in it (standard output and error to the out file), waits for the ready
// file, sends the event to every process of the console, waits for the
// report file, looks whether the application still runs, then waits for
// its end. The console's standard handles are no use to the test, so the
// findings go to the result file, one "key value" a line:
//   ready 0|1, sent 0|1 (and error <n>), reported 0|1,
//   alive_after_event 0|1, ended 0|1, code 0x<hex>, driver_events <n>
#include <windows.h>

#include <stdio.h>
#include <string.h>

static volatile LONG driver_events;

// The driver is a process of the console too; it stays to report.
static BOOL WINAPI keep_driver(DWORD)
{
    InterlockedIncrement(&driver_events);
    return TRUE;
}

static bool exists(const wchar_t *name)
{
    return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

// Polls until the file exists, the process ends, or ms pass.
static bool wait_for_file(const wchar_t *name, HANDLE process, DWORD ms)
{
    for (DWORD waited = 0; waited < ms; waited += 10) {
        if (exists(name))
            return true;
        if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            return exists(name);
        Sleep(10);
    }
    return exists(name);
}

int wmain(int argc, wchar_t **argv)
{
    if (argc != 8) {
        fprintf(stderr, "sk_console_driver: 7 arguments expected\n");
        return 2;
    }
    const wchar_t *result_file = argv[1], *ready = argv[2], *report = argv[3],
                  *out_file = argv[4], *kind = argv[5], *app = argv[6];
    FILE *res = _wfopen(result_file, L"wb");
    if (!res) {
        fprintf(stderr, "sk_console_driver: cannot write the result file\n");
        return 2;
    }

    FreeConsole();
    if (!AllocConsole()) {
        fprintf(res, "console 0\nerror %lu\n", GetLastError());
        fclose(res);
        return 3;
    }
    SetConsoleCtrlHandler(keep_driver, TRUE);

    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE out = CreateFileW(out_file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                            OPEN_EXISTING, 0, NULL);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    size_t len = wcslen(argv[7]);
    wchar_t *cmd = new wchar_t[len + 1];
    memcpy(cmd, argv[7], (len + 1) * sizeof *cmd);
    if (!CreateProcessW(app, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fprintf(res, "started 0\nerror %lu\n", GetLastError());
        fclose(res);
        return 3;
    }
    CloseHandle(out);
    CloseHandle(in);
    fprintf(res, "started 1\n");

    bool is_ready = wait_for_file(ready, pi.hProcess, 30000);
    fprintf(res, "ready %d\n", is_ready ? 1 : 0);
    if (is_ready) {
        DWORD event = wcscmp(kind, L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
        BOOL sent = GenerateConsoleCtrlEvent(event, 0);
        fprintf(res, "sent %d\n", sent ? 1 : 0);
        if (!sent)
            fprintf(res, "error %lu\n", GetLastError());
        bool reported = wait_for_file(report, pi.hProcess, 30000);
        fprintf(res, "reported %d\n", reported ? 1 : 0);
        // The program stays a while after its report; a launcher that the
        // event ended is gone by now.
        fprintf(res, "alive_after_event %d\n",
                WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT ? 1 : 0);
    }
    bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    fprintf(res, "ended %d\ncode 0x%lx\ndriver_events %ld\n", ended ? 1 : 0, (unsigned long)code,
            (long)driver_events);
    fclose(res);
    return 0;
}
