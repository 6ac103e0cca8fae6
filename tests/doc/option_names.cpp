// The rows of sk-launcher's options table, one a line, tab-separated: the
// name, the first argument of a form that takes it (empty for a
// launcher's; a form's own row, its name) and what it is (option, flag or
// form). The manual page and the README's reference must name them, and
// the real command must take each as the table says
// (tests/doc/option_names.cmake).
#include "launcher_args.h"

#include <stdio.h>

#include <string>

using namespace sk_stamp;

namespace {

std::string first_word(const option_spec &o)
{
    if (o.kind == option_kind::mode)
        return o.name;
    if (o.forms & form_bit(command_form::launcher))
        return "";
    for (size_t i = 0; i < launcher_option_count; i++) {
        const option_spec &m = launcher_options[i];
        if (m.kind == option_kind::mode && (o.forms & form_bit(m.starts)))
            return m.name;
    }
    return "";
}

} // namespace

int main()
{
    for (size_t i = 0; i < launcher_option_count; i++) {
        const option_spec &o = launcher_options[i];
        const bool flag = o.kind == option_kind::help || o.kind == option_kind::version;
        printf("%s\t%s\t%s\n", o.name, first_word(o).c_str(),
               o.kind == option_kind::mode ? "form" : flag ? "flag" : "option");
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
