/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, one code point at a time. UTF-8 input goes
 * through nextCodePoint and UTF-8 output through AppendUtf8, while toByte and fromByte share one
 * table for the code page. Malformed input does not stop a conversion: it turns into U+FFFD, or
 * '?' where the target is Windows-1252.
 */
#include "platform/core/TextCodec.h"

#include <cstdint>

namespace {

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined map
// to the C1 control with the same number, as Windows itself does, so every byte
// round-trips.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives -1 for a character without a byte. U+20AC is entry 0 and gives 0x80, while U+0080 itself
// is not in the table and gives -1.
int toByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

char32_t fromByte(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? char32_t(kHigh[b - 0x80]) : char32_t(b); }

// Decodes one code point; malformed sequences give U+FFFD and advance one byte.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    // The caller must make sure that i is below the size; i moves on by at least one, which is
    // what ends the callers' loops.
    auto b0 = static_cast<unsigned char>(s[i]);
    // The low six bits of the k-th byte after the lead, or -1 when the text ends before it or it
    // is not a continuation byte.
    auto cont = [&](size_t k) -> int {
        if (i + k >= s.size()) return -1;
        auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        int c1 = cont(1);
        char32_t cp = ((b0 & 0x1F) << 6) | char32_t(c1);
        // A -1 from cont spoils cp, so c1 is tested too. The lower bound refuses overlong forms:
        // C1 81 would give 0x41, which has a one-byte form.
        if (c1 >= 0 && cp >= 0x80) {
            i += 2;
            return cp;
        }
    } else if ((b0 & 0xF0) == 0xE0) {
        int c1 = cont(1), c2 = cont(2);
        char32_t cp = ((b0 & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2);
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. Surrogates are refused, as they are not
        // characters of their own.
        if (c1 >= 0 && c2 >= 0 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    } else if ((b0 & 0xF8) == 0xF0) {
        int c1 = cont(1), c2 = cont(2), c3 = cont(3);
        char32_t cp = ((b0 & 0x07) << 18) | (char32_t(c1) << 12) | (char32_t(c2) << 6) | char32_t(c3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0 && cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    // Only the lead is skipped, so a valid character right after a broken sequence survives. A
    // text ending in E2 82 gives two U+FFFD.
    ++i;
    return 0xFFFD;
}

}  // namespace

namespace TextCodec {

bool FitsWindows1252(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        // Malformed UTF-8 counts as not fitting, since U+FFFD has no byte.
        if (toByte(nextCodePoint(utf8, i)) < 0) return false;
    }
    return true;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        int b = toByte(nextCodePoint(utf8, i));
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) AppendUtf8(out, fromByte(b));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = nextCodePoint(utf8, i);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // The low half is used up with the high one; without this step it would be read again
            // as unpaired.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Does not check c: the caller must pass a valid code point. U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace TextCodec
