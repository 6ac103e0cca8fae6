// The Windows form of a core path for the wide calls, at any length. Used
// by the Windows layer and by the diagnosis's own file reads.
#ifndef SK_WIDE_PATH_WIN32_H
#define SK_WIDE_PATH_WIN32_H

#include <wchar.h>

// path (WTF-8) as a new UTF-16 string from malloc, or null when memory ran
// out. Under MAX_PATH units it is only converted. A longer one is made
// absolute and normal, '/' becoming '\'; on a drive it takes the prefix
// "\\?\", which lifts the limit wherever a call takes it, as Windows
// programs do. A device path keeps its own; a share's path stays as it is.
wchar_t *sk_wide_path(const char *path);

#endif
