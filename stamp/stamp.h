// sk-launcher's routines: the Windows forms of a directory, the companion
// script filler, the record, and the two image formats it is put into (the
// host's own paths are stamp/host_path.h's). Ordinary C++ (this is a build
// tool, not the launcher); no OS call here (stamp/host.h).
#ifndef SK_STAMP_H
#define SK_STAMP_H

#include "record/record_format.h"

#include <stddef.h>

#include <string>
#include <vector>

namespace sk_stamp {

// What sk-launcher takes, at most: every size is bounded before anything
// is read or allocated, so no input can exhaust memory. The templates are
// some tens of KiB; the record is read by the launcher, which holds it to
// the same limit (record/record_format.h).
constexpr size_t max_template_size = 16u << 20;
constexpr size_t max_record_size = sk_record_max_size;
// The ELF template's .bss, which becomes zeros in the file: a few hundred
// bytes in the real one.
constexpr size_t max_zero_fill = 1u << 20;

// How a POSIX directory of the build host is written for a Windows launcher,
// in the order of --windows-form's values (stamp/options.cpp).
enum class windows_form {
    wine,  // "/x/y" is "Z:\x\y": wine's Z: is the POSIX root
    msys,  // "/c/x/y" is "C:\x\y", as a Windows-hosted POSIX layer maps it
    given, // the directories are given in Windows form, used as they are
};

// One directory in the form a Windows launcher's list holds. For wine and
// msys, dir is an absolute POSIX directory; for given, an absolute Windows
// one (a drive and a separator, or "\\server\share"). A relative one (for
// wine and msys not beginning with '/'; for given, with neither a
// separator nor a drive) is relative to the launcher's directory and keeps
// no root: "../lib" is "..\lib". Every form must be valid UTF-8: the
// launcher turns it into UTF-16, where any other byte would become U+FFFD.
// False, with why, for anything else (an empty dir too).
bool windows_dir(const std::string &dir, windows_form form, std::string &out, std::string &why);

// The length of the UTF-8 sequence that begins at s[at] (at < s.size()),
// or 0 when none valid does: an overlong form, a surrogate or a value
// beyond U+10FFFF is none.
size_t utf8_sequence(const std::string &s, size_t at);
// s with every byte that is no part of a valid sequence shown as "\xNN".
std::string utf8_shown(const std::string &s);

// The POSIX form under which the script names a directory given in Windows
// form: "C:\x\y" is "/c/x/y", "\\srv\share" is "//srv/share".
std::string posix_of_windows(const std::string &dir);

// A directory as one word of an unquoted assignment: as it is when every
// byte is one that no shell treats specially there, else single-quoted.
std::string shell_unquoted(const std::string &s);
// A directory inside a double-quoted string: '$', '`', '"' and '\' get a
// backslash, every other byte stands as it is.
std::string shell_double_quoted(const std::string &s);

struct script_params {
    std::string program;      // target name without ".exe"
    std::string program_file; // its file name
    std::string version;
    std::string exe_var, lib_var;                  // empty: none
    std::vector<std::string> exe_dirs, lib_dirs;   // POSIX forms; relative: to the script's directory
    std::vector<std::string> deplibs;              // relative to the launcher
};

// Fills the companion script template (script/wrapper.sh.in) in one pass:
// a value is never searched for placeholders again. Placeholders:
// @SK_PROGRAM@, @SK_PROGRAM_FILE@, @SK_VERSION@, @SK_NOTINST_DEPLIBS@ (each
// entry after a space, for single quotes), @SK_EXE_PATH_VAR@,
// @SK_EXE_PATH_DIRS@ (each directory and ":", for an unquoted assignment),
// @SK_LIB_PATH_VAR@, @SK_LIB_PATH_DIRS@ (each and ":", for double quotes),
// @SK_LIB_PATH_LIST@ (joined by ":"), @SK_PATH_VARS@ (the variables set).
// A line that begins with a mark is kept, without it, only when: @?EXE@
// there are exe-path directories; @?LIB@ lib-path ones; @?PATH@ either;
// @?JOIN@ both, in one variable; @?APART@ lib-path ones otherwise.
// False, with why, for a value that the text cannot hold or a template
// fault.
bool fill_script(const std::string &tmpl, const script_params &p, std::string &out,
                 std::string &why);

// The record of record/record_format.h holding fields in their order.
// The caller holds it to max_record_size.
std::string build_record(const std::vector<std::string> &fields);

// Sets a PE template's subsystem: GUI (2) or console (3), which it must be
// already. False, with why, for an image that is neither. Called before
// stamp_image, whose checksum then covers the field.
bool set_windows_subsystem(std::string &image, bool gui, std::string &why);

enum class image_kind { unknown, pe, elf };
image_kind kind_of(const std::string &image);

// Puts record into the template image (in place) and points its anchor at
// it: a new section for PE, the last PT_LOAD extended for ELF. False, with
// why, when the image is no launcher template, is damaged, has no room, or
// either is larger than its limit above; image is then unchanged. Every
// value read from the image is checked before it is used as an offset or a
// size.
bool stamp_image(std::string &image, const std::string &record, std::string &why);

} // namespace sk_stamp

#endif
