#pragma once
// Text and number forms of the MusicXML writer: Windows-1252 text as UTF-8,
// hundredths and tenths as the decimal strings MusicXML expects.
#include <string>

#include "platform/core/Types.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

// Windows-1252 bytes as UTF-8. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own code points.
std::string AnsiToUtf8(const std::string& text);

// Engine text is UTF-8 already; a byte that does not start a well-formed
// UTF-8 sequence is taken as Windows-1252 (older song texts), so what is
// written is always valid UTF-8. Characters XML 1.0 cannot hold (controls
// other than tab, line feed and carriage return) are left out.
std::string TextToXmlUtf8(const std::string& text);

// 705 -> "7.05", 700 -> "7", 750 -> "7.50".
std::string FormatHundredths(LONG value);
// Tenths of a unit: 120 -> "12", 105 -> "10.5".
std::string FormatTenths(LONG value);

void SetXmlTextHundredths(tinyxml2::XMLElement* element, LONG value);
void SetXmlAttributeTenths(tinyxml2::XMLElement* element, const char* name, LONG value);

}  // namespace KE
