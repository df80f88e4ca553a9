/*
 * Builds the elements, texts and attributes that symbols write into a MusicXML document, and maps
 * codes for clefs, accidentals, note values and transpositions to the format's words and numbers.
 * The child helpers create an element through GetOrAddXmlChild and then fill it through SetXmlText
 * or SetXmlTextInt. Both of these first look for a shared text to store as a bare pointer;
 * SetXmlText cleans and copies whatever is not shared. Element names are stored as bare pointers
 * too, so a name passed in must outlive the document.
 */
#include "scrivel/symbols/MusicXmlWriting.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>

#include <tinyxml2.h>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/MusicXmlText.h"

namespace KE {

using tinyxml2::XMLElement;

namespace {

// A score's document holds hundreds of thousands of names and short texts,
// and tinyxml2 gives each copy its own allocation, which the export then
// spends most of its time making and freeing. Element names are the writers'
// constant texts, and nearly every text is a small number or one of a few
// words of the format, so those are kept as pointers into storage that lives
// as long as the program; nothing else changes.

constexpr LONG kFirstSharedNumber = -2048;
// Both ends are included, which makes 10240 numbers.
constexpr LONG kLastSharedNumber = 8191;
// Eight bytes hold the longest text, "-2048", and its terminator. A range with numbers of more
// than seven characters needs a wider stride.
constexpr size_t kNumberStride = 8;

// The decimal texts of the shared range in one block at a fixed stride, so a lookup is plain
// arithmetic. The block is not changed after construction, which keeps the pointers handed out by
// Find valid for the object's lifetime.
class CSharedNumbers {
public:
    CSharedNumbers() : m_text(size_t(kLastSharedNumber - kFirstSharedNumber + 1) * kNumberStride, '\0') {
        for (LONG v = kFirstSharedNumber; v <= kLastSharedNumber; ++v) {
            char* at = &m_text[size_t(v - kFirstSharedNumber) * kNumberStride];
            // to_chars writes no terminator. The limit leaves the last byte of the slot untouched,
            // so the zeros of the initial fill end each text.
            std::to_chars(at, at + kNumberStride - 1, v);
        }
    }
    // Null tells the caller to make its own text. The value 4 is in slot 4 + 2048 = 2052, at byte
    // 16416.
    const char* Find(LONG value) const {
        if (value < kFirstSharedNumber || value > kLastSharedNumber) return nullptr;
        return &m_text[size_t(value - kFirstSharedNumber) * kNumberStride];
    }

private:
    std::string m_text;
};

// Built at the first call and kept until the program ends, so documents may hold pointers into it.
const CSharedNumbers& SharedNumbers() {
    static const CSharedNumbers numbers;
    return numbers;
}

// The words the writers use as element texts.
const char* FindSharedWord(std::string_view text) {
    static const std::unordered_map<std::string_view, const char*> words = [] {
        // A word that is not listed is still written, only as a copy. Shared texts bypass
        // TextToXmlUtf8, so an entry has to be valid XML text as it stands.
        static const char* const kWords[] = {"A",
                                             "B",
                                             "C",
                                             "D",
                                             "E",
                                             "F",
                                             "G",
                                             "up",
                                             "down",
                                             "none",
                                             "double",
                                             "yes",
                                             "no",
                                             "start",
                                             "stop",
                                             "continue",
                                             "above",
                                             "below",
                                             "left",
                                             "right",
                                             "forward",
                                             "backward",
                                             "breve",
                                             "whole",
                                             "half",
                                             "quarter",
                                             "eighth",
                                             "16th",
                                             "32nd",
                                             "64th",
                                             "128th",
                                             "256th",
                                             "sharp",
                                             "double-sharp",
                                             "natural",
                                             "flat",
                                             "flat-flat",
                                             "regular",
                                             "dotted",
                                             "dashed",
                                             "heavy",
                                             "light-light",
                                             "light-heavy",
                                             "heavy-light",
                                             "heavy-heavy",
                                             "tick",
                                             "short",
                                             "percussion",
                                             "TAB",
                                             "x",
                                             "diamond",
                                             "slash",
                                             "triangle",
                                             "square",
                                             "circle-x",
                                             "normal",
                                             "begin",
                                             "end",
                                             "middle",
                                             "single",
                                             "major",
                                             "minor",
                                             "augmented",
                                             "diminished",
                                             "dominant",
                                             "major-seventh",
                                             "minor-seventh",
                                             "diminished-seventh",
                                             "augmented-seventh",
                                             "half-diminished",
                                             "major-minor",
                                             "major-sixth",
                                             "minor-sixth",
                                             "dominant-ninth",
                                             "major-ninth",
                                             "minor-ninth",
                                             "dominant-11th",
                                             "major-11th",
                                             "minor-11th",
                                             "dominant-13th",
                                             "major-13th",
                                             "minor-13th",
                                             "suspended-second",
                                             "suspended-fourth",
                                             "power",
                                             "other",
                                             "add",
                                             "alter",
                                             "subtract",
                                             "bracket",
                                             "brace",
                                             "line"};
        std::unordered_map<std::string_view, const char*> map;
        // The keys view the literals themselves, so no text is copied. The mapped pointer is
        // zero-terminated, which the string_view being looked up need not be.
        for (const char* w : kWords) map.emplace(w, w);
        return map;
    }();
    auto it = words.find(text);
    return it == words.end() ? nullptr : it->second;
}

// A text that needs no cleaning and is shared, or null.
const char* FindSharedText(std::string_view text) {
    // The longest listed word, "diminished-seventh", has 18 characters; a word of more than 20
    // would never be found unless this limit were raised.
    if (text.empty() || text.size() > 20) return nullptr;
    if ((text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text.size() > 1)) {
        LONG value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be the number: "7.5" stops at the point and yields null, so the
        // caller copies it. A number too large for LONG ends here as well.
        if (error != std::errc() || end != text.data() + text.size()) return nullptr;
        const char* shared = SharedNumbers().Find(value);
        // "007" is a number too, but not this one's text.
        return shared && text == shared ? shared : nullptr;
    }
    return FindSharedWord(text);
}

// The element's only text becomes the shared one.
void SetSharedText(XMLElement* element, const char* shared) {
    // An existing leading text node is changed in place; inserting another would leave the old
    // text behind the new one.
    tinyxml2::XMLNode* first = element->FirstChild();
    if (first && first->ToText()) {
        first->SetValue(shared, true);
        return;
    }
    tinyxml2::XMLText* text = element->GetDocument()->NewText("");
    text->SetValue(shared, true);
    // The text goes before any child elements because GetText looks for it at the front.
    element->InsertFirstChild(text);
}

}  // namespace

// Without alwaysNew the first child of that name is returned if there is one. The name is kept as
// a pointer, so it must be a literal or other storage that outlives the document.
XMLElement* GetOrAddXmlChild(XMLElement* element, const char* name, bool alwaysNew) {
    if (!alwaysNew)
        if (XMLElement* child = element->FirstChildElement(name)) return child;
    // NewElement copies the name it is given, so the element starts with an empty one and receives
    // the static name in the next step.
    XMLElement* child = element->GetDocument()->NewElement("");
    child->SetName(name, true);
    element->InsertEndChild(child);
    return child;
}

void SetXmlAttributeInt(XMLElement* element, const char* name, LONG value) {
    // The longest 64-bit value takes 20 characters. The end passed to to_chars leaves a byte for
    // the terminator, which is written where the digits stop.
    char text[24];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
    element->SetAttribute(name, text);
}

void SetXmlText(XMLElement* element, const std::string& text, bool replace) {
    // A shared text can be used only when it is the element's entire text. Appending "2" to "1"
    // has to form the new string "12" instead.
    const bool alone = replace || !element->GetText();
    if (alone)
        if (const char* shared = FindSharedText(text)) return SetSharedText(element, shared);
    // Whatever the text holds, the document stays well-formed UTF-8.
    const std::string clean = TextToXmlUtf8(text);
    if (alone) {
        element->SetText(clean.c_str());
        return;
    }
    // The joined string is complete before SetText discards the old text it was read from. Just
    // the added part is cleaned.
    element->SetText((std::string(element->GetText()) + clean).c_str());
}

void SetXmlTextInt(XMLElement* element, LONG value) {
    // Looking up by value spares SetXmlText's parsing of digits; numbers outside the shared range
    // take that longer way.
    if (const char* shared = SharedNumbers().Find(value)) return SetSharedText(element, shared);
    SetXmlText(element, std::to_string(value), true);
}

XMLElement* AddXmlTextChild(XMLElement* element, const char* name, const std::string& text) {
    XMLElement* child = GetOrAddXmlChild(element, name, true);
    // An empty text leaves the element without a text node.
    if (!text.empty()) SetXmlText(child, text, true);
    return child;
}

XMLElement* AddXmlIntChild(XMLElement* element, const char* name, LONG value) {
    XMLElement* child = GetOrAddXmlChild(element, name, true);
    SetXmlTextInt(child, value);
    return child;
}

// The note has one notations element, made at the first need and shared by later attachments;
// alwaysNew concerns the inner element alone.
XMLElement* AddNoteAttachmentChild(XMLElement* note, const char* name, bool alwaysNew) {
    return GetOrAddXmlChild(GetOrAddXmlChild(note, "notations", false), name, alwaysNew);
}

void AddXmlBeams(XMLElement* note, const CBeamNode& node) {
    // Readers that skip the beams of rests would leave a beam of one note
    // and rests open: such a note keeps its flag instead.
    if (const CBeam* beam = node.GetBeam(); beam && beam->GetNodeCount() > 1 && !beam->HasTwoNotedChords()) return;
    const LONG left = node.GetLeftInner(), right = node.GetRightInner();
    // The larger count of the two sides sets the number of levels, so a beam present on just one
    // side is written too.
    const LONG levels = std::max(node.GetLeftCount(), node.GetRightCount());
    // MusicXML numbers beams from 1 to 8, so deeper levels are left out.
    for (LONG i = 1; i <= levels && i <= 8; ++i) {
        // The order of the tests matters, since a level within both inner counts also passes the
        // tests for one side. With left inner 1, right inner 2, left outer 3 and three levels, the
        // note gets "continue", "begin" and "backward hook".
        const char* kind = i <= left && i <= right    ? "continue"
                           : i <= left                ? "end"
                           : i <= right               ? "begin"
                           : i <= node.GetLeftOuter() ? "backward hook"
                                                      : "forward hook";
        SetXmlAttributeInt(AddXmlTextChild(note, "beam", kind), "number", i);
    }
}

// The element is created but not inserted: the caller has to put it in its place. The first
// argument serves only to reach the document.
XMLElement* BuildClefElement(XMLElement* anyInDocument, LONG clefCode) {
    XMLElement* clef = anyInDocument->GetDocument()->NewElement("clef");
    // These defaults are the G clef on the second line; codes 97, 100 and 101 keep them and differ
    // in the octave alone.
    const char* sign = "G";
    LONG line = 2, octave = 0;
    // The low byte selects the clef and the next byte holds the step of a C clef. In 0x0563 the
    // low byte is 99 and the step 5, so the line is (9 - 5) / 2 = 2.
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
    // MusicXML spells the double flat "flat-flat" (its "double-sharp" has no twin).
    static const char* const kNames[] = {"sharp", "double-sharp", "natural", "flat", "flat-flat"};
    // Codes 9 to 13 repeat the names of 1 to 5 in parentheses: 12 takes index 3, "flat", with the
    // flag set. Any other code returns null and clears the flag.
    parenthesised = code >= 9 && code <= 13;
    if (code >= 1 && code <= 5) return kNames[code - 1];
    if (parenthesised) return kNames[code - 9];
    return nullptr;
}

LONG MusicXmlTransposeSteps(LONG semitones) {
    // The interval of that many semitones as keys are transposed by it: the
    // minor second, the major second, the minor third, ... the major seventh.
    static const LONG kSteps[] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
    // The magnitude is converted and the sign put back at the end, since a negative remainder
    // would index before the table. For -14, 14 / 12 * 7 gives 7, the remainder 2 adds 1, and the
    // result is -8.
    const LONG up = semitones < 0 ? -semitones : semitones;
    const LONG steps = up / 12 * 7 + kSteps[up % 12];
    return semitones < 0 ? -steps : steps;
}

const char* MusicXmlNoteTypeName(LONG noteValue) {
    static const char* const kTypes[] = {"breve", "whole", "half", "quarter", "eighth",
                                         "16th",  "32nd",  "64th", "128th",   "256th"};
    // Value 0 is the quarter and each step up halves the duration: 2 reads index 5, "16th". Values
    // outside the table give null, which callers have to expect.
    if (noteValue < -3 || noteValue > 6) return nullptr;
    return kTypes[noteValue + 3];
}

void SetXmlFontAttributes(XMLElement* element, CSongFontManager* fonts, LONG fontSlot) {
    // A null manager or a slot outside the font table leaves the element without font attributes,
    // so a slot of -1 may be passed.
    if (!fonts || fontSlot < 0 || fontSlot >= fonts->GetFontCount()) return;
    const CFontDescription& font = fonts->GetFontDescription(fontSlot);
    element->SetAttribute("valign", "bottom");
    element->SetAttribute("font-family", TextToXmlUtf8(font.m_face).c_str());
    const LONG size = font.m_size;
    // The size is in tenths of a point: 105 is written as "10.5" and 120 as "12".
    std::string points = std::to_string(size / 10);
    if (size % 10) points += "." + std::to_string(size % 10);
    element->SetAttribute("font-size", points.c_str());
    if (font.m_italic) element->SetAttribute("font-style", "italic");
    // 700 is the usual weight of bold; lighter weights get no attribute.
    if (font.m_weight >= 700) element->SetAttribute("font-weight", "bold");
}

// Each quote is matched as its UTF-8 byte sequence, so the text must already be UTF-8.
std::string ReplaceQuotesWithApostrophes(const std::string& text) {
    // The guillemets and single quotes of Windows-1252 (0xAB, 0xBB, 0x91, 0x92).
    static const char* const kQuotes[] = {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x98", "\xE2\x80\x99"};
    std::string out = text;
    for (const char* q : kQuotes) {
        const std::string quote(q);
        // The replacement is one byte long, so at + 1 is the position right after it and two
        // quotes in a row both become apostrophes.
        for (size_t at = out.find(quote); at != std::string::npos; at = out.find(quote, at + 1))
            out.replace(at, quote.size(), "'");
    }
    return out;
}

}  // namespace KE
