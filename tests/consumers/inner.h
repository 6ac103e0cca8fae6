/*
 * On Windows, INNER_BUILDING switches inner_text from imported to exported.
 */
#ifndef INNER_H
#define INNER_H

#ifdef _WIN32
#ifdef INNER_BUILDING
#define INNER_API __declspec(dllexport)
#else
#define INNER_API __declspec(dllimport)
#endif
#else
#define INNER_API
#endif

INNER_API const char *inner_text(void);

#endif
