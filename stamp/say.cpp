#include "say.h"

#include "escape.h"

#include <stdio.h>

void sk_say(const std::string &text)
{
    const std::string line = "sk-launcher: " + sk_escape_line(text) + "\n";
    fwrite(line.data(), 1, line.size(), stderr);
}
