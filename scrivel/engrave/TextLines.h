#pragma once
// The line helpers of text cells. A line break is one CR or one LF, and a CR
// followed by LF (or LF followed by CR) is a single break; the LF-only forms
// below serve copying verses between lyrics.
#include <cstddef>
#include <string>

namespace KE {

// True when the character at `position` is CR or LF; `position` is moved onto
// the second character of a two-character break.
bool IsLineBreakAt(const std::string& text, size_t& position);
// Line n (from 0) by CR/LF breaks; empty past the last line.
std::string GetCellLine(const std::string& text, int n);
// The number of lines (the empty text has one).
int CountCellLines(const std::string& text);
// The length in bytes of the longest line, in one walk over the text.
std::size_t LongestCellLine(const std::string& text);
// Line n of a text whose lines end with LF (a CR before the LF stays with
// the line); empty when the text has fewer lines.
std::string GetTextLine(const std::string& text, int n);
// Piece n of the text split after every LF replaced by `line` and an LF;
// empty lines are added up to n; the result ends with an LF.
void ReplaceTextLine(std::string& text, int n, const std::string& line);
// Removes CR and LF from the end, never the first character.
void TrimTrailingLineBreaks(std::string& text);

}  // namespace KE
