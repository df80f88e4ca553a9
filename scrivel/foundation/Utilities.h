#pragma once
// Small general helpers of the engine: integer arithmetic, texts of names and
// lines, paths, byte texts, colours, and settings values.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

class CSettingsStore;

namespace KE {

// 1 when either is 0; else the greatest common divisor of the absolute
// values, negated when either argument is negative.
LONG gcd(LONG a, LONG b);
// a * b / c truncated; c == 0 gives a, or b when a is 0 too.
LONG ScaleByRatio(LONG a, LONG b, LONG c);
inline bool IsZeroPair(const LONG pair[2]) { return pair[0] == 0 && pair[1] == 0; }
inline bool IsPowerOfTwo(std::int64_t v) { return v > 0 && (v & (v - 1)) == 0; }
// The position of the highest bit set (the floor of log2); -1 for 0.
inline int FloorLog2(std::uint32_t v) { return static_cast<int>(std::bit_width(v)) - 1; }

// Texts.
bool IsBlankText(std::string_view text);
void IncrementNameNumber(std::string& text);
std::string GetLineOfText(std::string_view text, int n);
void ReplaceLineOfText(std::string& text, int n, std::string_view newLine);
void TrimTrailingLineEnds(std::string& text);
// Splits at the last separator ("\" or "/"); the extension starts only at a dot
// after that separator. Returns the file title (or the path without extension).
std::string SplitPath(const std::string& path, std::string* folder, std::string* extension);
void FormatChannelMask(WORD mask, std::string& text, int& first, bool& several);

// Hexadecimal byte texts ("F0 7E 7F").
std::string FormatHexBytes(const BYTE* bytes, size_t count);
// Counts the tokens of `text`; when `bytes` is given, appends each value to it.
// Returns 0 on a malformed token, with `error` set; `position` counts the
// characters consumed and `tokenEnd` is where the last token read ended.
int ParseHexBytes(std::vector<BYTE>* bytes, std::string_view text, size_t* position, size_t* tokenEnd,
                  std::string* error);

// Packed colour, red in the low byte.
DWORD CmykToRgb(BYTE c, BYTE m, BYTE y, BYTE k);

// Settings: a fractional value kept as round(value x scale) in an integer setting.
bool WriteProfileFloat(CSettingsStore& store, std::string_view section, std::string_view key, double value,
                       double scale);
double GetProfileFloat(const CSettingsStore& store, std::string_view section, std::string_view key, double def,
                       double scale);
// Writes the value as "%i" text into the INI file.
bool WritePrivateProfileInt(const char* section, const char* key, int value, const std::string& file);

// Appends the names of the files in `folder` whose names match the pattern
// ("*" and "?", without regard to case, as the Windows file search matches),
// in the order the file system gives them. The working directory is never used.
void ListFilesMatching(const std::string& folder, std::string_view pattern, std::vector<std::string>& names);

}  // namespace KE
