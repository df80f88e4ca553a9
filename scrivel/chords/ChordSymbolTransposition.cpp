#include "scrivel/chords/ChordSymbolTransposition.h"

#include <cctype>
#include <cstring>

#include "scrivel/chords/ChordDisplayForm.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

int LetterPitchClass(char letter) {
    static const int kPitch[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    return upper >= 'A' && upper <= 'G' ? kPitch[upper - 'A'] : -1;
}

// Moves the letter and accidental at `at` (a letter, then '#' or 'b' or
// nothing) and writes the spelled result; returns the characters read.
size_t MoveRoot(const std::string& text, size_t at, int semitones, const CKeySigDef& key, std::string& out) {
    int pitch = LetterPitchClass(text[at]);
    size_t read = 1;
    if (at + 1 < text.size() && (text[at + 1] == '#' || text[at + 1] == 'b')) {
        pitch += text[at + 1] == '#' ? 1 : -1;
        read = 2;
    }
    pitch = ((pitch + semitones) % 12 + 12) % 12;
    char letter = 'C';
    LONG accidental = 3;
    key.SpellPitchClass(pitch, letter, accidental);
    if (std::islower(static_cast<unsigned char>(text[at])))
        letter = char(std::tolower(static_cast<unsigned char>(letter)));
    out += letter;
    if (accidental == 1) out += '#';
    if (accidental == 4) out += 'b';
    return read;
}

}  // namespace

bool CChordSymbolTransposition::ReadsAsChord(const std::string& text) {
    CChordNameFormat whole;
    CChordDisplayForm shown;
    if (whole.ParseWholeName(text) || shown.Parse(text)) return true;
    // The sixth-and-ninth chord's slash is no bass.
    const size_t sixNine = text.find("6/9");
    if (sixNine == std::string::npos) return false;
    const std::string joined = text.substr(0, sixNine) + "69" + text.substr(sixNine + 3);
    return whole.ParseWholeName(joined) || shown.Parse(joined);
}

bool CChordSymbolTransposition::TransposeText(const std::string& text, int semitones, const CKeySigDef& key,
                                              std::string& moved) {
    if (text.empty() || LetterPitchClass(text[0]) < 0) return false;
    // A text in a chord-name cell that is no chord ("Fine", "Coda",
    // "D.C. al Fine") is a word and keeps its letters.
    if (!ReadsAsChord(text)) return false;
    moved.clear();
    size_t at = MoveRoot(text, 0, semitones, key, moved);
    // The bass after a slash moves too; a slash before anything else (6/9) does not.
    while (at < text.size()) {
        if (text[at] == '/' && at + 1 < text.size() && LetterPitchClass(text[at + 1]) >= 0) {
            moved += '/';
            at += 1 + MoveRoot(text, at + 1, semitones, key, moved);
        } else {
            moved += text[at++];
        }
    }
    return true;
}

void CChordSymbolTransposition::TransposeMeasures(CConductor& conductor, CUndoManager* undo, int semitones, int first,
                                                  int last) {
    if (semitones % 12 == 0) return;
    const int count = conductor.GetMeasureCount();
    for (int m = std::max(first, 0); m <= last && m < count; ++m) {
        CConductorMeasure* measure = conductor.GetMeasureAt(m);
        if (!measure) continue;
        for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext())
            for (CTrackMeasureSliceEngrave* object : slice->GetAttachedObjects()) {
                if (!object->IsChordName()) continue;
                auto* name = static_cast<CEngraveChordName*>(object);
                std::string moved;
                if (TransposeText(name->GetTextValue(), semitones, measure->GetWrittenKey(), moved) &&
                    moved != name->GetTextValue())
                    name->SetText(undo, moved);
            }
    }
}

}  // namespace KE
