#include "scrivel/musicxml/MusicXmlTextCheck.h"

#include <cstring>
#include <string_view>

namespace KE {

namespace {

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
    return digits > 0 && at < text.size();
}

// Skips from `at` past the closing text; the end of the bytes when it is missing.
size_t SkipPast(std::string_view text, size_t at, std::string_view close) {
    const size_t found = text.find(close, at);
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
    return "";
}

}  // namespace KE
