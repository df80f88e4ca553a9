#include "scrivel/musicxml/MusicXmlHarmony.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include <tinyxml2.h>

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

// What a suffix means: quality (0 major, 1 dominant seventh, 2 major
// seventh, 3 sixth, 4 minor, 5 minor seventh, 6 minor-major seventh,
// 7 diminished, 8 diminished seventh, 9 half-diminished, 10 augmented,
// 11 suspended fourth, 12 seventh with suspended fourth); fifth (1 stated
// alone, 2 flat, 3 sharp); ninth, eleventh and thirteenth (1 natural, 2 flat,
// 3 sharp); 0 is absent everywhere.
struct SChordStructure {
    int quality = 0;
    int fifth = 0;
    int ninth = 0;
    int eleventh = 0;
    int thirteenth = 0;
};

struct SChordSuffix {
    const char* spellings[4];
    int quality, fifth, ninth, eleventh, thirteenth;
    SChordStructure Structure() const { return {quality, fifth, ninth, eleventh, thirteenth}; }
};

// Whole suffixes, searched in order (the first hit counts).
const SChordSuffix kWholeSuffixes[] = {
    {{""}, 0, 0, 0, 0, 0},
    {{"(b9)"}, 0, 0, 2, 0, 0},
    {{"(#9)"}, 0, 0, 3, 0, 0},
    {{"(b11)"}, 0, 0, 0, 2, 0},
    {{"(#11)"}, 0, 0, 0, 3, 0},
    {{"(b13)"}, 0, 0, 0, 0, 2},
    {{"(#13)"}, 0, 0, 0, 0, 3},
    {{"6"}, 3, 0, 0, 0, 0},
    {{"maj7", "ma7"}, 2, 0, 0, 0, 0},
    {{"mMa79", "mMaj79"}, 6, 0, 1, 0, 0},
    {{"mMaj7", "mMa7"}, 6, 0, 0, 0, 0},
    {{"maj9", "ma9"}, 2, 0, 1, 0, 0},
    {{"maj13", "ma13"}, 2, 0, 0, 0, 1},
    {{"69"}, 3, 0, 1, 0, 0},
    {{"maj7#5", "ma7#5"}, 2, 3, 0, 0, 0},
    {{"(b5)"}, 0, 2, 0, 0, 0},
    {{"aug", "+"}, 10, 3, 0, 0, 0},
    {{"maj9#11", "ma9#11"}, 2, 0, 1, 3, 0},
    {{"maj13#11", "ma13#11"}, 2, 0, 0, 3, 1},
    {{"5"}, 0, 1, 0, 0, 0},
    {{"m", "min", "-"}, 4, 0, 0, 0, 0},
    {{"m79", "min79", "-79"}, 5, 0, 1, 0, 0},
    {{"m7", "min7", "-7"}, 5, 0, 0, 0, 0},
    {{"m9", "min9", "-9"}, 5, 0, 1, 0, 0},
    {{"m11", "min11", "-11"}, 5, 0, 0, 1, 0},
    {{"m7b5", "0/"}, 9, 2, 0, 0, 0},
    {{"mMa7b5", "mMaj7b5"}, 6, 2, 0, 0, 0},
    {{"dim", "0"}, 7, 2, 0, 0, 0},
    {{"dim7", "0"}, 8, 2, 0, 0, 0},
    {{"7"}, 1, 0, 0, 0, 0},
    {{"7b13"}, 1, 0, 0, 0, 2},
    {{"7#13"}, 1, 0, 0, 0, 3},
    {{"7#11"}, 1, 0, 0, 3, 0},
    {{"7b11"}, 1, 0, 0, 2, 0},
    {{"13#11"}, 1, 0, 0, 3, 1},
    {{"9"}, 1, 0, 1, 0, 0},
    {{"9b13"}, 1, 0, 1, 0, 2},
    {{"9#11"}, 1, 0, 1, 3, 0},
    {{"13#11"}, 1, 0, 0, 3, 1},
    {{"7b9"}, 1, 0, 2, 0, 0},
    {{"13b9"}, 1, 0, 2, 0, 1},
    {{"7b9b13"}, 1, 0, 2, 0, 2},
    {{"7b9#11"}, 1, 0, 2, 3, 0},
    {{"13b9#11"}, 1, 0, 2, 3, 1},
    {{"7b9#11b13"}, 1, 0, 2, 3, 2},
    {{"7#9"}, 1, 0, 3, 0, 0},
    {{"13#9"}, 1, 0, 3, 0, 1},
    {{"7#9b13"}, 1, 0, 3, 0, 2},
    {{"9#11"}, 1, 0, 1, 3, 0},
    {{"13#9#11"}, 1, 0, 3, 3, 1},
    {{"7#9#11b13"}, 1, 0, 3, 3, 2},
    {{"13b5"}, 1, 2, 0, 0, 1},
    {{"7b5b13"}, 1, 2, 0, 0, 2},
    {{"9b5"}, 1, 2, 1, 0, 0},
    {{"9b5b13"}, 1, 2, 1, 0, 2},
    {{"7b5b9"}, 1, 2, 2, 0, 0},
    {{"13b5b9"}, 1, 2, 2, 0, 1},
    {{"7b5b9b13"}, 1, 2, 2, 0, 2},
    {{"7b5#9"}, 1, 2, 3, 0, 0},
    {{"7#5b9"}, 1, 3, 2, 0, 0},
    {{"13#5b9"}, 1, 3, 2, 0, 1},
    {{"7#5b9#11"}, 1, 3, 2, 3, 0},
    {{"13#5b9#11"}, 1, 3, 2, 3, 1},
    {{"7#5#9"}, 1, 3, 3, 0, 0},
    {{"13#5#9#11"}, 1, 3, 3, 3, 1},
    {{"7#5#9#11"}, 1, 3, 3, 3, 0},
    {{"13#5#9#11"}, 1, 3, 3, 3, 1},
    {{"sus4"}, 11, 0, 0, 0, 0},
    {{"sus47"}, 12, 0, 0, 0, 0},
    {{"sus479"}, 12, 0, 1, 0, 0},
    {{"7sus"}, 12, 0, 0, 0, 0},
    {{"9sus"}, 12, 0, 1, 0, 0},
    {{"13sus"}, 12, 0, 0, 0, 1},
    {{"7susb13"}, 12, 0, 0, 0, 2},
    {{"7sus#11"}, 12, 0, 0, 3, 0},
    {{"13sus#11"}, 12, 0, 0, 3, 1},
    {{"7sus#11b13"}, 12, 0, 0, 3, 2},
    {{"9susb13"}, 12, 0, 1, 0, 2},
    {{"9sus#11"}, 12, 0, 1, 3, 0},
    {{"13sus#11"}, 12, 0, 0, 3, 1},
    {{"9sus#11b13"}, 12, 0, 1, 3, 2},
    {{"7susb9"}, 12, 0, 2, 0, 0},
    {{"13susb9"}, 12, 0, 2, 0, 1},
    {{"7susb9b13"}, 12, 0, 2, 0, 2},
    {{"7susb9#11"}, 12, 0, 2, 3, 0},
    {{"13susb9#11"}, 12, 0, 2, 3, 1},
    {{"7sus#9#11b13"}, 12, 0, 3, 3, 2},
    {{"7susb5"}, 12, 2, 0, 0, 0},
    {{"13susb5"}, 12, 2, 0, 0, 1},
    {{"7susb5b13"}, 12, 2, 0, 0, 2},
    {{"9susb5"}, 12, 2, 1, 0, 0},
    {{"9susb5b13"}, 12, 2, 1, 0, 2},
    {{"7susb5b9"}, 12, 2, 2, 0, 0},
    {{"13susb5b9"}, 12, 2, 2, 0, 1},
    {{"7susb5b9b13"}, 12, 2, 2, 0, 2},
    {{"7susb5#9"}, 12, 2, 3, 0, 0},
    {{"13susb5#9"}, 12, 2, 3, 0, 1},
    {{"7susb5#9b13"}, 12, 2, 3, 0, 2},
    {{"7sus#5"}, 12, 3, 0, 0, 0},
    {{"13sus#5"}, 12, 3, 0, 0, 1},
    {{"7sus#5#11"}, 12, 3, 0, 3, 0},
    {{"13sus#5#11"}, 12, 3, 0, 3, 1},
    {{"9sus#5"}, 12, 3, 1, 0, 0},
    {{"9sus#5#11"}, 12, 3, 1, 3, 0},
    {{"7sus#5b9"}, 12, 3, 2, 0, 0},
    {{"13sus#5b9"}, 12, 3, 2, 0, 1},
    {{"7sus#5b9#11"}, 12, 3, 2, 3, 0},
    {{"13sus#5b9#11"}, 12, 3, 2, 3, 1},
    {{"7sus#5#9"}, 12, 3, 3, 0, 0},
    {{"13sus#5#9#11"}, 12, 3, 3, 3, 1},
    {{"7sus#5#9#11"}, 12, 3, 3, 3, 0},
    {{"13sus#5#9#11"}, 12, 3, 3, 3, 1},
};

// Pieces of a suffix, searched in order at each place of it.
const SChordSuffix kSuffixPieces[] = {
    {{"mMaj7", "mMa7"}, 6, 0, 0, 0, 0},
    {{"maj7", "ma7"}, 2, 0, 0, 0, 0},
    {{"maj9", "ma9"}, 2, 0, 1, 0, 0},
    {{"maj11", "ma11"}, 2, 0, 0, 1, 0},
    {{"Maj13", "maj13", "ma13", "Ma13"}, 2, 0, 0, 0, 1},
    {{"m7b5"}, 9, 2, 0, 0, 0},
    {{"m", "min", "-"}, 4, 0, 0, 0, 0},
    {{"dim7", "0"}, 8, 2, 0, 0, 0},
    {{"dim", "0"}, 7, 2, 0, 0, 0},
    {{"(b5)"}, 0, 2, 0, 0, 0},
    {{"(#5)"}, 0, 3, 0, 0, 0},
    {{"5"}, 0, 1, 0, 0, 0},
    {{"aug", "+"}, 10, 3, 0, 0, 0},
    {{"7"}, 1, 0, 0, 0, 0},
    {{"6"}, 3, 0, 0, 0, 0},
    {{"(#9)"}, 1, 0, 3, 0, 0},
    {{"(b9)"}, 1, 0, 2, 0, 0},
    {{"9"}, 1, 0, 1, 0, 0},
    {{"(b11)"}, 1, 0, 0, 2, 0},
    {{"(#11)"}, 1, 0, 0, 3, 0},
    {{"11"}, 1, 0, 0, 1, 0},
    {{"(b13)"}, 1, 0, 0, 0, 2},
    {{"(#13)"}, 1, 0, 0, 0, 3},
    {{"13"}, 1, 0, 0, 0, 1},
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The structure of a suffix: a whole suffix, else its pieces one after the
// other (a later piece's stated fields replace the earlier ones); false when
// nothing of it is known.
bool ReadSuffix(const std::string& suffix, SChordStructure& out) {
    for (const SChordSuffix& entry : kWholeSuffixes)
        for (const char* spelling : entry.spellings)
            if (spelling && suffix == spelling) {
                out = entry.Structure();
                return true;
            }
    out = SChordStructure();
    bool known = false;
    for (size_t p = 0; p < suffix.size();) {
        const SChordSuffix* taken = nullptr;
        for (const SChordSuffix& entry : kSuffixPieces) {
            for (const char* spelling : entry.spellings)
                if (spelling && EqualIgnoringCase(std::string_view(suffix).substr(p, std::strlen(spelling)), spelling))
                    taken = &entry;
            if (taken) break;
        }
        if (!taken) {
            ++p;
            continue;
        }
        known = true;
        const SChordStructure s = taken->Structure();
        if (s.quality) out.quality = s.quality;
        if (s.fifth) out.fifth = s.fifth;
        if (s.ninth) out.ninth = s.ninth;
        if (s.eleventh) out.eleventh = s.eleventh;
        if (s.thirteenth) out.thirteenth = s.thirteenth;
        p += std::strlen(taken->spellings[0]);
    }
    return known;
}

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

char UpperLetter(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

void AddStepAndAlter(XMLElement* parent, const char* stepName, const char* alterName, char letter, int alter) {
    AddXmlTextChild(parent, stepName, std::string(1, letter));
    if (alter) AddXmlIntChild(parent, alterName, alter);
}

}  // namespace

bool SplitChordSymbol(const std::string& text, SChordSymbolParts& parts) {
    if (text.empty() || !IsNoteLetter(text[0])) return false;
    SChordSymbolParts out;
    out.root = UpperLetter(text[0]);
    size_t at = 1;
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

const char* MusicXmlKindOfSuffix(const std::string& suffix, std::vector<SMusicXmlDegree>& degrees) {
    degrees.clear();
    SChordStructure s;
    if (!ReadSuffix(suffix, s)) return suffix.empty() ? "major" : "other";
    static const char* const kQualityKinds[] = {
        "major",         "dominant",         "major-seventh",   "major-sixth",        "minor",
        "minor-seventh", "major-minor",      "diminished",      "diminished-seventh", "half-diminished",
        "augmented",     "suspended-fourth", "suspended-fourth"};
    const char* kind = s.quality >= 0 && s.quality <= 12 ? kQualityKinds[s.quality] : "other";
    if (s.quality == 0 && s.fifth == 1) kind = "power";
    // The natural extensions the seventh chords name themselves; the ones
    // below the highest are implied by it.
    int top = 0;
    if (s.quality == 1 || s.quality == 2 || s.quality == 5) {
        top = s.thirteenth == 1 ? 13 : s.eleventh == 1 ? 11 : s.ninth == 1 ? 9 : 0;
        static const char* const kExtended[3][3] = {{"dominant-ninth", "dominant-11th", "dominant-13th"},
                                                    {"major-ninth", "major-11th", "major-13th"},
                                                    {"minor-ninth", "minor-11th", "minor-13th"}};
        const int row = s.quality == 1 ? 0 : s.quality == 2 ? 1 : 2;
        if (top) kind = kExtended[row][(top - 9) / 2];
    }
    bool fifthImplied = s.quality == 7 || s.quality == 8 || s.quality == 9 || s.quality == 10;
    if (s.quality == 1 && s.fifth == 3 && !top) {
        kind = "augmented-seventh";
        fifthImplied = true;
    }
    if (!fifthImplied && (s.fifth == 2 || s.fifth == 3)) degrees.push_back({5, s.fifth == 2 ? -1 : 1, "alter"});
    if (s.quality == 12) degrees.push_back({7, -1, "add"});
    const int extensions[3][2] = {{9, s.ninth}, {11, s.eleventh}, {13, s.thirteenth}};
    for (const auto& [value, field] : extensions) {
        if (field == 0) continue;
        const bool implied = value <= top;
        if (field == 1) {
            if (!implied) degrees.push_back({value, 0, "add"});
            continue;
        }
        degrees.push_back({value, field == 2 ? -1 : 1, implied ? "alter" : "add"});
    }
    return kind;
}

XMLElement* BuildMusicXmlHarmony(tinyxml2::XMLDocument& document, const std::string& text) {
    SChordSymbolParts parts;
    if (!SplitChordSymbol(text, parts)) return nullptr;
    XMLElement* harmony = document.NewElement("harmony");
    AddStepAndAlter(GetOrAddXmlChild(harmony, "root", true), "root-step", "root-alter", parts.root, parts.rootAlter);
    std::vector<SMusicXmlDegree> degrees;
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
    const auto stepAndAlter = [](const XMLElement* parent, const char* stepName, const char* alterName) {
        const XMLElement* step = parent ? parent->FirstChildElement(stepName) : nullptr;
        const char* letter = step ? step->GetText() : nullptr;
        if (!letter || !IsNoteLetter(letter[0])) return std::string();
        const XMLElement* alter = parent->FirstChildElement(alterName);
        const double value = alter ? alter->DoubleText(0.0) : 0.0;
        return std::string(1, UpperLetter(letter[0])) +
               AccidentalOfAlter(
                   value >= -2.5 && value <= 2.5 ? static_cast<long long>(value < 0 ? value - 0.5 : value + 0.5) : 0);
    };
    std::string text = stepAndAlter(harmony.FirstChildElement("root"), "root-step", "root-alter");
    if (text.empty()) return text;
    if (const XMLElement* kind = harmony.FirstChildElement("kind")) {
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
            for (const auto& row : kSuffixes)
                if (std::strcmp(row.kind, value) == 0) text += row.suffix;
        }
    }
    const std::string bass = stepAndAlter(harmony.FirstChildElement("bass"), "bass-step", "bass-alter");
    if (!bass.empty()) text += "/" + bass;
    return text;
}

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
            XMLElement* note = exporter.FindChordNodeFrom(track, at, found, &exporter.GetScore());
            if (!note) continue;
            XMLElement* harmony = BuildMusicXmlHarmony(exporter.GetDocument(), name->GetTextValue());
            if (!harmony) continue;
            if (found != at) SetXmlAttributeInt(harmony, "relative-x", exporter.GetTenthsBetween(found, at));
            // Right before the note it stands on.
            tinyxml2::XMLNode* before = note->PreviousSibling();
            if (before)
                note->Parent()->InsertAfterChild(before, harmony);
            else
                note->Parent()->InsertFirstChild(harmony);
        }
}

}  // namespace KE
