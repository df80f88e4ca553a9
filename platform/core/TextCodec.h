#pragma once
// Windows-1252 <-> UTF-8 and UTF-16. Stored song and configuration texts are
// Windows-1252; in memory every text is UTF-8.
#include <string>
#include <string_view>

namespace TextCodec {

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool FitsWindows1252(std::string_view utf8);

// Characters without a Windows-1252 byte become '?'.
std::string Utf8ToWindows1252(std::string_view utf8);
std::string Windows1252ToUtf8(std::string_view bytes);

std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace TextCodec
