/*
 * Declares the greeting call, which takes one NUL-terminated string, never null.
 */
#ifndef GREET_H
#define GREET_H
void greet(const char *who);
#endif
