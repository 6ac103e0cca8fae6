/*
 * On Windows, GREET_BUILDING selects exporting these functions for the library's own build,
 * importing otherwise.
 */
#ifndef GREET_H
#define GREET_H

#ifdef _WIN32
#ifdef GREET_BUILDING
#define GREET_API __declspec(dllexport)
#else
#define GREET_API __declspec(dllimport)
#endif
#else
#define GREET_API
#endif

GREET_API const char *greet_text(void);
/* libinner's text, through libgreet. */
GREET_API const char *greet_inner_text(void);

#endif
