/*
 * Offers independent helpers for integer ratios, names and lines of text, paths, channel and hex
 * text, colours and file listings. None keeps state between calls; results come back as return
 * values or through the caller's arguments. The two line functions share SplitLines and so agree
 * on where a line ends, and the file listing filters names through WildcardMatch.
 */
#include "scrivel/foundation/Utilities.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace KE {

// Euclid's algorithm in 64 bits, since the magnitude of INT32_MIN does not fit a LONG. A zero
// operand gives 1, so the result can always be divided by. One negative operand is enough to make
// the result negative: -12 and 18 give -6.
LONG gcd(LONG a, LONG b) {
    if (a == 0 || b == 0) return 1;
    std::int64_t x = a < 0 ? -std::int64_t(a) : a;
    std::int64_t y = b < 0 ? -std::int64_t(b) : b;
    while (y != 0) {
        const std::int64_t r = x % y;
        x = y;
        y = r;
    }
    const LONG g = LONG(x);  // at most 2^31 only for INT32_MIN with itself, which wraps back to INT32_MIN
    return (a < 0 || b < 0) ? -g : g;
}

// The product is formed in 64 bits and the quotient is cut toward zero, so 7, 3, 2 gives 10. A
// quotient too wide for 32 bits keeps its low 32 bits.
LONG ScaleByRatio(LONG a, LONG b, LONG c) {
    if (c == 0) return a == 0 ? b : a;
    return static_cast<LONG>(static_cast<std::uint32_t>(std::int64_t(a) * b / c));
}

// Empty text counts as blank; a tab does not.
bool IsBlankText(std::string_view text) {
    for (char ch : text)
        if (ch != ' ' && ch != '\n' && ch != '\r') return false;
    return true;
}

// "Track" becomes "Track 1", "Take 09" becomes "Take 10" and "A007" becomes "A8".
void IncrementNameNumber(std::string& text) {
    if (text.empty()) {
        text = "1";
        return;
    }
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
    if (digits == text.size()) {
        text += " 1";
        return;
    }
    // Add one to the decimal digits as text, so that long runs never overflow.
    std::string number = text.substr(digits);
    int i = int(number.size()) - 1;
    for (; i >= 0; --i) {
        if (number[i] == '9') {
            number[i] = '0';
        } else {
            ++number[i];
            break;
        }
    }
    // The index runs below zero only if every digit was a nine: "99" is "00" by now and needs the
    // leading 1.
    if (i < 0) number.insert(number.begin(), '1');
    // Leading zeros go, as the value is written again.
    size_t nz = 0;
    while (nz + 1 < number.size() && number[nz] == '0') ++nz;
    text = text.substr(0, digits) + number.substr(nz);
}

namespace {
// Lines with their endings: each line runs to and includes its line feed, and
// a carriage return right after that line feed.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into the caller's text and last only as long as it is unchanged. A final
    // line feed opens no further empty line: "a\n" is one line.
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        size_t end = lf + 1;
        if (end < text.size() && text[end] == '\r') ++end;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}
}  // namespace

std::string GetLineOfText(std::string_view text, int n) {
    const auto lines = SplitLines(text);
    if (n < 0 || size_t(n) >= lines.size()) return std::string();
    std::string_view line = lines[n];
    // Without its line feed (and the carriage return that belongs to it).
    const size_t lf = line.find('\n');
    if (lf != std::string_view::npos) line = line.substr(0, lf);
    return std::string(line);
}

void ReplaceLineOfText(std::string& text, int n, std::string_view newLine) {
    if (n < 0) return;
    const auto lines = SplitLines(text);
    const int count = int(lines.size());
    const int total = count > n + 1 ? count : n + 1;
    std::string out;
    for (int j = 0; j < total; ++j) {
        if (j == n) {
            out += newLine;
            if (j != count - 1) out += '\n';
        } else if (j < count) {
            out += lines[j];
            // The old last line needs an ending when lines follow it now.
            if (j == count - 1 && n > j && lines[j].find('\n') == std::string_view::npos) out += '\n';
        } else {
            out += '\n';
        }
    }
    // Assigned last, because the views in lines still point into the old text during the loop.
    text = std::move(out);
}

// The first character always stays, so "\n\n" becomes "\n".
void TrimTrailingLineEnds(std::string& text) {
    while (text.size() > 1 && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

// "C:\dir\song.x" gives folder "C:\dir", extension ".x" and result "song". Paths of up to four
// characters come back whole, with folder and extension left untouched.
std::string SplitPath(const std::string& path, std::string* folder, std::string* extension) {
    if (path.size() <= 4) return path;
    const size_t sep = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    std::string rest = path;
    // Only a dot in the last component starts the extension (hidden folders).
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
        if (extension) *extension = path.substr(dot);
        rest = path.substr(0, dot);
    } else if (extension) {
        extension->clear();
    }
    // A separator at index 0 or 1 is not split off: "/song.x" gives "/song" and an empty folder.
    if (sep != std::string::npos && sep > 1) {
        if (folder) *folder = rest.substr(0, sep);
        return rest.substr(sep + 1);
    }
    if (folder) folder->clear();
    return rest;
}

// The text counts channels from 1 but first counts from 0: mask 5 gives "1, 3", first 0 and
// several true. An empty mask leaves first at -1.
void FormatChannelMask(WORD mask, std::string& text, int& first, bool& several) {
    text.clear();
    first = -1;
    int count = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        if (count++) text += ", ";
        text += std::to_string(i + 1);
        if (first < 0) first = i;
    }
    several = count > 1;
}

std::string FormatHexBytes(const BYTE* bytes, size_t count) {
    std::string s;
    // Two digits, a space and the terminating null. The space after the last byte stays in the
    // result, and ParseHexBytes skips it.
    char buf[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
        s += buf;
    }
    return s;
}

// Returns the number of bytes read. Zero means either blank text or a bad token, and only the
// latter sets error. On a bad token, position and tokenEnd mark it, and bytes from earlier tokens
// remain in the vector.
int ParseHexBytes(std::vector<BYTE>* bytes, std::string_view text, size_t* position, size_t* tokenEnd,
                  std::string* error) {
    static const char kError[] = "Expecting hexidecimal byte value between 00 (or 0) and FF.";
    auto isSep = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
    // Lower-case digits are rejected.
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int tokens = 0;
    size_t pos = 0;
    for (;;) {
        while (pos < text.size() && isSep(text[pos])) ++pos;
        if (position) *position = pos;
        if (pos >= text.size()) break;
        size_t end = pos;
        while (end < text.size() && !isSep(text[end])) ++end;
        if (tokenEnd) *tokenEnd = end;
        const size_t len = end - pos;
        int value = 0;
        bool ok = len >= 1 && len <= 2;
        for (size_t i = pos; ok && i < end; ++i) {
            const int h = hexValue(text[i]);
            if (h < 0) ok = false;
            value = value * 16 + h;
        }
        if (!ok) {
            if (error) *error = kError;
            return 0;
        }
        if (bytes) bytes->push_back(BYTE(value));
        ++tokens;
        pos = end;
    }
    return tokens;
}

// Black darkens what the other ink leaves over. Red goes into the lowest byte, so full cyan alone
// gives 0xFFFF00.
DWORD CmykToRgb(BYTE c, BYTE m, BYTE y, BYTE k) {
    const double x = k / 255.0;
    auto channel = [x](BYTE v) {
        const double r = (1.0 - (x + (1.0 - x) * v / 255.0)) * 255.0;
        return DWORD(std::lround(r)) & 0xFF;
    };
    return channel(c) | (channel(m) << 8) | (channel(y) << 16);
}

namespace {
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // Iterative match with one back-tracking point for the last "*".
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // Lets the last star take one more character and retries from there. For "*.txt" and
            // "a.b.txt" the first dot fails at "b", and the star grows until it covers "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
}  // namespace

// Matches are appended to names in the directory's own order, unsorted. A folder that cannot be
// opened adds nothing.
void ListFilesMatching(const std::string& folder, std::string_view pattern, std::vector<std::string>& names) {
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(folder), ec);
    if (ec) return;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // Kept apart from ec, so that an entry whose type cannot be read is skipped without ending
        // the listing.
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        const std::string name = it->path().filename().string();
        if (WildcardMatch(pattern, name)) names.push_back(name);
    }
}

}  // namespace KE
