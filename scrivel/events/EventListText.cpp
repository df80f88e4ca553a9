/*
 * Formats numbers for list cells and reads typed ones back. A formatted text is cut at 255
 * characters, and the format must ask for exactly the ints the function takes.
 */
#include "scrivel/events/EventListText.h"

#include <cstdio>

namespace KE {

std::string FormatListNumber(const char* format, int a) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

std::string FormatListNumbers(const char* format, int a, int b) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

std::string WithoutHexMarks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != 'h' && c != 'H') out += c;
    return out;
}

bool ReadTypedNumber(const std::string& text, bool hex, unsigned hexLimit, int& value) {
    // "%i" reads "0x10" as 16 and "010" as 8.
    if (!hex) return std::sscanf(text.c_str(), "%i", &value) == 1;
    unsigned u = 0;
    const bool read = std::sscanf(text.c_str(), "%X", &u) == 1;
    // With hexLimit 127, "FF" is 255 and gives 128.
    value = u > hexLimit ? int(hexLimit) + 1 : int(u);
    return read;
}

}  // namespace KE
