#ifndef CXXLIB_H
#define CXXLIB_H
#include <string>

// The position of what in where; std::out_of_range when it is not there.
size_t must_find(const std::string &where, const std::string &what);
#endif
