#pragma once
// The written track's rest and overlap removal, by the rules the track
// measures use for their own: in each voice a held note ends where a new note
// of its voice starts, and a note is lengthened over a following rest shorter
// than the smallest kept rest (or up to a strong position short of a longer one).
#include <cstdint>

namespace KE {

class CWrittenMeasure;
class CWrittenTrack;

// smallestKeptRest: rests shorter than this many ticks are filled, when fillRests is set.
void RemoveRestsAndOverlaps(CWrittenTrack& written, CWrittenMeasure& measure, bool fillRests, bool removeOverlaps,
                            std::int32_t smallestKeptRest);

}  // namespace KE
