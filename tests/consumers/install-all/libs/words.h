#include <string>

// Throws across the DLL's edge: one C++ runtime for both sides.
std::string words_first(const std::string &line);
