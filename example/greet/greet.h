#ifndef GREET_H
#define GREET_H
#include <string>

// "hello, " and who; std::invalid_argument for nobody.
std::string greeting(const std::string &who);
#endif
