// The Windows subsystem a launcher runs in: the one field of the PE optional
// header that tells the loader whether to give the process a console.
#include "stamp.h"

namespace sk_stamp {

namespace {

const unsigned pe_console = 3, pe_gui = 2;

unsigned get16(const std::string &b, size_t at)
{
    return (unsigned char)b[at] | (unsigned)(unsigned char)b[at + 1] << 8;
}

} // namespace

bool set_windows_subsystem(std::string &image, bool gui, std::string &why)
{
    // The stamp validates the rest of the image; only the field's own
    // place is taken on trust here, and only once it is inside the file.
    if (image.size() < 0x40)
        return why = "is too short for a PE image", false;
    size_t signature = (unsigned char)image[0x3c] | (size_t)(unsigned char)image[0x3d] << 8 |
                       (size_t)(unsigned char)image[0x3e] << 16 | (size_t)(unsigned char)image[0x3f] << 24;
    size_t optional = signature + 24, field = optional + 68;
    if (signature > image.size() || field + 2 > image.size() ||
        image.compare(signature, 4, std::string("PE\0\0", 4)) != 0 || get16(image, optional) != 0x20b)
        return why = "is not a PE32+ image", false;
    unsigned now = get16(image, field);
    if (now != pe_console && now != pe_gui)
        return why = "has the subsystem " + std::to_string(now) + ", neither a console (3) nor a GUI (2) one",
               false;
    unsigned want = gui ? pe_gui : pe_console;
    image[field] = (char)want;
    image[field + 1] = 0;
    return true;
}

} // namespace sk_stamp
