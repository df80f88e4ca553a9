#pragma once
// The written score of a song as JSON, as the engraving pass writes it: per
// source track its staves, per staff its measures with clef, key and meter,
// per measure its chords and rests with written value, dots, ties, voice,
// beam group, tuplet and spelled pitches.
#include <string>
#include <vector>

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace songtool {

// A track of the file and the staves that show it (one, or two hands).
struct SStaffGroup {
    std::string name;
    std::vector<KE::CTrack*> staves;
};

// The "written" member, without its key: a JSON array.
std::string DumpWrittenScore(KE::CSong& song, const std::vector<SStaffGroup>& groups);

}  // namespace songtool
