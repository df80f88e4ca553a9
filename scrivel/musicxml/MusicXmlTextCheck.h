#pragma once
// A pass over a MusicXML file's bytes before they are parsed, for what the
// XML parser reads badly: text in UTF-16, and an element with a great many attributes (looked up
// one by one, the parse takes the square of their count) and a character
// reference to NUL, which XML does not allow and which would cut a text short.
#include <cstddef>
#include <string>

namespace KE {

// The most attributes one element of a MusicXML file may carry.
constexpr int kMaxMusicXmlAttributes = 64;

// Empty when the bytes may be parsed; else why not, for the user.
std::string CheckMusicXmlText(const char* data, size_t size);

// The XML parser reads UTF-8 only: a file in UTF-16 (with its byte-order mark,
// or without one but starting with '<') is put into `utf8`. True when the
// bytes are UTF-16; `error` is then set when they cannot be converted.
bool ConvertMusicXmlUtf16(const char* data, size_t size, std::string& utf8, std::string& error);

}  // namespace KE
