/*
 * Tests the wide and WTF-8 conversions against each other, reading one fuzz input first as 16-bit
 * units, then as WTF-8 bytes. Both readings end as a unit vector that must survive encoding and
 * decoding; the first mismatch is returned as a message, an empty string means none.
 */
#include "fuzz_checks.h"

#include "platform/wtf8.h"

#include <vector>

static std::string round_trip(const std::vector<sk_wchar> &w, const char *what)
{
    size_t len = sk_wtf8_from_wide(w.data(), w.size(), nullptr);
    // The spare element keeps data() non-null for empty input, since a null output asks only for
    // the count.
    std::vector<char> s(len + 1);
    if (sk_wtf8_from_wide(w.data(), w.size(), s.data()) != len)
        return std::string(what) + ": counting and writing the WTF-8 disagree";
    size_t back_len = sk_wide_from_wtf8(s.data(), len, nullptr);
    if (back_len != w.size())
        return std::string(what) + ": the WTF-8 decodes to another number of units";
    std::vector<sk_wchar> back(back_len + 1);
    if (sk_wide_from_wtf8(s.data(), len, back.data()) != back_len)
        return std::string(what) + ": counting and writing the units disagree";
    for (size_t i = 0; i < w.size(); i++)
        if (back[i] != w[i])
            return std::string(what) + ": unit " + std::to_string(i) + " changed";
    // Every byte of the output belongs to a sequence the decoder accepts:
    // decoded alone, each encoded unit (or pair) gives no U+FFFD of its own.
    size_t at = 0;
    for (size_t i = 0; i < w.size(); i++) {
        // A surrogate pair is one sequence: D83D DE00 takes four bytes together, but a lone D83D
        // takes three.
        bool pair = w[i] >= 0xD800 && w[i] <= 0xDBFF && i + 1 < w.size() &&
                    w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF;
        size_t n = sk_wtf8_from_wide(&w[i], pair ? 2 : 1, nullptr);
        sk_wchar one[2];
        size_t got = sk_wide_from_wtf8(s.data() + at, n, one);
        // A U+FFFD already in the input is no decoding error.
        if (got != (pair ? 2u : 1u) || (w[i] != 0xFFFD && one[0] == 0xFFFD))
            return std::string(what) + ": the bytes of unit " + std::to_string(i) +
                   " are no valid sequence";
        at += n;
        if (pair)
            i++;
    }
    return "";
}

std::string check_wtf8_input(const uint8_t *data, size_t size)
{
    std::vector<sk_wchar> w;
    // An odd last byte is left out: 41 00 42 gives only 0x0041.
    for (size_t i = 0; i + 1 < size; i += 2)
        w.push_back((sk_wchar)(data[i] | (data[i + 1] << 8)));
    std::string err = round_trip(w, "units");
    if (!err.empty())
        return err;
    // Any bytes taken as WTF-8 give units, and those round-trip too.
    const char *bytes = reinterpret_cast<const char *>(data);
    std::vector<sk_wchar> decoded(sk_wide_from_wtf8(bytes, size, nullptr) + 1);
    // Drops the spare element, which would otherwise be tested as a unit.
    decoded.resize(sk_wide_from_wtf8(bytes, size, decoded.data()));
    return round_trip(decoded, "bytes decoded");
}
