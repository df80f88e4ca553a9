/*
 * Turns a parsed chord name into spelled notes or MIDI notes, and respells a chord to match a
 * written note. A pitch-name code runs from 0 to 35, three spellings to a semitone, and a key adds
 * 36 per octave. The quality gives the basic members, then the fifth, the tensions and the bass
 * alter or extend them in that order, all appending to the caller's vector. Intervals are counted
 * in letters as well as semitones, so each member keeps its proper spelling.
 */
#include "scrivel/chords/ChordVoicing.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/foundation/PitchName.h"

namespace KE {

namespace {
// Pitch-name codes of the chord members, spelled above a root of C.
enum : int { kC = 0, kEb = 9, kE = 12, kF = 15, kFs = 18, kGb = 20, kG = 21, kGs = 25, kA = 27, kBb = 30, kB = 33 };
// Lies outside the codes 0..35, so it pads three-note qualities without being taken for a pitch.
constexpr int kNoMember = 38;

// The members of each quality, in the order of the quality codes.
constexpr int kMembers[][4] = {
    {kC, kE, kG, kNoMember},  {kC, kE, kG, kBb},   {kC, kE, kG, kB},         {kC, kE, kG, kA},
    {kC, kEb, kG, kNoMember}, {kC, kEb, kG, kBb},  {kC, kEb, kG, kB},        {kC, kEb, kGb, kNoMember},
    {kC, kEb, kFs, kA},       {kC, kEb, kGb, kBb}, {kC, kE, kGs, kNoMember}, {kC, kF, kG, kNoMember},
    {kC, kF, kG, kBb},
};

int LetterOf(int code) {
    if (code < 0 || code >= 36) return -1;
    const char c = GetPitchName(code)[0];
    return c >= 'C' && c <= 'G' ? c - 'C' : c == 'A' ? 5 : c == 'B' ? 6 : -1;
}

// Dividing by 3 drops the spelling: key 201 is code 21 in octave 5, which gives 7 + 60 = 67.
int MidiOf(int key) { return (key % 36) / 3 + 12 * (key / 36); }

class CVoicingBuilder {
public:
    CVoicingBuilder(std::vector<WORD>& keys, int root) : m_keys(keys), m_root(root), m_rootClass(root / 3) {}

    // A pitch class below the root's moves up an octave, so members stack above the root. Over A
    // (27) in octave 5, MIDI 69, the C (0) becomes 0 + 180 + 36 = 216, MIDI 72.
    int Key(int code, int octave) const { return code + 36 * octave + (code / 3 < m_rootClass ? 36 : 0); }
    // The code letters and semitones above the root.
    int Above(int letters, int semitones) const {
        const int letter = (LetterOf(m_root) + letters) % 7;
        return FindPitchNameIndex(letter, (m_rootClass + semitones) % 12);
    }
    void Append(int key) { m_keys.push_back(WORD(key)); }
    // Skips a note that sounds already, whatever its spelling.
    void AppendIfAbsent(int key) {
        for (WORD k : m_keys)
            if (MidiOf(k) == MidiOf(key)) return;
        Append(key);
    }
    // Matches the exact spelled key, not just the sound. The -1 that keyAbove gives for a missing
    // spelling matches no key built here.
    void RemoveFirst(int key) {
        auto it = std::find(m_keys.begin(), m_keys.end(), WORD(key));
        if (it != m_keys.end()) m_keys.erase(it);
    }
    void AppendAbove(int letters, int semitones, int octave) {
        const int code = Above(letters, semitones);
        if (code < 36) AppendIfAbsent(Key(code, octave));
    }

private:
    std::vector<WORD>& m_keys;
    int m_root;
    int m_rootClass;
};
}  // namespace

int CChordVoicing::MidiNoteOfKey(WORD key) { return MidiOf(key); }

int CChordVoicing::LetterOfPitchNameCode(int code) { return LetterOf(code); }

// Adds letters and semitones separately. Root A (27) with member E flat (9) gives letter (5 + 2) %
// 7 = 0 and class (9 + 3) % 12 = 0, which is C.
int CChordVoicing::AddSpelledInterval(int root, int member) {
    if (root < 0 || root >= 36 || member < 0 || member >= 36) return kNoPitchNameIndex;
    return FindPitchNameIndex((LetterOf(root) + LetterOf(member)) % 7, (root / 3 + member / 3) % 12);
}

void CChordVoicing::BuildSpelledChordNotes(const CChordNameFormat& chord, std::vector<WORD>& keys, bool removeBassClass,
                                           bool dropBassOctave) {
    if (chord.m_nRoot < 0 || chord.m_nRoot >= 36) return;
    // Marks where this chord's notes begin, so the bass step below leaves keys already in the
    // vector alone.
    const size_t first = keys.size();
    CVoicingBuilder b(keys, chord.m_nRoot);
    if (chord.m_nQuality >= 0 && chord.m_nQuality < int(std::size(kMembers)))
        for (int member : kMembers[chord.m_nQuality]) {
            if (member == kNoMember) continue;
            const int code = AddSpelledInterval(chord.m_nRoot, member);
            if (code < 36) b.AppendIfAbsent(b.Key(code, 5));
        }

    auto keyAbove = [&](int letters, int semitones) {
        const int code = b.Above(letters, semitones);
        return code < 36 ? b.Key(code, 5) : -1;
    };
    switch (chord.m_nFifth) {
    case 0:
        b.AppendAbove(4, 7, 5);
        break;
    case 1:
        // The fifth alone: no third of either kind.
        b.RemoveFirst(keyAbove(2, 4));
        b.RemoveFirst(keyAbove(2, 3));
        break;
    case 2:
    case 3: {
        const bool flat = chord.m_nFifth == 2;
        // The natural fifth goes first, so the altered one replaces it instead of sounding beside
        // it.
        b.RemoveFirst(keyAbove(4, 7));
        int code = b.Above(4, flat ? 6 : 8);
        if (code < 36) {
            RespellPitchName(code, !flat);
            b.AppendIfAbsent(b.Key(code, 5));
        }
        break;
    }
    default:
        break;
    }
    // Ninth, eleventh and thirteenth: natural, flat, sharp.
    static constexpr int kShift[] = {0, 0, -1, 1};
    // Tensions start from octave 6, above the basic members: a flat ninth over C is 2 - 1 = 1
    // semitone, MIDI 73. Values outside 1..3 add nothing.
    if (chord.m_nNinth >= 1 && chord.m_nNinth <= 3) b.AppendAbove(1, 2 + kShift[chord.m_nNinth], 6);
    if (chord.m_nEleventh >= 1 && chord.m_nEleventh <= 3) b.AppendAbove(3, 5 + kShift[chord.m_nEleventh], 6);
    if (chord.m_nThirteenth >= 1 && chord.m_nThirteenth <= 3) b.AppendAbove(5, 9 + kShift[chord.m_nThirteenth], 6);

    if (chord.m_nBass < 0 || chord.m_nBass >= 36) return;
    const int bassClass = chord.m_nBass / 3;
    // Must run before the bass is appended, or it would remove the bass too. For C over G it drops
    // the G at 67.
    if (removeBassClass)
        keys.erase(std::remove_if(keys.begin() + std::ptrdiff_t(first), keys.end(),
                                  [&](WORD k) { return MidiOf(k) % 12 == bassClass; }),
                   keys.end());
    int lowest = 128;
    for (size_t i = first; i < keys.size(); ++i) lowest = std::min(lowest, MidiOf(keys[i]));
    const int octave = dropBassOctave && bassClass + 36 >= lowest ? 2 : 3;
    // In octave 3 a G bass under C is key 21 + 108 = 129, MIDI 43.
    b.AppendIfAbsent(b.Key(chord.m_nBass, octave));
}

void CChordVoicing::BuildChordMidiNotes(const CChordNameFormat& chord, std::vector<int>& notes, bool removeBassClass,
                                        bool dropBassOctave) {
    std::vector<WORD> keys;
    BuildSpelledChordNotes(chord, keys, removeBassClass, dropBassOctave);
    for (WORD k : keys) notes.push_back(MidiOf(k));
}

bool CChordVoicing::AdoptSpellingFromNote(CChordNameFormat& chord, char letter, LONG accidental) {
    std::string name(1, letter);
    if (accidental == 1) name += '#';
    if (accidental == 4) name += 'b';
    // Only a spelling of exactly that text counts ("B" must not find "B#").
    int code = kNoPitchNameIndex;
    for (int i = 0; i < 36; ++i)
        if (name == GetPitchName(i)) {
            code = i;
            break;
        }
    if (code == kNoPitchNameIndex) return false;
    bool changed = false;
    // Root and bass are respelled only where they share the note's pitch class, so the chord
    // sounds the same: D flat turns a C sharp root into D flat.
    for (int* field : {&chord.m_nRoot, &chord.m_nBass})
        if (*field >= 0 && *field < 36 && *field / 3 == code / 3 && *field != code) {
            *field = code;
            changed = true;
        }
    return changed;
}

}  // namespace KE
