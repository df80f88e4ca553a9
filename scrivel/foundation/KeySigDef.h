#pragma once
// CKeySigDef: a key signature, a count of accidentals and their kind, with
// its names, transposition and the spelling of pitches under it.
#include <string>

#include "platform/core/Types.h"

namespace KE {

constexpr LONG kKeySharps = 1;
constexpr LONG kKeyFlats = 4;
constexpr LONG kKeyNoAccidentals = 16;

class CKeySigDef {
public:
    LONG m_count = 0;                 // 0..7
    LONG m_kind = kKeyNoAccidentals;  // kKeySharps, kKeyFlats or kKeyNoAccidentals

    CKeySigDef() = default;
    CKeySigDef(LONG count, LONG kind) : m_count(count), m_kind(kind) {}
    bool operator==(const CKeySigDef& o) const { return m_count == o.m_count && m_kind == o.m_kind; }
    bool operator!=(const CKeySigDef& o) const { return !(*this == o); }

    // "C" ... with the page-text escapes of the flat and sharp glyphs ("\079", "\076"),
    // then " Major" or " Minor".
    std::string GetTonicName(bool major) const;
    std::string GetPlainMajorName() const;
    LONG GetTonicPitchClass() const;
    LONG GetDegree(LONG pitch) const;
    // The next scale note up, or the previous one down.
    LONG StepPitch(LONG pitch, bool up) const;
    LONG GetTonicNear60() const;
    LONG GetTonicStaffPosition(LONG clef) const;
    LONG GetTonicLetterIndex() const;
    void Transpose(LONG semitones);

    // Chord-root spelling: letter and accidental code (3 natural, 1 sharp, 4 flat).
    void SpellPitchClass(LONG pitchClass, char& letter, LONG& accidental) const;
    // Pitch spelling under the key. `preference` 0 takes the key's kind.
    void SpellPitch(LONG pitch, bool preferPrimary, bool omitInKey, char& letter, LONG& accidental, bool& inKey,
                    LONG preference) const;

    bool IsEquivalentPair(const CKeySigDef& other) const;
    bool GetEnharmonicEquivalent(CKeySigDef& out) const;
};

// {count, kind, count, kind}: 6 flats = 6 sharps, 5 flats = 7 sharps, 7 flats = 5 sharps.
extern const LONG g_keyEnharmonicPairs[3][4];

}  // namespace KE
