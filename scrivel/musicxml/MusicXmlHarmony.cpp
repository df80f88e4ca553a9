/*
 * Converts chord symbols between their text form and MusicXML harmony elements, in both
 * directions. On export, each visible chord name of a measure is split into root, suffix and bass.
 * The suffix becomes a kind plus the degrees that kind does not cover, and the finished element is
 * linked in ahead of a note that must already be in the document. The suffix text is stored beside
 * the kind, and the reading direction prefers it, so a suffix the kind table cannot express still
 * comes back as typed. Both directions share the same one-character accidental codes.
 */
#include "scrivel/musicxml/MusicXmlHarmony.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include <tinyxml2.h>

#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/MusicXmlText.h"
#include "scrivel/symbols/MusicXmlWriting.h"

namespace KE {

using tinyxml2::XMLElement;

namespace {

// In chord text '>' stands for a double sharp and '<' for a double flat. Zero doubles as "not an
// accidental", which callers use to decide whether the character belongs to the suffix.
int AlterOfAccidental(char c) {
    switch (c) {
    case '#':
        return 1;
    case 'b':
        return -1;
    case '>':
        return 2;
    case '<':
        return -2;
    default:
        return 0;
    }
}

// The inverse of AlterOfAccidental. An alteration beyond two semitones has no character and gives
// an empty string.
const char* AccidentalOfAlter(long long alter) {
    switch (alter) {
    case 1:
        return "#";
    case -1:
        return "b";
    case 2:
        return ">";
    case -2:
        return "<";
    default:
        return "";
    }
}

bool IsNoteLetter(char c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }

// The cast matters: std::toupper is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
char UpperLetter(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// A natural gets no alter element; the reading side takes a missing one as 0.
void AddStepAndAlter(XMLElement* parent, const char* stepName, const char* alterName, char letter, int alter) {
    AddXmlTextChild(parent, stepName, std::string(1, letter));
    if (alter) AddXmlIntChild(parent, alterName, alter);
}

}  // namespace

// Splits at the first slash after the root: "Bb7/F#" gives root B with -1, suffix "7", bass F with
// +1.
bool SplitChordSymbol(const std::string& text, SChordSymbolParts& parts) {
    if (text.empty() || !IsNoteLetter(text[0])) return false;
    // Filled locally and copied out at the end, so a failed split leaves the caller's parts
    // untouched.
    SChordSymbolParts out;
    out.root = UpperLetter(text[0]);
    size_t at = 1;
    // At most one accidental is taken, and the position moves on only when there is one: in "Cm7"
    // the 'm' stays in the suffix.
    if (at < text.size() && AlterOfAccidental(text[at])) out.rootAlter = AlterOfAccidental(text[at++]);
    const size_t slash = text.find('/', at);
    out.suffix = text.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (slash != std::string::npos) {
        if (slash + 1 >= text.size() || !IsNoteLetter(text[slash + 1])) return false;
        out.bass = UpperLetter(text[slash + 1]);
        if (slash + 2 < text.size()) out.bassAlter = AlterOfAccidental(text[slash + 2]);
    }
    parts = out;
    return true;
}

// Replaces whatever the degrees list held. The returned kind is a string literal, so the caller
// never frees it.
const char* MusicXmlKindOfSuffix(const std::string& suffix, std::vector<SMusicXmlDegree>& degrees) {
    degrees.clear();
    // The one suffix table of the chord layer reads the suffix.
    CChordNameFormat chord;
    // An empty suffix that the reader rejects is a plain major chord; other rejected text becomes
    // "other" with no degrees.
    if (!CChordNameFormat::ReadSuffix(suffix, chord)) return suffix.empty() ? "major" : "other";
    // As used below, an extension is 0 when absent, 1 when natural, 2 when flattened and otherwise
    // raised. A fifth of 2 is flattened and 3 is raised.
    const struct {
        int quality, fifth, ninth, eleventh, thirteenth;
    } s{chord.m_nQuality, chord.m_nFifth, chord.m_nNinth, chord.m_nEleventh, chord.m_nThirteenth};
    // Indexed by the quality number, so the order must follow the chord layer's numbering. The
    // last two entries share a kind; quality 12 is told apart by the flat seventh added further
    // down.
    static const char* const kQualityKinds[] = {
        "major",         "dominant",         "major-seventh",   "major-sixth",        "minor",
        "minor-seventh", "major-minor",      "diminished",      "diminished-seventh", "half-diminished",
        "augmented",     "suspended-fourth", "suspended-fourth"};
    const char* kind = s.quality >= 0 && s.quality <= 12 ? kQualityKinds[s.quality] : "other";
    if (s.quality == 0 && s.fifth == 1) kind = "power";
    // The natural extensions the seventh chords name themselves; the ones
    // below the highest are implied by it.
    int top = 0;
    // Only the dominant, major and minor sevenths have kinds that name a ninth, 11th or 13th; for
    // other qualities top stays 0 and extensions become degrees.
    if (s.quality == 1 || s.quality == 2 || s.quality == 5) {
        top = s.thirteenth == 1 ? 13 : s.eleventh == 1 ? 11 : s.ninth == 1 ? 9 : 0;
        static const char* const kExtended[3][3] = {{"dominant-ninth", "dominant-11th", "dominant-13th"},
                                                    {"major-ninth", "major-11th", "major-13th"},
                                                    {"minor-ninth", "minor-11th", "minor-13th"}};
        const int row = s.quality == 1 ? 0 : s.quality == 2 ? 1 : 2;
        // Maps 9, 11 and 13 to columns 0, 1 and 2. Quality 5 with a natural 11th takes row 2,
        // column 1: "minor-11th".
        if (top) kind = kExtended[row][(top - 9) / 2];
    }
    // The diminished, half-diminished and augmented kinds already contain their altered fifth, so
    // a degree for it would state it twice.
    bool fifthImplied = s.quality == 7 || s.quality == 8 || s.quality == 9 || s.quality == 10;
    // With a natural extension the extended kind wins instead, and the raised fifth is written as
    // a degree: "dominant-ninth" plus 5 altered by +1.
    if (s.quality == 1 && s.fifth == 3 && !top) {
        kind = "augmented-seventh";
        fifthImplied = true;
    }
    if (!fifthImplied && (s.fifth == 2 || s.fifth == 3)) degrees.push_back({5, s.fifth == 2 ? -1 : 1, "alter"});
    if (s.quality == 12) degrees.push_back({7, -1, "add"});
    const int extensions[3][2] = {{9, s.ninth}, {11, s.eleventh}, {13, s.thirteenth}};
    for (const auto& [value, field] : extensions) {
        if (field == 0) continue;
        // An extension at or below the highest natural one is part of the kind, so it can only be
        // altered. A dominant with flat ninth and natural 13th gives "dominant-13th" and alters 9
        // by -1; without the 13th it gives "dominant" and adds 9 with -1.
        const bool implied = value <= top;
        if (field == 1) {
            if (!implied) degrees.push_back({value, 0, "add"});
            continue;
        }
        degrees.push_back({value, field == 2 ? -1 : 1, implied ? "alter" : "add"});
    }
    return kind;
}

// The element belongs to the document but is not linked into the tree; the caller places it. The
// split comes first, so unusable text creates no element.
XMLElement* BuildMusicXmlHarmony(tinyxml2::XMLDocument& document, const std::string& text) {
    SChordSymbolParts parts;
    if (!SplitChordSymbol(text, parts)) return nullptr;
    XMLElement* harmony = document.NewElement("harmony");
    AddStepAndAlter(GetOrAddXmlChild(harmony, "root", true), "root-step", "root-alter", parts.root, parts.rootAlter);
    std::vector<SMusicXmlDegree> degrees;
    // This call also fills the degrees written at the end. MusicXML fixes the order of the
    // children: root, kind, bass, then degrees.
    XMLElement* kind = AddXmlTextChild(harmony, "kind", MusicXmlKindOfSuffix(parts.suffix, degrees));
    // The program's own text rides along, one space standing for none.
    kind->SetAttribute("text", parts.suffix.empty() ? " " : TextToXmlUtf8(parts.suffix).c_str());
    kind->SetAttribute("use-symbols", "no");
    if (parts.bass != ' ')
        AddStepAndAlter(GetOrAddXmlChild(harmony, "bass", true), "bass-step", "bass-alter", parts.bass,
                        parts.bassAlter);
    for (const SMusicXmlDegree& d : degrees) {
        XMLElement* degree = GetOrAddXmlChild(harmony, "degree", true);
        AddXmlIntChild(degree, "degree-value", d.value);
        AddXmlIntChild(degree, "degree-alter", d.alter);
        AddXmlTextChild(degree, "degree-type", d.type);
    }
    return harmony;
}

std::string ChordSymbolOfMusicXmlHarmony(const XMLElement& harmony) {
    // Serves root and bass alike. A missing parent or an unusable letter gives an empty string,
    // which means no root or no bass to the code below.
    const auto stepAndAlter = [](const XMLElement* parent, const char* stepName, const char* alterName) {
        const XMLElement* step = parent ? parent->FirstChildElement(stepName) : nullptr;
        const char* letter = step ? step->GetText() : nullptr;
        if (!letter || !IsNoteLetter(letter[0])) return std::string();
        const XMLElement* alter = parent->FirstChildElement(alterName);
        // Fractions round to the nearest semitone, halves away from zero: -1.5 becomes -2. The
        // range test comes before the cast, since converting a huge double to an integer is
        // undefined.
        const double value = alter ? alter->DoubleText(0.0) : 0.0;
        return std::string(1, UpperLetter(letter[0])) +
               AccidentalOfAlter(
                   value >= -2.5 && value <= 2.5 ? static_cast<long long>(value < 0 ? value - 0.5 : value + 0.5) : 0);
    };
    std::string text = stepAndAlter(harmony.FirstChildElement("root"), "root-step", "root-alter");
    if (text.empty()) return text;
    if (const XMLElement* kind = harmony.FirstChildElement("kind")) {
        // The text attribute wins over the kind whenever it is present, even blank: the single
        // space written for an empty suffix trims to nothing and leaves the bare root.
        if (const char* own = kind->Attribute("text")) {
            std::string_view suffix(own);
            while (!suffix.empty() && suffix.front() == ' ') suffix.remove_prefix(1);
            while (!suffix.empty() && suffix.back() == ' ') suffix.remove_suffix(1);
            text += suffix;
        } else if (const char* value = kind->GetText()) {
            static const struct {
                const char* kind;
                const char* suffix;
            } kSuffixes[] = {{"minor", "m"},
                             {"augmented", "aug"},
                             {"diminished", "dim"},
                             {"dominant", "7"},
                             {"major-seventh", "maj7"},
                             {"minor-seventh", "m7"},
                             {"diminished-seventh", "dim7"},
                             {"augmented-seventh", "7#5"},
                             {"half-diminished", "m7b5"},
                             {"major-minor", "mMaj7"},
                             {"major-sixth", "6"},
                             {"minor-sixth", "m6"},
                             {"dominant-ninth", "9"},
                             {"major-ninth", "maj9"},
                             {"minor-ninth", "m9"},
                             {"dominant-11th", "11"},
                             {"major-11th", "maj11"},
                             {"minor-11th", "m11"},
                             {"dominant-13th", "13"},
                             {"major-13th", "maj13"},
                             {"minor-13th", "m13"},
                             {"suspended-second", "sus2"},
                             {"suspended-fourth", "sus4"},
                             {"power", "5"}};
            // A kind not in the table adds nothing, so "major" leaves just the root.
            for (const auto& row : kSuffixes)
                if (std::strcmp(row.kind, value) == 0) text += row.suffix;
        }
    }
    const std::string bass = stepAndAlter(harmony.FirstChildElement("bass"), "bass-step", "bass-alter");
    if (!bass.empty()) text += "/" + bass;
    return text;
}

// The names come from the conductor's measure, but they are placed against the notes of the first
// visible staff's track. If any link in that chain is missing, the measure gets no chord symbols.
void ExportMusicXmlChordSymbols(CMusicXmlExporter& exporter, CVerticalMeasure& measure) {
    CSong* song = exporter.GetSong();
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    const LONG index = measure.GetMeasureIndex();
    CTrackMeasure* names = conductor && index >= 0 && index < conductor->GetMeasureCount()
                               ? conductor->GetMeasure(int(index), nullptr, CreateMissing::No)
                               : nullptr;
    CStaff* staff = names ? exporter.FirstVisibleStaffAt(index) : nullptr;
    CTrack* track = staff ? staff->GetTrack() : nullptr;
    if (!track) return;
    for (CTrackMeasureSlice* slice = names->GetFirstSlice(); slice; slice = slice->GetNext())
        for (CTrackMeasureSliceEngrave* object : slice->GetAttachedObjects()) {
            auto* name = dynamic_cast<CEngraveChordName*>(object);
            if (!name || name->IsHiddenCell()) continue;
            const CLocation at(index, slice->GetValue());
            CLocation found;
            // The note found may stand elsewhere than the name; found receives its location, and
            // the difference becomes a horizontal offset below.
            XMLElement* note = exporter.FindChordNodeFrom(track, at, found, &exporter.GetScore());
            if (!note) continue;
            XMLElement* harmony = BuildMusicXmlHarmony(exporter.GetDocument(), name->GetTextValue());
            if (!harmony) continue;
            if (found != at) SetXmlAttributeInt(harmony, "relative-x", exporter.GetTenthsBetween(found, at));
            // Right before the note it stands on.
            tinyxml2::XMLNode* before = note->PreviousSibling();
            // tinyxml2 inserts after a node or as first child, not before one, hence the detour
            // over the previous sibling. Two names landing on the same note keep their order, as
            // the second goes in between the first and the note.
            if (before)
                note->Parent()->InsertAfterChild(before, harmony);
            else
                note->Parent()->InsertFirstChild(harmony);
        }
}

}  // namespace KE
