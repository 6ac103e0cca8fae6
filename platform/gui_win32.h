// The GUI launcher's part of the Windows layer: what differs when the image
// runs in the GUI subsystem (a copy of the template stamped so). Internal
// to platform/.
#ifndef SK_GUI_WIN32_H
#define SK_GUI_WIN32_H

#include <stdarg.h>

#include <windows.h>

// 1 when the running image's own header names the GUI subsystem.
int sk_gui_image(void);

// Waits for the started program's end. A GUI launcher whose program has
// not ended within a tenth of a second answers its parent's wait for input
// idle once the program is idle, and stays idle itself.
// Returns what WaitForSingleObject would: WAIT_OBJECT_0 at the end.
DWORD sk_wait_program(HANDLE process);

// A GUI launcher's standard handles, for its program: a console program
// behind it gets a console of its own, whose handles would stand in for
// the ones the launcher was given. With none given, the program keeps its
// console's.
void sk_gui_pass_std_handles(STARTUPINFOW *si);

// Where standard error has no handle at all: a GUI launcher keeps the last
// line of what would have gone there, for the fatal line's box, and
// returns 1; a console one returns 0.
int sk_gui_keep_text(const char *fmt, va_list ap);

#endif
