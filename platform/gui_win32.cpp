// A GUI launcher: the template's own code, run from a copy whose header
// names the GUI subsystem. Whether it is one is read from that header, the
// loader's own answer, so a console launcher never loads USER32.dll; a GUI
// one loads it at run time, and only once it needs it, which keeps the
// template's imports to KERNEL32.dll and msvcrt.dll and a console
// launcher's start as it was.
#include "gui_win32.h"
#include "platform.h"
#include "wtf8.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int sk_gui_image(void)
{
    static int gui = -1;
    if (gui < 0) {
        const unsigned char *base = (const unsigned char *)GetModuleHandleW(NULL);
        const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
        const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
        gui = nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
    }
    return gui;
}

typedef DWORD(WINAPI *wait_idle_fn)(HANDLE, DWORD);
typedef BOOL(WINAPI *peek_fn)(MSG *, HWND, UINT, UINT, UINT);
typedef DWORD(WINAPI *msg_wait_fn)(DWORD, const HANDLE *, BOOL, DWORD, DWORD);
typedef int(WINAPI *box_fn)(HWND, const wchar_t *, const wchar_t *, UINT);

// A USER32.dll function, or null where there is none.
static FARPROC user32(const char *name)
{
    static HMODULE module;
    if (!module)
        module = LoadLibraryW(L"user32.dll");
    return module ? GetProcAddress(module, name) : NULL;
}

// The parent's WaitForInputIdle on the launcher ends when the launcher
// waits for messages with none queued. So the launcher waits for its
// program to be idle (at once for a console program, which has no input
// idle to wait for), then waits for the program's end among its messages,
// taking each as it comes so the queue stays empty.
//
// Loading USER32.dll brings GDI32.dll and its set-up with it: under wine
// some 13 ms, more than a short program's whole run; on Windows less, but
// never nothing. A program that ends within idle_grace_ms never needs it,
// so the launcher first waits that long for the end alone. This holds a
// parent's idle wait back by at most that time, and only for a program
// idle sooner: one that makes a window of its own seldom is, and what
// waits for input idle (the shell's start feedback, a parent about to talk
// to the program's windows) waits for a person's sake, who does not notice
// a tenth of a second. A plain kernel wait, it behaves alike on Windows
// and under wine.
enum { idle_grace_ms = 100 };

DWORD sk_wait_program(HANDLE process)
{
    if (!sk_gui_image())
        return WaitForSingleObject(process, INFINITE);
    DWORD ended = WaitForSingleObject(process, idle_grace_ms);
    if (ended != WAIT_TIMEOUT)
        return ended;
    wait_idle_fn wait_idle = (wait_idle_fn)(void (*)(void))user32("WaitForInputIdle");
    peek_fn peek = (peek_fn)(void (*)(void))user32("PeekMessageW");
    msg_wait_fn msg_wait = (msg_wait_fn)(void (*)(void))user32("MsgWaitForMultipleObjects");
    if (!wait_idle || !peek || !msg_wait)
        return WaitForSingleObject(process, INFINITE);
    wait_idle(process, INFINITE);
    for (;;) {
        MSG msg;
        while (peek(&msg, NULL, 0, 0, PM_REMOVE))
            ;
        DWORD r = msg_wait(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            return r;
    }
}

static HANDLE given(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    return h == INVALID_HANDLE_VALUE ? NULL : h;
}

void sk_gui_pass_std_handles(STARTUPINFOW *si)
{
    if (!sk_gui_image())
        return;
    HANDLE in = given(STD_INPUT_HANDLE), out = given(STD_OUTPUT_HANDLE), err = given(STD_ERROR_HANDLE);
    if (!in && !out && !err)
        return;
    si->dwFlags |= STARTF_USESTDHANDLES;
    si->hStdInput = in;
    si->hStdOutput = out;
    si->hStdError = err;
}

// The last line written, or the one being written, without standard error;
// allocated when first needed, so that the image carries no room for it.
enum { kept_size = 2048 };
static char *kept;
static size_t kept_len;
static int kept_whole;

int sk_gui_keep_text(const char *fmt, va_list ap)
{
    if (!sk_gui_image())
        return 0;
    if (!kept && !(kept = (char *)malloc(kept_size)))
        return 1;
    if (kept_whole)
        kept_len = 0;
    kept_whole = 0;
    int n = _vsnprintf(kept + kept_len, kept_size - 1 - kept_len, fmt, ap);
    // Cut short, a line still says what it began to.
    kept_len = n < 0 || (size_t)n > kept_size - 1 - kept_len ? kept_size - 1 : kept_len + (size_t)n;
    kept[kept_len] = '\0';
    kept_whole = kept_len > 0 && kept[kept_len - 1] == '\n';
    return 1;
}

typedef HWINSTA(WINAPI *station_fn)(void);
typedef BOOL(WINAPI *object_info_fn)(HANDLE, int, void *, DWORD, DWORD *);
typedef UINT_PTR(WINAPI *set_timer_fn)(HWND, UINT_PTR, UINT, TIMERPROC);
typedef void(WINAPI *post_quit_fn)(int);
typedef LONG(WINAPI *reg_get_fn)(HKEY, const wchar_t *, const wchar_t *, DWORD, DWORD *, void *, DWORD *);

// 1 where a box would be shown on a desktop that no one sees: a window
// station that is not the interactive one (a service's), or wine's null
// display driver, which CI chooses to run wine without a display and on
// which a box is "shown" and waits for ever. Wine takes the first driver
// of its list that loads, and the null one always does.
static int unseen_desktop(void)
{
    station_fn station = (station_fn)(void (*)(void))user32("GetProcessWindowStation");
    object_info_fn info = (object_info_fn)(void (*)(void))user32("GetUserObjectInformationW");
    USEROBJECTFLAGS flags;
    DWORD n;
    if (station && info && info(station(), UOI_FLAGS, &flags, sizeof flags, &n) && !(flags.dwFlags & WSF_VISIBLE))
        return 1;
    HMODULE advapi = LoadLibraryW(L"advapi32.dll");
    reg_get_fn reg_get = advapi ? (reg_get_fn)(void (*)(void))GetProcAddress(advapi, "RegGetValueW") : NULL;
    wchar_t drivers[64];
    DWORD size = sizeof drivers;
    if (!reg_get || reg_get(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ, NULL,
                            drivers, &size) != ERROR_SUCCESS)
        return 0;
    const wchar_t *first = drivers;
    while (*first == L' ')
        first++;
    return _wcsnicmp(first, L"null", 4) == 0 && (first[4] == L'\0' || first[4] == L',' || first[4] == L' ');
}

// Where the box is shown but no one answers it, as on a virtual display of
// CI's that the checks above cannot tell from a real one, it closes by
// itself after this long: the modal loop of a box ends at a quit message.
enum { box_limit_ms = 30000 };
static post_quit_fn post_quit;

static void CALLBACK box_time_up(HWND, UINT, UINT_PTR, DWORD)
{
    post_quit(1);
}

void sk_os_fatal_told(void)
{
    if (!kept_len || !sk_gui_image())
        return;
    if (kept_whole)
        kept[kept_len - 1] = '\0';
    box_fn box = (box_fn)(void (*)(void))user32("MessageBoxW");
    set_timer_fn set_timer = (set_timer_fn)(void (*)(void))user32("SetTimer");
    post_quit = (post_quit_fn)(void (*)(void))user32("PostQuitMessage");
    wchar_t *text = sk_wide_dup(kept);
    // With no display to show it on, the box returns at once; the status
    // is told all the same.
    if (box && text && set_timer && post_quit && !unseen_desktop() && set_timer(NULL, 0, box_limit_ms, box_time_up))
        box(NULL, text, NULL, MB_OK | MB_ICONERROR);
    free(text);
}
