/*
 * Converts text to UTF-8 and integers in hundredths or tenths to decimal strings without floating
 * point. AnsiToUtf8 reads each byte as Windows-1252, whereas TextToXmlUtf8 passes well-formed
 * UTF-8 through and decodes just the bytes that fail that test; both use the same code page table
 * and encoder. The two setters put the number forms into an element's text or attribute.
 */
#include "scrivel/symbols/MusicXmlText.h"

#include <cstdint>
#include <cstdlib>

#include <tinyxml2.h>

namespace KE {

namespace {

// Code points of 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough because the callers pass code page values, none above U+FFFF: 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::uint32_t Cp1252ToCodePoint(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) {
        const std::uint16_t mapped = kCp1252High[c - 0x80];
        return mapped ? mapped : c;
    }
    // Outside 0x80 to 0x9F the code page agrees with Latin-1, so the byte is its own code point.
    return c;
}

// Length of the well-formed UTF-8 sequence at i (its code point in cp), or 0.
size_t Utf8SequenceAt(const std::string& s, size_t i, std::uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    // C0 and C1 could start only overlong forms, and bytes above F4 only values past U+10FFFF, so
    // they are refused here; that is why the later check needs no case for two bytes.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text counts as malformed, which also keeps the loop
    // below within the string.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool AllowedInXml(std::uint32_t cp) { return cp >= 0x20 || cp == 0x9 || cp == 0xA || cp == 0xD; }

}  // namespace

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(ch)));
    return out;
}

std::string TextToXmlUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (AllowedInXml(c)) out += char(c);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (const size_t n = Utf8SequenceAt(text, i, cp)) {
            // These two are well-formed UTF-8 but not XML characters; they are dropped, and i
            // still moves past the whole sequence.
            if (cp != 0xFFFE && cp != 0xFFFF) out.append(text, i, n);
            i += n;
            continue;
        }
        // A lone E9 before a space becomes C3 A9. Just one byte is consumed, so the space is then
        // examined on its own.
        AppendUtf8(out, Cp1252ToCodePoint(c));
        ++i;
    }
    return out;
}

std::string FormatHundredths(LONG value) {
    const bool negative = value < 0;
    // Widening first lets the lowest 32-bit value be negated. The sign is kept apart because the
    // division would lose it: -5 has the whole part 0 and gives "-0.05".
    const long long v = std::llabs(static_cast<long long>(value));
    std::string out = (negative ? "-" : "") + std::to_string(v / 100);
    if (v % 100) {
        const long long rest = v % 100;
        out += (rest < 10 ? ".0" : ".") + std::to_string(rest);
    }
    return out;
}

std::string FormatTenths(LONG value) {
    const bool negative = value < 0;
    const long long v = std::llabs(static_cast<long long>(value));
    std::string out = (negative ? "-" : "") + std::to_string(v / 10);
    // The remainder is a single digit and needs no padding: -5 gives "-0.5".
    if (v % 10) out += "." + std::to_string(v % 10);
    return out;
}

void SetXmlTextHundredths(tinyxml2::XMLElement* element, LONG value) {
    element->SetText(FormatHundredths(value).c_str());
}

void SetXmlAttributeTenths(tinyxml2::XMLElement* element, const char* name, LONG value) {
    element->SetAttribute(name, FormatTenths(value).c_str());
}

}  // namespace KE
