/*
 * Reads chord texts into root, bass and structure codes and writes them back as names. Parse first
 * tries ParseWholeName, which needs an exact suffix, then falls back to a lenient reading in which
 * ReadSuffix scans the suffix piece by piece and ApplyPiece merges what it finds. FormatName goes
 * the other way, through the same suffix table first and by assembling the text from the fields
 * otherwise. The order of the table entries matters in both directions, as the first match is
 * taken.
 */
#include "scrivel/chords/ChordNameFormat.h"

#include <cctype>
#include <cstring>

#include "scrivel/chords/ChordSuffixTables.h"
#include "scrivel/foundation/PitchName.h"

namespace KE {

namespace {

// strchr also finds the terminating null, so a null character has to be refused first.
bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The text before the first "/" (not at the start), and the text after it.
bool SplitAtSlash(std::string_view text, std::string_view& chord, std::string_view& bass) {
    // With no split, bass is left untouched. A leading slash does not split, so a text that is not
    // empty gives a chord part that is not empty.
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash == 0) {
        chord = text;
        return false;
    }
    chord = text.substr(0, slash);
    bass = text.substr(slash + 1);
    return true;
}

bool IsExtension(const CChordNameFormat& piece) { return piece.m_nQuality == kChordDominantSeventh; }

// A piece's stated fields replace the chord's. An extension ("7", "9", "11",
// "13" and the altered ones) makes a minor triad a minor seventh chord and
// leaves a chord that already has its seventh as it is; a major seventh on a
// minor triad is the minor-major seventh.
void ApplyPiece(CChordNameFormat& chord, const CChordNameFormat& piece) {
    // Example: a minor triad (4) meeting a "7" piece (1) becomes a minor seventh (5), while a
    // major seventh (2) meeting it stays 2.
    int quality = piece.m_nQuality;
    if (IsExtension(piece)) {
        switch (chord.m_nQuality) {
        case kChordMinor:
        case kChordMinorSeventh:
            quality = kChordMinorSeventh;
            break;
        case kChordMajorSeventh:
        case kChordMinorMajorSeventh:
        case kChordDiminishedSeventh:
        case kChordHalfDiminished:
        case kChordSeventhSuspendedFourth:
            quality = chord.m_nQuality;
            break;
        default:
            break;
        }
    } else if (quality == kChordMajorSeventh &&
               (chord.m_nQuality == kChordMinor || chord.m_nQuality == kChordMinorSeventh)) {
        quality = kChordMinorMajorSeventh;
    }
    // Zero in a piece means not stated, so the chord keeps its value; otherwise the later piece
    // wins.
    if (quality) chord.m_nQuality = quality;
    if (piece.m_nFifth) chord.m_nFifth = piece.m_nFifth;
    if (piece.m_nNinth) chord.m_nNinth = piece.m_nNinth;
    if (piece.m_nEleventh) chord.m_nEleventh = piece.m_nEleventh;
    if (piece.m_nThirteenth) chord.m_nThirteenth = piece.m_nThirteenth;
}

const char* AlteredExtension(int field, bool bracketed) {
    if (field == 2) return bracketed ? "(b" : "b";
    return bracketed ? "(#" : "#";
}

}  // namespace

// All or nothing for root, bass and structure: they are set after the last test, so a failure
// changes m_bValid alone.
bool CChordNameFormat::ParseWholeName(std::string_view text) {
    m_bValid = 0;
    if (text.empty()) return false;
    std::string_view chord, bassText;
    int bass = kChordNoBass;
    if (SplitAtSlash(text, chord, bassText)) {
        bass = FindPitchNameIndexByText(bassText);
        if (bass == kChordNoPitchName) return false;
    }
    int root = kChordNoPitchName;
    std::string_view suffix;
    // Two characters are tried before one, so that the accidental in C#m7 goes to the root and
    // leaves m7 as the suffix.
    if (chord.size() > 1) {
        root = FindPitchNameIndexByText(chord.substr(0, 2));
        if (root != kChordNoPitchName) suffix = chord.substr(2);
    }
    if (root == kChordNoPitchName) {
        root = FindPitchNameIndexByText(chord.substr(0, 1));
        if (root == kChordNoPitchName) return false;
        suffix = chord.substr(1);
    }
    const ChordSuffixEntry* found = nullptr;
    for (const ChordSuffixEntry& entry : ChordSuffixTable) {
        for (const char* spelling : entry.spellings)
            if (spelling && suffix == spelling) {
                found = &entry;
                break;
            }
        if (found) break;
    }
    if (!found) return false;
    m_nRoot = root;
    m_nBass = bass;
    CopyStructure(found->format);
    return true;
}

// Parse passes its own object as structure, so root and bass must stay untouched here; the
// structure helpers write just the five structure fields.
bool CChordNameFormat::ReadSuffix(std::string_view suffix, CChordNameFormat& structure) {
    structure.ClearStructure();
    for (const ChordSuffixEntry& entry : ChordSuffixTable)
        for (const char* spelling : entry.spellings)
            if (spelling && suffix == spelling) {
                structure.CopyStructure(entry.format);
                return true;
            }
    bool known = false;
    for (size_t p = 0; p < suffix.size();) {
        // The longest spelling that matches here; the first entry wins a tie.
        const ChordSuffixEntry* taken = nullptr;
        size_t length = 0;
        for (const ChordSuffixEntry& entry : ChordComponentTable)
            for (const char* spelling : entry.spellings) {
                const size_t n = spelling ? std::strlen(spelling) : 0;
                // A null spelling has length 0 and cannot pass n > length, so a taken piece moves
                // p by at least one and the loop ends.
                if (n > length && EqualIgnoringCase(suffix.substr(p, n), spelling)) {
                    taken = &entry;
                    length = n;
                }
            }
        if (!taken) {
            ++p;
            continue;
        }
        known = true;
        ApplyPiece(structure, taken->format);
        p += length;
    }
    return known;
}

bool CChordNameFormat::Parse(std::string_view text) {
    m_bValid = 0;
    if (text.empty()) return false;
    if (ParseWholeName(text)) {
        m_bValid = 1;
        return true;
    }
    // A failed whole reading leaves the old root, bass and structure in place, so they are reset
    // before the lenient reading.
    m_nRoot = 0;
    m_nBass = kChordNoBass;
    ClearStructure();
    std::string_view chord, bassText;
    if (SplitAtSlash(text, chord, bassText)) {
        m_nBass = FindPitchNameIndexByText(bassText);
        if (m_nBass == kChordNoPitchName) m_nBass = kChordNoBass;
    }
    // Double sharps and flats too, so that every root FormatName writes
    // reads back.
    const bool twoLetterRoot = chord.size() > 1 && IsOneOf(chord[1], "b#><");
    // chord holds at least one character here, so substr(rootLength) stays in range even for a
    // text of a single letter.
    const size_t rootLength = twoLetterRoot ? 2 : 1;
    m_nRoot = FindPitchNameIndexByText(chord.substr(0, rootLength));
    if (m_nRoot == kChordNoPitchName) m_nRoot = 0;
    ReadSuffix(chord.substr(rootLength), *this);
    m_bValid = 1;
    return true;
}

std::string CChordNameFormat::FormatName() const {
    std::string text = GetPitchName(m_nRoot);
    const ChordSuffixEntry* found = nullptr;
    for (const ChordSuffixEntry& entry : ChordSuffixTable)
        if (StructureEquals(entry.format)) {
            found = &entry;
            break;
        }
    if (found) {
        text += found->spellings[0];
    } else {
        static const char* const kQualityTexts[] = {"",    "7",    "maj7", "6",   "m",    "m7", "mMa7",
                                                    "dim", "dim7", "m7b5", "aug", "sus4", ""};
        const int q = m_nQuality;
        // With a natural extension the major seventh is written through it: quality 2 with ninth 1
        // gives maj9 instead of maj7 followed by 9.
        const bool natural = m_nNinth == 1 || m_nEleventh == 1 || m_nThirteenth == 1;
        if (q >= 0 && q <= 12 && !(q == kChordMajorSeventh && natural)) text += kQualityTexts[q];
        // Without a quality text a bare "b5" would read as the root's flat.
        const bool bare = q == kChordMajor || q == kChordSeventhSuspendedFourth;
        // The texts dim, dim7 and m7b5 already state the flat fifth, as aug does the sharp one in
        // the next test, so it is not written twice.
        if (m_nFifth == 2 && q != kChordDiminished && q != kChordDiminishedSeventh && q != kChordHalfDiminished)
            text += bare ? "(b5)" : "b5";
        if (m_nFifth == 3 && q != kChordAugmented) text += bare ? "(#5)" : "#5";
        if (m_nNinth == 1) text += q == kChordMajorSeventh ? "maj9" : "9";
        // Brackets keep the accidental off the root when no quality text stands between: quality 0
        // with ninth 2 gives (b9), quality 1 gives 7b9.
        if (m_nNinth >= 2) text += std::string(AlteredExtension(m_nNinth, q == 0)) + "9" + (q == 0 ? ")" : "");
        // A ninth already written separates root and accidental, so quality 0 with ninth 1 and
        // eleventh 3 gives 9#11 without brackets.
        const bool plain11 = q == 0 && m_nNinth == 0;
        if (m_nEleventh == 1) text += q == kChordMajorSeventh && m_nNinth == 0 ? "maj11" : "11";
        if (m_nEleventh >= 2) text += std::string(AlteredExtension(m_nEleventh, plain11)) + "11" + (plain11 ? ")" : "");
        const bool plain13 = plain11 && m_nEleventh == 0;
        if (m_nThirteenth == 1) text += q == kChordMajorSeventh && m_nNinth == 0 && m_nEleventh == 0 ? "maj13" : "13";
        if (m_nThirteenth >= 2)
            text += std::string(AlteredExtension(m_nThirteenth, plain13)) + "13" + (plain13 ? ")" : "");
    }
    if (m_nBass != kChordNoBass) text += std::string("/") + GetPitchName(m_nBass);
    return text;
}

// Three spellings share a pitch class, so code 35 gives 11. Codes 36 and up give 0, the same as C.
int CChordNameFormat::GetRootPitchClass() const { return m_nRoot >= 0 && m_nRoot < 36 ? m_nRoot / 3 : 0; }

int CChordNameFormat::GetBassPitchClass() const { return m_nBass >= 0 && m_nBass < 36 ? m_nBass / 3 : 0; }

bool CChordNameFormat::RespellEnharmonic(bool up) {
    // Both calls are made before the results are joined; inside one || expression a changed root
    // would skip the bass.
    const bool root = RespellPitchName(m_nRoot, up);
    const bool bass = RespellPitchName(m_nBass, up);
    return root || bass;
}

void CChordNameFormat::ReplaceRootAndBass(std::string& text) const {
    std::string root, suffix;
    if (!SplitChordText(text, root, suffix)) return;
    std::string tail;
    if (m_nBass != kChordNoBass) tail = std::string("/") + GetPitchName(m_nBass);
    text = GetPitchName(m_nRoot) + suffix + tail;
}

void CChordNameFormat::ClearStructure() { m_nQuality = m_nFifth = m_nNinth = m_nEleventh = m_nThirteenth = 0; }

void CChordNameFormat::CopyStructure(const CChordNameFormat& other) {
    m_nQuality = other.m_nQuality;
    m_nFifth = other.m_nFifth;
    m_nNinth = other.m_nNinth;
    m_nEleventh = other.m_nEleventh;
    m_nThirteenth = other.m_nThirteenth;
}

bool CChordNameFormat::StructureEquals(const CChordNameFormat& other) const {
    return m_nQuality == other.m_nQuality && m_nFifth == other.m_nFifth && m_nNinth == other.m_nNinth &&
           m_nEleventh == other.m_nEleventh && m_nThirteenth == other.m_nThirteenth;
}

bool SplitChordText(std::string_view text, std::string& root, std::string& suffix) {
    if (text.empty() || !IsOneOf(text[0], "CDEFGAB")) return false;
    const size_t rootLength = text.size() > 1 && IsOneOf(text[1], "#b><") ? 2 : 1;
    // In C#m7/G# the root takes 2 characters and the slash is at 4, so the suffix is the 2
    // characters m7. A backslash counts when there is no slash.
    size_t end = text.find('/');
    if (end == std::string_view::npos) end = text.find('\\');
    if (end == std::string_view::npos || end < rootLength) end = text.size();
    root = std::string(text.substr(0, rootLength));
    suffix = std::string(text.substr(rootLength, end - rootLength));
    return true;
}

}  // namespace KE
