// sk-launcher's one way of telling its user something: every refusal,
// warning and fault of every form goes through it.
#ifndef SK_STAMP_SAY_H
#define SK_STAMP_SAY_H

#include <string>

// One line on standard error, "sk-launcher: " and text, whatever bytes the
// text holds: its control bytes escaped (sk_escape_line), so that a value
// in it can neither end the line nor reach the terminal as a control.
void sk_say(const std::string &text);

#endif
