#pragma once
// CRecognizedChord: a chord found by chord recognition (a family and type of
// ChordTypeTable on a root pitch class) with the score it was chosen by, and
// its conversions from and to chord-name text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scrivel/chords/ChordTypeTable.h"

namespace KE {

class ActiveChordTypeList;

class CRecognizedChord {
public:
    // Reads a root and a suffix of ChordTypeTable (a bare root is a major
    // triad). False, with the message and this chord unchanged, when either
    // cannot be read. Case is ignored except that "m" and "M" differ, so
    // that "M7" never reads as the minor seventh "m7".
    bool ParseName(std::string_view name, std::string& message);
    // The writing root name followed by the suffix of the first active entry
    // of this family and type ("???" when none); "--" for no chord.
    std::string FormatName(const ActiveChordTypeList& active) const;

    // This chord's tone mask rotated up by -11..11 semitones within 12 bits.
    uint16_t RotateToneMask(int semitones) const { return RotateMask(m_wToneMask, semitones); }
    static uint16_t RotateMask(uint16_t mask, int semitones);

    bool IsNoChord() const { return m_nFamily == kChordFamilyNone; }
    // Same family, type and root.
    bool IsSameChord(const CRecognizedChord& other) const {
        return m_nFamily == other.m_nFamily && m_nType == other.m_nType && m_nRoot == other.m_nRoot;
    }

    int m_nFamily = kChordFamilyNone;
    int m_nType = 0;
    int m_nRoot = 0;
    // Pitch-class weights of the segment the chord was chosen for.
    std::array<float, 12> m_weights{};
    // Intervals above the root that were found.
    uint16_t m_wToneMask = 0;
    float m_fScore = 0.0f;
    // The member sum before any factor.
    float m_fRawScore = 0.0f;
    float m_fMissingFifthFactor = 1.0f;
    // -1 when no member was missing.
    int m_nMissingPitchClass = -1;
};

// Stands for the absence of a chord.
inline const CRecognizedChord kNoRecognizedChord{};

// The pitch class of a root name (C, C#, Db, ... B; no B#, Cb, E#, Fb or
// double accidentals); -1 when it is none of them.
int RootPitchClassFromName(std::string_view root);
// "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B".
const char* RootNameForWriting(int pitchClass);

}  // namespace KE
