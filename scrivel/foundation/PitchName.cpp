/*
 * Translates between pitch numbers, pitch classes and their written names. One group of functions
 * works with an index into a table of 36 spellings, three per pitch class, and can find, choose or
 * change a spelling. The other formats and parses whole pitches with twelve-entry tables, where
 * the octave digit is pitch / 12, so 60 is C5. ParsePitchField combines a parsed name with a plain
 * number to find out which half of an edited field has changed.
 */
#include "scrivel/foundation/PitchName.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "scrivel/foundation/KeySigDef.h"

namespace KE {

namespace {
// The order carries meaning: index / 3 is the pitch class, and the first of each three is the
// fallback spelling. Pitch class 8 has two different spellings here, so Ab fills both 24 and 26,
// and the upward searches find 24.
const char* const kPitchNames[36] = {
    "C",  "B#", "D<", "Db", "C#", "B>", "D",  "C>", "E<", "Eb", "D#", "F<", "E",  "D>", "Fb", "F", "E#", "G<",
    "F#", "E>", "Gb", "G",  "F>", "A<", "Ab", "G#", "Ab", "A",  "G>", "B<", "Bb", "A#", "C<", "B", "A>", "Cb",
};
const char* const kDisplayNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
const char* const kShortNames[12] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
// ParsePitchName upper-cases its input, so these entries must be upper case too. Together the two
// lists cover a sharp and a flat name for each black key.
const char* const kUpperNames1[12] = {"C", "C#", "D", "EB", "E", "F", "F#", "G", "AB", "A", "BB", "B"};
const char* const kUpperNames2[12] = {"C", "DB", "D", "D#", "E", "F", "GB", "G", "G#", "A", "A#", "B"};
const char* const kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Numbers the letters in scale order from C, so that a step modulo 7 leads from B on to C.
int LetterIndex(char c) {
    switch (c) {
        // clang-format off
        case 'C': return 0;
        case 'D': return 1;
        case 'E': return 2;
        case 'F': return 3;
        case 'G': return 4;
        case 'A': return 5;
        case 'B': return 6;
        default: return -1;
        // clang-format on
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

const char* GetPitchName(int index) { return index >= 0 && index < 36 ? kPitchNames[index] : "C?"; }

int FindPitchNameIndexByText(std::string_view text) {
    for (int i = 0; i < 36; ++i) {
        const std::string_view e = kPitchNames[i];
        // A one-letter entry must match the whole text, or "C#" would stop at "C". Longer entries
        // compare only the first two characters, so "C#5" gives 4.
        if (e.size() == 1) {
            if (text.size() == 1 && text[0] == e[0]) return i;
        } else if (text.size() >= 2 && text.substr(0, 2) == e) {
            return i;
        }
    }
    return kNoPitchNameIndex;
}

int FindPitchNameIndex(int letterIndex, int pitchClass) {
    if (pitchClass < 0 || pitchClass > 11) return kNoPitchNameIndex;
    for (int k = 0; k < 3; ++k)
        if (LetterIndex(kPitchNames[pitchClass * 3 + k][0]) == letterIndex) return pitchClass * 3 + k;
    return kNoPitchNameIndex;
}

bool RespellPitchName(int& index, bool upward) {
    if (index < 0 || index >= 36) return false;
    const int letter = LetterIndex(kPitchNames[index][0]);
    // Adding 6 steps one letter back without going negative. Upward from C# (4) the next letter is
    // D, and pitch class 1 has Db, so the index becomes 3. If that letter has no spelling, the
    // index stays as it was.
    const int next = upward ? (letter + 1) % 7 : (letter + 6) % 7;
    const int found = FindPitchNameIndex(next, index / 3);
    if (found == kNoPitchNameIndex) return false;
    index = found;
    return true;
}

int SpellPitchClassWith(int pitchClass, LONG accidental) {
    // The remainder of a negative number is negative in C++; adding 12 brings it into range, so -1
    // becomes 11.
    const int pc = ((pitchClass % 12) + 12) % 12;
    char wanted = 0;
    switch (accidental) {
        // clang-format off
        case 1: wanted = '#'; break;
        case 2: wanted = '>'; break;
        case 4: wanted = 'b'; break;
        case 5: wanted = '<'; break;
        default: break;
        // clang-format on
    }
    for (int k = 0; k < 3; ++k) {
        const char* e = kPitchNames[pc * 3 + k];
        // Code 16 looks for an entry without an accidental, whose second character is the
        // terminator. Pitch class 3 with code 1 finds D# at 10; a spelling that does not exist
        // falls back to the first of the three.
        if (accidental == 16 ? e[1] == 0 : (wanted && e[1] == wanted)) return pc * 3 + k;
    }
    return pc * 3;
}

int PitchClassFromName(std::string_view text) {
    if (text.empty()) return -1;
    static const int kClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char c = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (c < 'A' || c > 'G') return -1;
    int pc = kClass[c - 'A'];
    // An unknown ending counts as no accidental, so "C5" gives 0. The 12 added at the end keeps
    // "Cb" from going negative: 0 - 1 + 12 is 11.
    const std::string_view rest = text.substr(1);
    int shift = 0;
    // clang-format off
    if (rest == "#") shift = 1;
    else if (rest == "b") shift = -1;
    else if (rest == "x") shift = 2;
    else if (rest == "bb") shift = -2;
    // clang-format on
    return (pc + shift + 12) % 12;
}

const char* GetPitchClassNameForKey(int pitchClass, const CKeySigDef& key) {
    const int pc = ((pitchClass % 12) + 12) % 12;
    // A key without accidentals takes the flat names, like the flat keys.
    return (key.m_count > 0 && key.m_kind == kKeySharps) ? kSharpNames[pc] : kFlatNames[pc];
}

std::string FormatPitchName(int pitch, bool withNumber) {
    const int pc = ((pitch % 12) + 12) % 12;
    std::string s = std::string(kDisplayNames[pc]) + std::to_string(pitch / 12);
    if (withNumber) s += " (" + std::to_string(pitch) + ")";
    return s;
}

int ParsePitchName(std::string_view text) {
    if (text.size() < 2) return 0;
    const char octave = text.back();
    if (!std::isdigit(static_cast<unsigned char>(octave))) return 0;
    // Only the last character is the octave, so names reach up to B9, which is 119. "C0" also
    // yields 0, the value for no match.
    std::string name(text.substr(0, text.size() - 1));
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* const* list : {kUpperNames1, kUpperNames2})
        for (int pc = 0; pc < 12; ++pc)
            if (name == list[pc]) return (octave - '0') * 12 + pc;
    return 0;
}

bool FormatPitchShort(BYTE pitch, std::string& text) {
    if (pitch & 0x80) return false;
    text = std::string(kShortNames[pitch % 12]) + std::to_string(pitch / 12);
    return true;
}

bool ParsePitchShort(std::string_view text, int& pitch) {
    if (text.size() < 2 || text.size() > 3) return false;
    const char o = text.back();
    // With one octave digit from 1 to 9 the result lies between 12 and 119.
    if (o < '1' || o > '9') return false;
    const std::string_view name = text.substr(0, text.size() - 1);
    for (int pc = 0; pc < 12; ++pc)
        if (EqualsIgnoringCase(name, kShortNames[pc])) {
            pitch = (o - '0') * 12 + pc;
            return true;
        }
    return false;
}

bool ParsePitchField(std::string_view text, int currentPitch, bool hexadecimal, int& pitch, std::string& error) {
    std::string_view name = text;
    const size_t open = text.find('(');
    // Searching from the opening bracket skips a closing one that stands before it. If either
    // bracket is missing, the name runs to that end of the text.
    const size_t close = text.find(')', open == std::string_view::npos ? 0 : open);
    if (open != std::string_view::npos || close != std::string_view::npos) {
        const size_t from = open == std::string_view::npos ? 0 : open + 1;
        const size_t to = close == std::string_view::npos ? text.size() : close;
        name = from <= to ? text.substr(from, to - from) : std::string_view();
    }
    const int byName = ParsePitchName(name);
    // A name that still gives the current pitch was not edited, so the number decides. With 60
    // current, "60 (D5)" gives 62 by name and "62 (C5)" gives 62 by number.
    if (byName > 0 && byName != currentPitch) {
        pitch = byName;
        return true;
    }
    const std::string number(text);
    const char* begin = number.c_str();
    char* end = nullptr;
    // Parsing stops at the first character that is no digit, so "3Ch (C5)" gives 60 in
    // hexadecimal. Base 0 also accepts the 0x and leading-zero forms.
    const long value = std::strtol(begin, &end, hexadecimal ? 16 : 0);
    if (end == begin) {
        error = "Expecting pitch in hexidecimal.";
        return false;
    }
    // Zero and negative numbers fail without setting the error text.
    if (value > 0 && value <= 0x7FFFFFFF) {
        pitch = int(value);
        return true;
    }
    return false;
}

}  // namespace KE
