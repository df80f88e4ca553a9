#pragma once
// The engraving pass's first step over a range of measures: the range of
// dirty track measures widens over ties and ornaments that cross measure
// boundaries, then the drawn content of the dirty measures is thrown away so
// that the pass rebuilds it in place.
#include "platform/core/Types.h"

namespace KE {

class CScore;
class CSong;
class CTrack;

// Marks the measures before `first` (after `last`) dirty that a tied note or
// an ornament reaching into the dirty measure at `first` (`last`) comes from
// (goes to). Without singleStep every run of dirty measures inside the range
// that a clean measure follows is widened the same way.
void ExtendDirtyRange(CTrack& track, LONG first, LONG last, bool singleStep);

// Every track's dirty range widened (conductor first), then every staff
// measure of a dirty track measure replaced by an empty one, and the time
// columns left empty by that deleted.
void PrepareDirtyMeasures(CSong& song, CScore& score, LONG first, LONG last);

}  // namespace KE
