#pragma once
// CChordNameFormat: a chord name read from text (such as C#m7/G#): root and
// slash bass as pitch-name codes (0..35, 36 no note, 37 not a pitch name)
// and the chord's structure. Everything that has to understand a chord text
// goes through it; the suffix spellings are the tables of ChordSuffixTables.h.
#include <string>
#include <string_view>

namespace KE {

// Quality of a chord structure.
enum : int {
    kChordMajor = 0,
    kChordDominantSeventh = 1,
    kChordMajorSeventh = 2,
    kChordSixth = 3,
    kChordMinor = 4,
    kChordMinorSeventh = 5,
    kChordMinorMajorSeventh = 6,
    kChordDiminished = 7,
    kChordDiminishedSeventh = 8,
    kChordHalfDiminished = 9,
    kChordAugmented = 10,
    kChordSuspendedFourth = 11,
    kChordSeventhSuspendedFourth = 12,
};

// Pitch-name codes of a root or bass beyond the 36 spellings.
constexpr int kChordNoBass = 36;
constexpr int kChordNoPitchName = 37;

class CChordNameFormat {
public:
    constexpr CChordNameFormat() = default;

    // True when root, optional slash bass and the whole suffix are all known
    // (the suffix compared exactly); sets root, bass and structure, valid
    // stays 0.
    bool ParseWholeName(std::string_view text);
    // False only for an empty text: unknown roots read as C, an unreadable
    // bass is dropped and unknown suffix characters are skipped.
    bool Parse(std::string_view text);
    // Root, suffix, then "/" and the bass when there is one.
    std::string FormatName() const;

    int GetRootPitchClass() const;
    int GetBassPitchClass() const;
    // Root and bass one letter up (or down); true when either changed.
    bool RespellEnharmonic(bool up);
    // The text's root and slash part become this root and bass; its suffix stays.
    void ReplaceRootAndBass(std::string& text) const;

    // The structure of a suffix: a whole suffix, else its pieces scanned one
    // after the other. False when nothing in it is known (the structure is
    // then a major triad).
    static bool ReadSuffix(std::string_view suffix, CChordNameFormat& structure);

    void ClearStructure();
    void CopyStructure(const CChordNameFormat& other);
    bool StructureEquals(const CChordNameFormat& other) const;

    int m_bValid = 0;
    int m_nRoot = 0;
    int m_nBass = kChordNoBass;
    // The structure: quality (above); fifth 0 not stated, 1 stated alone
    // (no third), 2 flat, 3 sharp; ninth, eleventh, thirteenth 0 absent,
    // 1 natural, 2 flat, 3 sharp.
    int m_nQuality = kChordMajor;
    int m_nFifth = 0;
    int m_nNinth = 0;
    int m_nEleventh = 0;
    int m_nThirteenth = 0;
};

// The root spelling and the suffix of a chord text (the suffix ends at "/"
// or "\"); false, outputs untouched, when it starts with no letter C..B.
bool SplitChordText(std::string_view text, std::string& root, std::string& suffix);

}  // namespace KE
