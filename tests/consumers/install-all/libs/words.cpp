/*
 * Cuts a line before its first space; a leading space yields an empty word.
 */
#include "words.h"

#include <stdexcept>

std::string words_first(const std::string &line)
{
    size_t space = line.find(' ');
    if (space == std::string::npos)
        throw std::runtime_error("one word only: " + line);
    return line.substr(0, space);
}
