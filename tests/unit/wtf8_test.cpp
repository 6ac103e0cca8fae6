// The conversion between UTF-16 and WTF-8 (platform/wtf8.h): exact bytes for
// each form, U+FFFD for each byte that begins no sequence, and a lossless
// round trip for any sequence of 16-bit units.
#include "platform/wtf8.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
#include <string>

namespace {

// Calls the converter twice, first with a null output to get the byte count, then to fill a string
// of exactly that size.
std::string to_wtf8(const std::u16string &w)
{
    const sk_wchar *p = reinterpret_cast<const sk_wchar *>(w.data());
    std::string out(sk_wtf8_from_wide(p, w.size(), nullptr), '\0');
    // For empty input &out[0] is the string's terminator, not null, so this still asks for writing
    // rather than counting.
    size_t n = sk_wtf8_from_wide(p, w.size(), &out[0]);
    EXPECT_EQ(n, out.size()) << "counting and writing disagree";
    return out;
}

// The reverse of to_wtf8, with the same two calls; the explicit size lets NUL bytes through.
std::u16string to_wide(const std::string &s)
{
    std::u16string out(sk_wide_from_wtf8(s.data(), s.size(), nullptr), u'\0');
    size_t n = sk_wide_from_wtf8(s.data(), s.size(), reinterpret_cast<sk_wchar *>(&out[0]));
    EXPECT_EQ(n, out.size()) << "counting and writing disagree";
    return out;
}

// Spells units in hex, so that a failure can show lone surrogates, which have no text form. Each
// takes four digits and a space, which with the NUL fits buf.
std::string units(const std::u16string &w)
{
    std::string s;
    char buf[8];
    for (char16_t c : w) {
        snprintf(buf, sizeof buf, "%04x ", (unsigned)c);
        s += buf;
    }
    return s;
}

// The first unit of each surrogate range; as a pair they encode U+10000, the bytes f0 90 80 80.
const char16_t hi = 0xD800, lo = 0xDC00;

TEST(Wtf8, EachFormGivesItsBytes)
{
    // Rows are checked in both directions, so each must hold the one valid encoding of its units.
    // The NULs are appended as characters because a plain literal would end there, and "\x80" "a"
    // is split because the hex escape would take in the a.
    struct row {
        const char *comment;
        std::u16string wide;
        std::string bytes;
    } rows[] = {
        {"empty", u"", ""},
        {"ASCII, a NUL unit included", std::u16string(u"A~\x7f") + u'\0', std::string("A~\x7f", 3) + '\0'},
        {"two bytes: lowest, highest, e acute", u"\u0080\u07ff\u00e9", "\xc2\x80\xdf\xbf\xc3\xa9"},
        {"three bytes: lowest, highest, a CJK character", u"\u0800\uffff\u65e5",
         "\xe0\xa0\x80\xef\xbf\xbf\xe6\x97\xa5"},
        {"four bytes: a pair, lowest, highest, an emoji", u"\U00010000\U0010ffff\U0001f600",
         "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\xf0\x9f\x98\x80"},
        {"a lone high surrogate at the end", std::u16string(u"a") + hi, "a\xed\xa0\x80"},
        {"a lone low surrogate at the start", std::u16string(1, lo) + u"a", "\xed\xb0\x80" "a"},
        {"high, high", std::u16string{hi, hi}, "\xed\xa0\x80\xed\xa0\x80"},
        {"low, high: no pair", std::u16string{lo, hi}, "\xed\xb0\x80\xed\xa0\x80"},
        {"high, then a pair", std::u16string{hi, hi, lo}, "\xed\xa0\x80\xf0\x90\x80\x80"},
        {"a pair, then a lone low", std::u16string{0xDBFF, 0xDFFF, 0xDFFF},
         "\xf4\x8f\xbf\xbf\xed\xbf\xbf"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.comment);
        EXPECT_EQ(to_wtf8(r.wide), r.bytes);
        EXPECT_EQ(units(to_wide(r.bytes)), units(r.wide));
    }
}

// The table wants one U+FFFD per rejected byte, not per sequence: f0 8f bf bf would be U+FFFF in
// too many bytes, and gives four. It is checked one way only, since the original bytes can't be
// recovered from U+FFFD.
TEST(Wtf8, InvalidBytesDecodeToReplacementEach)
{
    const char16_t R = 0xFFFD;
    struct row {
        const char *comment;
        std::string bytes;
        std::u16string wide;
    } rows[] = {
        {"a lone continuation byte", "\x80", {R}},
        {"overlong two-byte forms", "\xc0\x80\xc1\xbf", {R, R, R, R}},
        {"an overlong three-byte form", "\xe0\x80\x80", {R, R, R}},
        {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", {R, R, R, R}},
        {"above U+10FFFF", "\xf4\x90\x80\x80", {R, R, R, R}},
        {"a lead byte beyond F4", "\xf5\x80\x80\x80", {R, R, R, R}},
        {"FE and FF", "\xfe\xff", {R, R}},
        {"a truncated three-byte form", "\xe6\x97", {R, R}},
        {"a truncated four-byte form before ASCII", "\xf0\x9f\x98" "a", {R, R, R, u'a'}},
        {"a lead byte at the end", "a\xc3", {u'a', R}},
        {"a lead byte before a non-continuation", "\xc3" "a", {R, u'a'}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.comment);
        EXPECT_EQ(units(to_wide(r.bytes)), units(r.wide));
    }
}

// Seeded random sequences, weighted toward what breaks converters:
// surrogates of both kinds next to each other and next to everything else.
TEST(Wtf8, AnyUnitSequenceRoundTrips)
{
    // The fixed seed repeats the same sequences on each run with a given standard library.
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> kind(0, 7), len(0, 40);
    // Adding off, at most 0x3FF, to 0xD800 or 0xDC00 covers each surrogate range exactly, up to
    // 0xDBFF and 0xDFFF.
    std::uniform_int_distribution<unsigned> any(0, 0xFFFF), off(0, 0x3FF), ascii(1, 0x7F);
    for (int i = 0; i < 20000; i++) {
        std::u16string w;
        for (int n = len(rng); n > 0; n--) {
            switch (kind(rng)) {
            case 0: w += (char16_t)ascii(rng); break;
            // Highs and lows take two of the eight kinds each, so both valid pairs and reversed or
            // repeated halves come up often.
            case 1: case 2: w += (char16_t)(0xD800 + off(rng)); break;
            case 3: case 4: w += (char16_t)(0xDC00 + off(rng)); break;
            case 5: w += (char16_t)(0x80 + off(rng)); break;
            // A NUL would end the terminated copies below early and make them differ from the
            // counted result; the | 1 turns 0 into 1.
            default: w += (char16_t)(any(rng) | 1); break; // never NUL
            }
        }
        SCOPED_TRACE(units(w));
        std::string s = to_wtf8(w);
        // Stops at the first sequence that fails, with its units in the trace.
        ASSERT_EQ(units(to_wide(s)), units(w));
        // The NUL-terminated copies agree with the counted forms.
        char *dup = sk_wtf8_dup(reinterpret_cast<const sk_wchar *>(w.c_str()));
        ASSERT_NE(dup, nullptr);
        EXPECT_EQ(std::string(dup), s);
        sk_wchar *back = sk_wide_dup(dup);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(back)), w);
        // Both copies are heap blocks that the caller must free.
        free(back);
        free(dup);
    }
}

} // namespace
