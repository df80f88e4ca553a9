/*
 * Shortens staff names word by word for the systems that show short names. ShownShortName decides
 * whether the full name has to be abbreviated at all; AbbreviateName then splits it at spaces and
 * looks each word up in a fixed table before falling back to a plain cut.
 */
#include "scrivel/layout/ShortNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "scrivel/song/Track.h"

namespace KE {

namespace {

struct SAbbreviation {
    const char* word;
    const char* abbreviation;
};

// The abbreviations players read in scores, by the instrument's word.
constexpr SAbbreviation kAbbreviations[] = {
    {"piano", "Pno."},       {"violin", "Vln."},    {"viola", "Vla."},     {"cello", "Vc."},
    {"violoncello", "Vc."},  {"contrabass", "Cb."}, {"flute", "Fl."},      {"piccolo", "Picc."},
    {"oboe", "Ob."},         {"clarinet", "Cl."},   {"bassoon", "Bsn."},   {"horn", "Hn."},
    {"trumpet", "Tpt."},     {"trombone", "Tbn."},  {"tuba", "Tba."},      {"saxophone", "Sax."},
    {"guitar", "Gtr."},      {"organ", "Org."},     {"harp", "Hp."},       {"harpsichord", "Hpd."},
    {"percussion", "Perc."}, {"drums", "Dr."},      {"voice", "V."},       {"soprano", "S."},
    {"alto", "A."},          {"tenor", "T."},       {"baritone", "Bar."},  {"strings", "Str."},
    {"vibraphone", "Vib."},  {"marimba", "Mar."},   {"xylophone", "Xyl."}, {"accordion", "Acc."},
};

std::string lower(std::string s) {
    // The character passes as unsigned char because tolower is undefined for negative values,
    // which bytes beyond ASCII can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The whole word must match, whatever its case: "Violin" gives "Vln.", but "Violins" is not in the
// table and is cut to "Vio.".
std::string abbreviateWord(const std::string& word) {
    const std::string key = lower(word);
    for (const SAbbreviation& a : kAbbreviations)
        if (key == a.word) return a.abbreviation;
    // Words with digits or signs and words of up to four letters stay whole, as "Solo" does. An
    // empty word passes through as well, which keeps double spaces.
    const bool letters = std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    if (!letters || word.size() <= 4) return word;
    return word.substr(0, 3) + ".";
}

}  // namespace

std::string AbbreviateName(const std::string& name) {
    std::string out, word;
    for (char c : name) {
        if (c == ' ') {
            // The space is put back after each word, and the last word follows after the loop:
            // "Solo Trumpet 2" becomes "Solo Tpt. 2".
            out += abbreviateWord(word) + c;
            word.clear();
        } else {
            word += c;
        }
    }
    return out + abbreviateWord(word);
}

std::string ShownShortName(const std::string& fullName, const std::string& shortName) {
    return shortName == fullName ? AbbreviateName(fullName) : shortName;
}

std::string ShownShortName(const CTrack& track) { return ShownShortName(track.GetName(), track.GetShortName()); }

}  // namespace KE
