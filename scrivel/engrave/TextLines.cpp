/*
 * Splits text into lines under two separate rules. The cell functions share one break test that
 * takes CR, LF or a mixed pair as a single break, while the verse functions look for LF alone and
 * can leave a CR inside a line. Line numbers from one family therefore need not fit the other.
 */
#include "scrivel/engrave/TextLines.h"

#include <algorithm>
#include <vector>

namespace KE {

namespace {
bool IsBreakChar(char c) { return c == '\r' || c == '\n'; }
}  // namespace

// On a pair the position ends on its second character, so callers step past the break by adding
// one. CR LF LF counts as two breaks, and so does LF LF.
bool IsLineBreakAt(const std::string& text, size_t& position) {
    if (position >= text.size() || !IsBreakChar(text[position])) return false;
    const char other = text[position] == '\r' ? '\n' : '\r';
    if (position + 1 < text.size() && text[position + 1] == other) ++position;
    return true;
}

std::string GetCellLine(const std::string& text, int n) {
    size_t p = 0;
    for (int i = 0; i < n; ++i) {
        while (p < text.size() && !IsBreakChar(text[p])) ++p;
        if (p >= text.size()) return {};
        IsLineBreakAt(text, p);
        ++p;
    }
    size_t e = p;
    while (e < text.size() && !IsBreakChar(text[e])) ++e;
    return text.substr(p, e - p);
}

int CountCellLines(const std::string& text) {
    int lines = 1;
    for (size_t p = 0; p < text.size(); ++p)
        if (IsLineBreakAt(text, p)) ++lines;
    return lines;
}

std::size_t LongestCellLine(const std::string& text) {
    std::size_t longest = 0, start = 0;
    for (size_t p = 0; p < text.size(); ++p) {
        // Saved before the test can move p onto the second half of a pair, which would count the
        // CR as text.
        const size_t end = p;
        if (!IsLineBreakAt(text, p)) continue;
        longest = std::max(longest, end - start);
        start = p + 1;
    }
    return std::max(longest, text.size() - start);
}

std::string GetTextLine(const std::string& text, int n) {
    size_t p = 0;
    for (int i = 0; i < n; ++i) {
        const size_t lf = text.find('\n', p);
        if (lf == std::string::npos) return {};
        p = lf + 1;
    }
    if (p >= text.size()) return {};
    const size_t lf = text.find('\n', p);
    return text.substr(p, lf == std::string::npos ? std::string::npos : lf - p);
}

void ReplaceTextLine(std::string& text, int n, const std::string& line) {
    std::vector<std::string> pieces;
    size_t p = 0;
    while (p < text.size()) {
        size_t lf = text.find('\n', p);
        if (lf == std::string::npos) {
            pieces.push_back(text.substr(p));
            break;
        }
        size_t end = lf + 1;
        // A CR after the LF stays with the piece it ends, so the next piece starts on real text.
        if (end < text.size() && text[end] == '\r') ++end;
        pieces.push_back(text.substr(p, end - p));
        p = end;
    }
    // Every line before the new one ends with its LF.
    if (!pieces.empty() && pieces.back().find('\n') == std::string::npos) pieces.back() += '\n';
    while (int(pieces.size()) <= n) pieces.emplace_back("\n");
    // n must not be negative. Putting "x" at 3 in "a\nb" first pads to four pieces and gives
    // "a\nb\n\nx\n".
    pieces[size_t(n)] = line + "\n";
    text.clear();
    for (const std::string& piece : pieces) text += piece;
    if (text.empty() || text.back() != '\n') text += '\n';
}

void TrimTrailingLineBreaks(std::string& text) {
    while (text.size() > 1 && IsBreakChar(text.back())) text.pop_back();
}

}  // namespace KE
