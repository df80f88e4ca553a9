#pragma once
// CChordDisplayForm: a chord symbol's text as the display style reads it:
// root and a bass written right after it, one of four triad types and one of
// ten kinds. It is its own small grammar, apart from CChordNameFormat, and
// only texts it reads one way only are re-spelled in the song's style.
#include <string>
#include <string_view>

#include "scrivel/chords/ChordNameDisplayOptions.h"

namespace KE {

enum class EChordDisplayType { Major, Minor, Diminished, Augmented };

enum class EChordDisplayKind {
    None,
    Seventh,
    DiminishedSeventh,
    Sixth,
    MajorSeventh,
    Ninth,
    SeventhNinth,
    MajorSeventhNinth,
    SuspendedFourth,
    SeventhSuspendedFourth,
};

class CChordDisplayForm {
public:
    // False when the text does not start with a letter a..g or A..G, or a
    // bass after "/" is not such a letter; else the root, the bass and, in
    // `rest`, what follows them.
    bool SplitRootAndBass(std::string_view text, std::string& rest);
    // False unless the whole rest is read (and read one way only).
    bool ParseRest(std::string_view rest);
    // Both steps.
    bool Parse(std::string_view text);
    // The text in the options' style.
    std::string Format(const CChordNameDisplayOptions& options) const;
    // A chord text as a song in that style shows it; a text the style does
    // not read stays as it is.
    static std::string Displayed(const std::string& text, const CChordNameDisplayOptions& options);
    // Root, root accidental, then "/" and the bass when there is one, then the suffix.
    std::string Join(const std::string& suffix) const;

    char m_cRootLetter = 'C';
    // '#', 'b' or 0.
    char m_cRootAccidental = 0;
    int m_nRootPitchClass = 0;
    // 0 for none.
    char m_cBassLetter = 0;
    char m_cBassAccidental = 0;
    EChordDisplayType m_type = EChordDisplayType::Major;
    EChordDisplayKind m_kind = EChordDisplayKind::None;
};

}  // namespace KE
