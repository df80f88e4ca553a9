#include "scrivel/song/InstrumentTransposition.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace KE {

namespace {

constexpr int kOctave = 12;

struct SInstrumentWord {
    const char* word;
    int transposition;
};

// Longer names first: "bass clarinet" before "clarinet". A plain "Horns"
// is as often a brass section as a French horn, so the program decides. Instruments that sound as written are named
// too, so that a trombone played with a trumpet's sound is still written at its pitch.
constexpr SInstrumentWord kInstrumentWords[] = {
    {"contrabass clarinet", -26},
    {"bass clarinet", -14},
    {"clarinet", -2},
    {"soprano sax", -2},
    {"alto sax", -9},
    {"tenor sax", -14},
    {"baritone sax", -21},
    {"bari sax", -21},
    {"english horn", -7},
    {"cor anglais", -7},
    {"flugelhorn", -2},
    {"flugel", -2},
    {"cornet", -2},
    {"trumpet", -2},
    {"french horn", -7},
    {"trombone", 0},
    {"tuba", 0},
    {"euphonium", 0},
    {"flute", 0},
    {"oboe", 0},
    {"bassoon", 0},
    {"piano", 0},
    {"violin", 0},
    {"viola", 0},
    {"cello", 0},
    {"organ", 0},
    {"guitar", 0},
    {"bass", 0},
};

// General MIDI programs of transposing instruments, counted from 0.
int instrumentProgramTransposition(int program) {
    switch (program) {
    case 56:  // trumpet
    case 59:  // muted trumpet
    case 64:  // soprano sax
    case 71:  // clarinet
        return -2;
    case 60:  // French horn
    case 69:  // English horn
        return -7;
    case 65:  // alto sax
        return -9;
    case 66:  // tenor sax
        return -14;
    case 67:  // baritone sax
        return -21;
    default:
        return 0;
    }
}

std::string instrumentNameLower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> instrumentNameWords(const std::string& s) {
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',' || c == '/') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The pitch class a written C sounds at, for a pitch name ("bb", "b\u266d",
// "eb", "a", "f"); -1 for a word that names no pitch.
int instrumentPitchOfWord(const std::string& w) {
    static const struct {
        const char* name;
        int pitch;
    } names[] = {{"c", 0}, {"d", 2}, {"eb", 3},  {"e\u266d", 3},  {"e-flat", 3},  {"e", 4}, {"f", 5},
                 {"g", 7}, {"a", 9}, {"bb", 10}, {"b\u266d", 10}, {"b-flat", 10}, {"b", 11}};
    for (const auto& n : names)
        if (w == n.name) return n.pitch;
    return -1;
}

}  // namespace

int InstrumentTransposition(int program, const std::string& name) {
    const std::string lower = instrumentNameLower(name);
    int base = instrumentProgramTransposition(program);
    bool named = false;
    for (const SInstrumentWord& w : kInstrumentWords)
        if (lower.find(w.word) != std::string::npos) {
            base = w.transposition;
            named = true;
            break;
        }
    // The pitch the name gives ("in A", "Eb Clarinet") picks, of the intervals
    // that sound a written C there, the one nearest the instrument's usual one.
    int pitch = -1;
    const std::vector<std::string> words = instrumentNameWords(lower);
    for (size_t i = 0; i + 1 < words.size() && pitch < 0; ++i) {
        std::string next = words[i + 1];
        if (i + 2 < words.size() && words[i + 2] == "flat" && next.size() == 1) next += "-flat";
        if (words[i] == "in")
            pitch = instrumentPitchOfWord(next);
        else if (named && i == 0 && words[0].size() > 1)
            pitch = instrumentPitchOfWord(words[0]);  // "Bb Clarinet", not "A" or "E" as a word
    }
    if (pitch < 0) return base;
    if (pitch == 0) return 0;
    // An instrument known only by its pitch most likely sounds below it.
    if (base == 0) return pitch - kOctave;
    int best = pitch - kOctave * 3;
    for (int t = best; t <= kOctave; t += kOctave)
        if (std::abs(t - base) < std::abs(best - base)) best = t;
    return best;
}

bool IsKeyWrittenFor(const CKeySigDef& sounding, const CKeySigDef& written, int t) {
    if (t == 0) return false;
    const int above = int((written.GetTonicPitchClass() - sounding.GetTonicPitchClass() + 2 * kOctave) % kOctave);
    return above == ((-t) % kOctave + kOctave) % kOctave;
}

}  // namespace KE
