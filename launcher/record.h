// The launcher's own record: the one program's data that sk-launcher put
// into a copy of the template image (record/record_format.h).
#ifndef SK_RECORD_H
#define SK_RECORD_H

// Fills sk_config from the record, with pointers into it (no copies). A
// template, which holds no record, and a damaged record end the process with
// a fatal line and status 1. Called once, first thing in main.
void sk_load_record(void);

#endif
