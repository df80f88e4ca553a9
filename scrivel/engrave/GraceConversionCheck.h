#pragma once
// The check before written notes become grace notes borrowing time from the
// note on their left: the grace notes still stand in their own slices, so
// the note that lends the time is the one before the first of them, and it
// may lend at most a third of its written length.
#include "scrivel/foundation/Location.h"

namespace KE {

class CTrack;

// False, with engine error 13243 ("Grace note is too far before anchor
// note.") recorded, when the note before start is too short for the span
// from start to end; true when there is no such note.
bool CheckGraceConversionFromLeft(CTrack& track, const CLocation& start, const CLocation& end);

}  // namespace KE
