#pragma once
// Chord symbols as MusicXML `harmony`: the chord text split into root,
// suffix and slash bass; the suffix read as a MusicXML kind with the degrees
// it adds or alters; the element written before the note it stands on (pass
// 14) and a chord text read back from one.
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CMusicXmlExporter;
class CVerticalMeasure;

// A chord text taken apart: root letter (upper case) and its alteration in
// semitones, the suffix, and the slash bass (letter ' ' for none).
struct SChordSymbolParts {
    char root = 'C';
    int rootAlter = 0;
    std::string suffix;
    char bass = ' ';
    int bassAlter = 0;
};

// False when the text does not start with a letter a..g or A..G, or a bass
// after "/" is not such a letter.
bool SplitChordSymbol(const std::string& text, SChordSymbolParts& parts);

// A `degree` of a harmony: its value (5, 7, 9, 11, 13), alteration and type
// ("add" or "alter").
struct SMusicXmlDegree {
    int value = 0;
    int alter = 0;
    const char* type = "add";
};

// The MusicXML kind value of a chord suffix and the degrees it adds or
// alters beyond that kind.
const char* MusicXmlKindOfSuffix(const std::string& suffix, std::vector<SMusicXmlDegree>& degrees);

// A new `harmony` for a chord text (not inserted); null when the text does
// not split.
tinyxml2::XMLElement* BuildMusicXmlHarmony(tinyxml2::XMLDocument& document, const std::string& text);

// The chord text a `harmony` holds; empty when it names no root.
std::string ChordSymbolOfMusicXmlHarmony(const tinyxml2::XMLElement& harmony);

// Pass 14: the chord symbols of the vertical measure's measure, each as a
// `harmony` right before the note it stands on in the first shown staff.
void ExportMusicXmlChordSymbols(CMusicXmlExporter& exporter, CVerticalMeasure& measure);

}  // namespace KE
