/* The demo build tree's one library: the programs that import it print
   through it, so they cannot run unless it is found. */
#ifndef LIBPROBE_H
#define LIBPROBE_H

#ifdef _WIN32
#  ifdef LIBPROBE_BUILDING
#    define LIBPROBE_API __declspec(dllexport)
#  else
#    define LIBPROBE_API __declspec(dllimport)
#  endif
#else
#  define LIBPROBE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's name, as the report shows it. */
LIBPROBE_API const char *probe_lib_name(void);

/* Writes the bytes of s as lower-case hex digits to out, which holds
   2 * strlen(s) + 1 bytes. */
LIBPROBE_API void probe_hex(const char *s, char *out);

#ifdef __cplusplus
}
#endif

#endif
