#pragma once
// The written score of a song as JSON, as the engraving pass writes it: per
// source track its staves, per staff its measures with clef, key and meter,
// per measure its chords and rests with written value, dots, ties, voice,
// beam group, tuplet and spelled pitches.
#include <functional>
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

// The "written" member, without its key: a JSON array appended to `out`,
// which goes to the sink whenever it has grown past a piece.
// With `keepBlankMeasuresAsState`, each staff's measures of nothing go back
// to their state once the staff is dumped (CTrackMeasureArray).
void DumpWrittenScore(KE::CSong& song, const std::vector<SStaffGroup>& groups, std::string& out,
                      const std::function<void(std::string&)>& sink, bool keepBlankMeasuresAsState = false);

}  // namespace songtool
