/*
 * Prepares the raw bytes of a file for the XML parser. ConvertMusicXmlUtf16 rewrites UTF-16 as
 * UTF-8, and CheckMusicXmlText walks the text once, looking for markup as single bytes. UTF-16
 * text therefore has to be converted before it is checked, since its two-byte units would hide
 * sequences such as "&#". Neither function keeps state between calls.
 */
#include "scrivel/musicxml/MusicXmlTextCheck.h"

#include <cstring>
#include <string_view>

namespace KE {

namespace {

// Counts from 1 by walking from the start of the data; callers do this only when they are about to
// return an error.
size_t LineAt(const char* data, size_t at) {
    size_t line = 1;
    for (size_t i = 0; i < at; ++i) line += data[i] == '\n' ? 1 : 0;
    return line;
}

// Whether the text from `at` (just past "&#") names the character 0.
bool IsNulReference(std::string_view text, size_t at) {
    // Decimal or hexadecimal, zero is zeros either way.
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) ++at;
    size_t digits = 0;
    for (; at < text.size() && text[at] != ';'; ++at, ++digits)
        if (text[at] != '0') return false;
    // Needs at least one digit and a closing semicolon: "0;" and "x00;" count as NUL, while ";"
    // and an unfinished "00" do not.
    return digits > 0 && at < text.size();
}

// Skips from `at` past the closing text; the end of the bytes when it is missing.
size_t SkipPast(std::string_view text, size_t at, std::string_view close) {
    const size_t found = text.find(close, at);
    // Returning the text size for a missing close ends the caller's scan.
    return found == std::string_view::npos ? text.size() : found + close.size();
}

}  // namespace

std::string CheckMusicXmlText(const char* data, size_t size) {
    const std::string_view text(data, size);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size() && text[i + 1] == '#' && IsNulReference(text, i + 2))
            return "The MusicXML file holds a reference to the character 0 (line " + std::to_string(LineAt(data, i)) +
                   "), which XML does not allow.";
        if (c != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA must be tested before the general "<!" case, which would match them
        // too and have their contents scanned as markup.
        if (text.compare(i, 4, "<!--") == 0) {
            i = SkipPast(text, i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = SkipPast(text, i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            i = SkipPast(text, i + 2, "?>");
        } else if (text.compare(i, 2, "<!") == 0 || text.compare(i, 2, "</") == 0) {
            // A declaration or an end tag: no attributes to count.
            ++i;
        } else {
            // A start tag: its attributes are the equals signs outside quotes.
            const size_t start = i;
            int attributes = 0;
            // Holds the quote character that opened the current value, or 0 outside one. In
            // a="x>y='1'" the inner equals sign, apostrophes and '>' are all passed over, so one
            // attribute is counted.
            char quote = 0;
            for (++i; i < text.size(); ++i) {
                const char t = text[i];
                if (quote) {
                    if (t == quote)
                        quote = 0;
                    else if (t == '&' && i + 1 < text.size() && text[i + 1] == '#' && IsNulReference(text, i + 2))
                        return "The MusicXML file holds a reference to the character 0 (line " +
                               std::to_string(LineAt(data, i)) + "), which XML does not allow.";
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '=') {
                    // The 64th attribute still passes and the 65th returns the error, which gives
                    // the line where the tag starts.
                    if (++attributes > kMaxMusicXmlAttributes)
                        return "An element of the MusicXML file (line " + std::to_string(LineAt(data, start)) +
                               ") has more than " + std::to_string(kMaxMusicXmlAttributes) +
                               " attributes; no MusicXML element has that many.";
                } else if (t == '>') {
                    ++i;
                    break;
                }
            }
        }
    }
    // Reached also when a tag or comment is never closed; that is left to the parser.
    return "";
}

bool ConvertMusicXmlUtf16(const char* data, size_t size, std::string& utf8, std::string& error) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    bool big = false;
    size_t at = 0;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        at = 2;
    } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        big = true;
        at = 2;
    } else if (size >= 4 && bytes[0] == '<' && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0) {
        // No mark, but "<?" or "<s" as two-byte characters.
    } else if (size >= 4 && bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] != 0) {
        big = true;
    } else {
        // Not UTF-16: both output strings keep what they held.
        return false;
    }
    utf8.clear();
    error.clear();
    if ((size - at) % 2 != 0) {
        error = "The MusicXML file is in UTF-16 but ends in half a character.";
        return true;
    }
    utf8.reserve(size - at);
    // Joins two bytes in the file's order: 00 3C read as big-endian and 3C 00 read as
    // little-endian both give 0x3C.
    const auto unit = [&](size_t i) {
        return big ? unsigned(bytes[i]) << 8 | bytes[i + 1] : unsigned(bytes[i + 1]) << 8 | bytes[i];
    };
    for (size_t i = at; i < size; i += 2) {
        unsigned c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high half at the very end has no partner to read; the 0 used instead fails the
            // range test below, so it is reported as a broken pair.
            const unsigned low = i + 3 < size ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                error = "The MusicXML file is in UTF-16 but holds a broken character pair (byte " + std::to_string(i) +
                        ").";
                return true;
            }
            // For example, D834 DD1E gives 0x10000 + 0xD000 + 0x11E = 0x1D11E, written below as
            // the four bytes F0 9D 84 9E.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the low half; the loop's own step then passes the high one.
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low half here has no high half before it, as a proper pair is consumed whole
            // above.
            error = "The MusicXML file is in UTF-16 but holds a broken character pair (byte " + std::to_string(i) +
                    ").";
            return true;
        }
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            // For example, 0xE9 becomes C3 A9: the top bits go into the lead byte and the low six
            // into the byte after it.
            utf8 += char(0xC0 | c >> 6);
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | c >> 12);
            utf8 += char(0x80 | (c >> 6 & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | c >> 18);
            utf8 += char(0x80 | (c >> 12 & 0x3F));
            utf8 += char(0x80 | (c >> 6 & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

}  // namespace KE
