#include "scrivel/symbols/MusicXmlWriting.h"

#include <string>

#include <tinyxml2.h>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/symbols/MusicXmlText.h"

namespace KE {

using tinyxml2::XMLElement;

XMLElement* GetOrAddXmlChild(XMLElement* element, const char* name, bool alwaysNew) {
    if (!alwaysNew)
        if (XMLElement* child = element->FirstChildElement(name)) return child;
    XMLElement* child = element->GetDocument()->NewElement(name);
    element->InsertEndChild(child);
    return child;
}

void SetXmlAttributeInt(XMLElement* element, const char* name, LONG value) {
    element->SetAttribute(name, std::to_string(value).c_str());
}

void SetXmlText(XMLElement* element, const std::string& text, bool replace) {
    // Whatever the text holds, the document stays well-formed UTF-8.
    const std::string clean = TextToXmlUtf8(text);
    if (replace || !element->GetText()) {
        element->SetText(clean.c_str());
        return;
    }
    element->SetText((std::string(element->GetText()) + clean).c_str());
}

void SetXmlTextInt(XMLElement* element, LONG value) { SetXmlText(element, std::to_string(value), true); }

XMLElement* AddXmlTextChild(XMLElement* element, const char* name, const std::string& text) {
    XMLElement* child = GetOrAddXmlChild(element, name, true);
    if (!text.empty()) SetXmlText(child, text, true);
    return child;
}

XMLElement* AddXmlIntChild(XMLElement* element, const char* name, LONG value) {
    return AddXmlTextChild(element, name, std::to_string(value));
}

XMLElement* AddNoteAttachmentChild(XMLElement* note, const char* name, bool alwaysNew) {
    return GetOrAddXmlChild(GetOrAddXmlChild(note, "notations", false), name, alwaysNew);
}

XMLElement* BuildClefElement(XMLElement* anyInDocument, LONG clefCode) {
    XMLElement* clef = anyInDocument->GetDocument()->NewElement("clef");
    const char* sign = "G";
    LONG line = 2, octave = 0;
    switch (clefCode & 0xFF) {
    case 97:
        break;
    case 100:
        octave = 1;
        break;
    case 101:
        octave = -1;
        break;
    case 98:
        sign = "F", line = 4;
        break;
    case 99:
        // A C clef's glyph stands on its middle line: step 1 is the fourth line,
        // step 3 the third.
        sign = "C", line = (9 - ((clefCode >> 8) & 0xFF)) / 2;
        break;
    case 96:
        sign = "percussion", line = 0;
        break;
    default:
        sign = "none", line = 0;
        break;
    }
    AddXmlTextChild(clef, "sign", sign);
    if (line > 0) AddXmlIntChild(clef, "line", line);
    if (octave) AddXmlIntChild(clef, "clef-octave-change", octave);
    return clef;
}

const char* MusicXmlAccidentalName(LONG code, bool& parenthesised) {
    static const char* const kNames[] = {"sharp", "double-sharp", "natural", "flat", "double-flat"};
    parenthesised = code >= 9 && code <= 13;
    if (code >= 1 && code <= 5) return kNames[code - 1];
    if (parenthesised) return kNames[code - 9];
    return nullptr;
}

const char* MusicXmlNoteTypeName(LONG noteValue) {
    static const char* const kTypes[] = {"breve", "whole", "half", "quarter", "eighth",
                                         "16th",  "32nd",  "64th", "128th",   "256th"};
    if (noteValue < -3 || noteValue > 6) return nullptr;
    return kTypes[noteValue + 3];
}

void SetXmlFontAttributes(XMLElement* element, CSongFontManager* fonts, LONG fontSlot) {
    if (!fonts || fontSlot < 0 || fontSlot >= fonts->GetFontCount()) return;
    const CFontDescription& font = fonts->GetFontDescription(fontSlot);
    element->SetAttribute("valign", "bottom");
    element->SetAttribute("font-family", TextToXmlUtf8(font.m_face).c_str());
    const LONG size = font.m_size;
    std::string points = std::to_string(size / 10);
    if (size % 10) points += "." + std::to_string(size % 10);
    element->SetAttribute("font-size", points.c_str());
    if (font.m_italic) element->SetAttribute("font-style", "italic");
    if (font.m_weight >= 700) element->SetAttribute("font-weight", "bold");
}

std::string ReplaceQuotesWithApostrophes(const std::string& text) {
    // The guillemets and single quotes of Windows-1252 (0xAB, 0xBB, 0x91, 0x92).
    static const char* const kQuotes[] = {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x98", "\xE2\x80\x99"};
    std::string out = text;
    for (const char* q : kQuotes) {
        const std::string quote(q);
        for (size_t at = out.find(quote); at != std::string::npos; at = out.find(quote, at + 1))
            out.replace(at, quote.size(), "'");
    }
    return out;
}

}  // namespace KE
