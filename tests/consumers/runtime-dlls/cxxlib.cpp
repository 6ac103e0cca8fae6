/*
 * Finds the first match, counted from 0; an empty what matches at 0.
 */
#include "cxxlib.h"

#include <stdexcept>

size_t must_find(const std::string &where, const std::string &what)
{
    size_t at = where.find(what);
    if (at == std::string::npos)
        throw std::out_of_range("no " + what + " in " + where);
    return at;
}
