/*
 * Turns chord-name text into a chord and back. Reading splits a name into a root of one or two
 * characters and a suffix, looks each up in a table, and stores the result only once both are
 * found. Writing goes from the pitch class through a second root table, so a root read as "C#" is
 * written as "Db".
 */
#include "scrivel/chords/RecognizedChord.h"

#include <cctype>

#include "scrivel/chords/ActiveChordTypeList.h"

namespace KE {

namespace {

struct RootName {
    const char* text;
    int pitchClass;
};

// The reading order matters: the first name that fits the text wins.
constexpr RootName kReadingRoots[] = {
    {"C", 0},  {"B", 11}, {"Bb", 10}, {"A#", 10}, {"A", 9},  {"Ab", 8}, {"G#", 8}, {"G", 7},  {"Gb", 6},
    {"F#", 6}, {"F", 5},  {"E", 4},   {"Eb", 3},  {"D#", 3}, {"D", 2},  {"Db", 1}, {"C#", 1},
};

constexpr const char* kWritingRoots[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Case is ignored except between "m" (minor) and "M" (major): folding
// those would read the major seventh "M7" as the minor "m7".
bool SuffixMatches(std::string_view typed, std::string_view suffix) {
    if (typed.size() != suffix.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i) {
        const char a = typed[i];
        const char b = suffix[i];
        if (a == 'M' || a == 'm' || b == 'M' || b == 'm') {
            if (a != b) return false;
        } else if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int RootPitchClassFromName(std::string_view root) {
    if (root.empty() || root.size() > 2) return -1;
    const char second = root.size() > 1 ? root[1] : '\0';
    // A one-letter table name has its terminator at text[1], which equals second for a one-letter
    // root, so "B" cannot match "Bb".
    for (const RootName& name : kReadingRoots)
        if (name.text[0] == root[0] && name.text[1] == second) return name.pitchClass;
    return -1;
}

// The double remainder brings negative pitch classes into 0..11: -1 gives 11, "B".
const char* RootNameForWriting(int pitchClass) { return kWritingRoots[((pitchClass % 12) + 12) % 12]; }

bool CRecognizedChord::ParseName(std::string_view name, std::string& message) {
    if (name.empty()) {
        message = "Chord name is empty.";
        return false;
    }
    // An accidental right after the letter belongs to the root: "Bb7" splits into "Bb" and "7".
    // "Cb" therefore fails as a root instead of reading as C with the suffix "b".
    const size_t rootLength = name.size() > 1 && (name[1] == 'b' || name[1] == '#') ? 2 : 1;
    const std::string_view rootText = name.substr(0, rootLength);
    const std::string_view suffix = name.substr(rootLength);
    const int root = RootPitchClassFromName(rootText);
    if (root < 0) {
        message = "Root '" + std::string(rootText) + "' cannot be interpreted in chord name: " + std::string(name);
        return false;
    }
    // Row 0 stands for the bare root, so the search for a typed suffix starts at row 1.
    const ChordTypeEntry* found = &ChordTypeTable[0];
    if (!suffix.empty()) {
        found = nullptr;
        for (size_t row = 1; row < ChordTypeTable.size() && !found; ++row)
            if (SuffixMatches(suffix, ChordTypeTable[row].suffix)) found = &ChordTypeTable[row];
        if (!found) {
            message = "Chord type and/or extension '" + std::string(suffix) +
                      "' cannot be interpreted in chord name: " + std::string(name);
            return false;
        }
    }
    m_nFamily = found->family;
    m_nType = found->type;
    m_wToneMask = found->toneMask;
    m_nRoot = root;
    return true;
}

std::string CRecognizedChord::FormatName(const ActiveChordTypeList& active) const {
    if (m_nFamily == kChordFamilyNone) return "--";
    const int index = FindActiveChordType(active, m_nFamily, m_nType);
    return std::string(RootNameForWriting(m_nRoot)) + (index < 0 ? "???" : active[index].writtenSuffix);
}

uint16_t CRecognizedChord::RotateMask(uint16_t mask, int semitones) {
    if (semitones == 0) return mask;
    const int k = semitones < 0 ? semitones + 12 : semitones;
    // Bits pushed past bit 11 come back at the bottom through the right shift. The triad 0x091
    // (bits 0, 4, 7) rotated by 5 gives 0x220 here and 0x001 from the shift by 7, together 0x221
    // (bits 0, 5, 9). The parts cannot overlap while the mask stays within 12 bits.
    const unsigned up = (static_cast<unsigned>(mask) << k) & 0xFFFu;
    return static_cast<uint16_t>((static_cast<unsigned>(mask) >> (12 - k)) + up);
}

}  // namespace KE
