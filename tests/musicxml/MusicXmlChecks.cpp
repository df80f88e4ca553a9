/*
 * Walks a parsed MusicXML document and reports child elements that break the order their parent
 * prescribes. A table maps parent names to their permitted children in sequence, and a recursive
 * walk compares each element's children with it, adding one line of text per problem. The walk
 * does not stop at a problem, so one run reports them together. Missing children and wrong values
 * are not looked at.
 */
#include "MusicXmlChecks.h"

#include <tinyxml2.h>

#include <map>
#include <string>
#include <vector>

namespace musicxmltest {

namespace {

using tinyxml2::XMLElement;

// The children of the elements whose content is a sequence, in their order.
const std::map<std::string, std::vector<std::string>>& Sequences() {
    // Built once, on the first call, and shared by the later ones. Parents whose content may come
    // in mixed order, such as measure, have no entry here.
    static const std::map<std::string, std::vector<std::string>> kSequences = {
        {"score-partwise",
         {"work", "movement-number", "movement-title", "identification", "defaults", "credit", "part-list", "part"}},
        {"note", {"grace", "cue",        "chord", "pitch", "unpitched", "rest",       "duration",
                  "tie",   "instrument", "voice", "type",  "dot",       "accidental", "time-modification",
                  "stem",  "notehead",   "staff", "beam",  "notations", "lyric"}},
        {"attributes",
         {"footnote", "level", "divisions", "key", "time", "staves", "part-symbol", "instruments", "clef",
          "staff-details", "transpose", "directive", "measure-style"}},
        {"score-part",
         {"identification", "part-name", "part-abbreviation", "group", "score-instrument", "midi-device",
          "midi-instrument"}},
        {"midi-instrument",
         {"midi-channel", "midi-name", "midi-bank", "midi-program", "midi-unpitched", "volume", "pan", "elevation"}},
        {"barline", {"bar-style", "footnote", "level", "wavy-line", "segno", "coda", "fermata", "ending", "repeat"}},
        {"pitch", {"step", "alter", "octave"}},
        {"time-modification", {"actual-notes", "normal-notes", "normal-type", "normal-dot"}},
        {"identification", {"creator", "rights", "encoding", "source", "relation", "miscellaneous"}},
        {"defaults",
         {"scaling", "page-layout", "system-layout", "staff-layout", "appearance", "music-font", "word-font",
          "lyric-font", "lyric-language"}},
        {"page-margins", {"left-margin", "right-margin", "top-margin", "bottom-margin"}},
        {"print", {"page-layout", "system-layout", "staff-layout", "measure-layout", "measure-numbering"}},
        {"lyric",
         {"syllabic", "text", "elision", "extend", "laughing", "humming", "end-line", "end-paragraph", "footnote",
          "level"}},
        {"direction", {"direction-type", "offset", "footnote", "level", "voice", "staff", "sound"}},
        {"part-group",
         {"group-name", "group-name-display", "group-abbreviation", "group-abbreviation-display", "group-symbol",
          "group-barline", "group-time", "footnote", "level"}},
        {"clef", {"sign", "line", "clef-octave-change"}},
        {"time", {"beats", "beat-type", "senza-misura"}},
        {"harmony",
         {"root", "function", "kind", "inversion", "bass", "degree", "frame", "offset", "footnote", "level", "staff"}},
        {"root", {"root-step", "root-alter"}},
        {"bass", {"bass-step", "bass-alter"}},
        {"degree", {"degree-value", "degree-alter", "degree-type"}},
    };
    return kSequences;
}

// The path names the ancestors without the element itself, so messages read like
// /score-partwise/part/measure/note: chord out of order.
void Check(const XMLElement* element, const std::string& path, std::string& problems) {
    const auto& sequences = Sequences();
    auto it = sequences.find(element->Name());
    // The furthest position reached so far in the sequence. An equal position is accepted, so an
    // element may repeat, as beam does in a note.
    size_t last = 0;
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (it != sequences.end()) {
            const auto& order = it->second;
            size_t at = 0;
            while (at < order.size() && order[at] != child->Name()) ++at;
            // An unknown or misplaced child leaves last as it was, so the children after it are
            // still judged against the last good position. In a note with pitch (3), duration (6),
            // chord (2) and voice (9), only chord is reported.
            if (at == order.size())
                problems += path + "/" + element->Name() + ": unexpected " + child->Name() + "\n";
            else if (at < last)
                problems += path + "/" + element->Name() + ": " + child->Name() + " out of order\n";
            else
                last = at;
        }
        // Descends even when the parent has no entry or the child was reported, because elements
        // further down may have sequences of their own.
        Check(child, path + "/" + element->Name(), problems);
    }
}

}  // namespace

// Returns one line per problem, or an empty string when none is found. A document without a root
// element also gives an empty string, so a caller has to check separately that parsing worked.
std::string CheckElementOrder(const tinyxml2::XMLDocument& document) {
    std::string problems;
    if (const XMLElement* root = document.RootElement()) Check(root, "", problems);
    return problems;
}

}  // namespace musicxmltest
