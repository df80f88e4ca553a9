#pragma once
// A pass over a MusicXML file's bytes before they are parsed, for what the
// XML parser reads badly: an element with a great many attributes (looked up
// one by one, the parse takes the square of their count) and a character
// reference to NUL, which XML does not allow and which would cut a text short.
#include <cstddef>
#include <string>

namespace KE {

// The most attributes one element of a MusicXML file may carry.
constexpr int kMaxMusicXmlAttributes = 64;

// Empty when the bytes may be parsed; else why not, for the user.
std::string CheckMusicXmlText(const char* data, size_t size);

}  // namespace KE
