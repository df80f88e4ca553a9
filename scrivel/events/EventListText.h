#pragma once
// Texts of the event list's cells that every event kind formats and reads the
// same way: numbers shown in decimal or hexadecimal, and numbers typed back.
#include <string>

namespace KE {

// printf-style texts of one or two numbers ("%Xh", "%i, %i").
std::string FormatListNumber(const char* format, int a);
std::string FormatListNumbers(const char* format, int a, int b);

// The text without the letters that mark hexadecimal numbers ("h", "H").
std::string WithoutHexMarks(const std::string& text);

// Reads a number typed into a cell: hexadecimal, or decimal with the C
// prefixes. A hexadecimal number above hexLimit reads as hexLimit + 1, so that
// the caller's range check refuses it. False when no number could be read.
bool ReadTypedNumber(const std::string& text, bool hex, unsigned hexLimit, int& value);

}  // namespace KE
