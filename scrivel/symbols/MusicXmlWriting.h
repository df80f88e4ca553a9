#pragma once
// Small writers of MusicXML elements that the symbols share: children found
// or made, integer attributes and texts, the `notations` children of a note,
// the `clef` element of a clef code, the names of accidentals, note types and
// fonts. The element names given to these writers are kept by pointer, not
// copied: literals or a static table's texts.
#include <string>

#include "platform/core/Types.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CBeamNode;
class CSongFontManager;
class CStaffArrangement;

// The first child of that name, made and appended when missing or when a new
// one is asked. The name is kept by pointer: a literal or a static table's.
tinyxml2::XMLElement* GetOrAddXmlChild(tinyxml2::XMLElement* element, const char* name, bool alwaysNew);
void SetXmlAttributeInt(tinyxml2::XMLElement* element, const char* name, LONG value);
// Appends text (or, with replace, takes its place).
void SetXmlText(tinyxml2::XMLElement* element, const std::string& text, bool replace);
void SetXmlTextInt(tinyxml2::XMLElement* element, LONG value);
// A new child with a text (a decimal number for the Int form).
tinyxml2::XMLElement* AddXmlTextChild(tinyxml2::XMLElement* element, const char* name, const std::string& text);
tinyxml2::XMLElement* AddXmlIntChild(tinyxml2::XMLElement* element, const char* name, LONG value);
// The child of that name under the note's `notations` (made first when
// missing).
tinyxml2::XMLElement* AddNoteAttachmentChild(tinyxml2::XMLElement* note, const char* name, bool alwaysNew);
// The note's `beam` elements, one a level of the chord's place in its beam:
// a line shared with a neighbour begins, continues or ends there; a stub is
// a forward or backward hook. None where the beam holds rests and fewer
// than two notes.
void AddXmlBeams(tinyxml2::XMLElement* note, const CBeamNode& node);
// A new `clef` element for a clef code (sign, line and the octave change of
// the octave clefs), owned by the element's document, not inserted.
tinyxml2::XMLElement* BuildClefElement(tinyxml2::XMLElement* anyInDocument, LONG clefCode);
// "sharp" ... "flat-flat" for codes 1..5 and 9..13 (the latter
// parenthesised); null otherwise.
const char* MusicXmlAccidentalName(LONG code, bool& parenthesised);
// "breve" for -3 ... "256th" for 6; null for other note values.
const char* MusicXmlNoteTypeName(LONG noteValue);
// The letters a transposition of that many semitones moves a note by, with
// its sign: the interval MusicXML's `transpose` spells as `diatonic`
// (whole octaves count seven letters each).
LONG MusicXmlTransposeSteps(LONG semitones);
// The font attributes of a song font slot of the part (nothing without a
// description).
void SetXmlFontAttributes(tinyxml2::XMLElement* element, CSongFontManager* fonts, LONG fontSlot);
// The characters of Windows-1252 quotes (as UTF-8) that MusicXML texts write as
// apostrophes.
std::string ReplaceQuotesWithApostrophes(const std::string& text);

}  // namespace KE
