#pragma once
// The score's slur operations (the score lies below the symbols, so they are
// functions over CScore): making slurs for the slur tool, the text commands
// and grace notes, finding one by its start, the horizontal distance between
// two song places, and the one-time fitting of slurs read from old files.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/symbols/Slur.h"

namespace KE {

class CChord;
class COndrelDC;
class CScore;
class CTrack;

// The horizontal distance from one place to a later one over the laid-out
// systems (0 when either is not laid out).
LONG GetDistanceBetweenLocations(CScore& score, const CLocation& from, const CLocation& to);

// A slur starting at the location with both ends at the height, arched 256
// units over (or under) it, reaching to the end of its phrase with the
// default curve, offered to the selection. Null when the track has no
// measure there or the measure is not laid out.
CSlur* AddSlur(CScore& score, CTrack* track, const CLocation& start, LONG startXOffset, LONG startYOffset, bool above,
               bool extendToPhrase = true);
// A slur from chord 1 to chord 2 anchored to them; a slur at a grace chord
// that starts there already is reused.
CSlur* AddSlurBetweenChords(CScore& score, CTrack* track, CChord* first, const CLocation& firstAt, CChord* second,
                            const CLocation& secondAt, ESlurPlacement placement, COndrelDC* dc);
// The chords sounding at the two places joined (the lower voice preferred for
// a slur below); null when either is missing.
CSlur* AddSlurBetweenLocations(CScore& score, CTrack* track, const CLocation& from, const CLocation& to,
                               ESlurPlacement placement, COndrelDC* dc);
// From the note at or before the location to the next attack in any voice,
// which must lie before the next measure's start (plus 15/1920).
CSlur* AddSlurToNextNote(CScore& score, CTrack* track, const CLocation& at, bool above, COndrelDC* dc);
// The slur starting at the place whose start height is nearest to y.
CSlur* FindSlurAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset);

// The slur tool's steps on a geometry: a move shifts the whole slur by 8
// units; bowing moves both control points 8 units away from (out) or towards
// (in) the notes, in by no closer than 64 units to their ends' heights.
enum class ESlurMove { Up, Down, Left, Right };
void MoveSlurGeometry(CSlurGeometry& geometry, ESlurMove direction);
void BowSlurGeometry(CSlurGeometry& geometry, bool out, bool above);

// Slurs of a file before 483 keep song locations as control points; this
// converts them once for the laid-out pages. It changes the song, so it runs
// on the UI thread after the first layout (never on the layout worker).
// Returns how many were converted; the caller lays the song out again then.
int FitSlursOfOldFile(CScore& score, COndrelDC* dc);

}  // namespace KE
