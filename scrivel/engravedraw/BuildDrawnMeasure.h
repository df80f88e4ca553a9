#pragma once
// The last step of the engraving pass for one staff measure: the drawn
// symbols built from what the pass decided (SEngravedMeasure): the meter at
// the start, the clef changes inside the measure, a chord cell per time
// position with a chord or rest per voice, note heads bound to their engraved
// notes (staff step, accidental and its place, dots, the side of seconds),
// stems, beams, ties and tuplet numbers.
// A measure built again first loses what it held, ties into and out of it
// included; ties over a barline are joined once both measures are built.
#include "platform/core/Types.h"

namespace KE {

class CMeasure;
class COndrelDC;
class CTrackMeasure;
struct SEngravedMeasure;

// Deletes the measure's chord cells, meter and clef changes with their
// chords, heads and ties (ties from or to the measures around it too), its
// beams and tuplets. The clef and key at the start stay: the layout keeps them.
void ClearDrawnMeasure(CMeasure& measure);

// Fills a cleared staff measure of the track measure's track.
void BuildDrawnMeasure(CMeasure& measure, CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved, COndrelDC* dc);
// The same for a measure of nothing (its track measure holds nothing to
// find), from what was decided for it.
void BuildDrawnRests(CMeasure& measure, const SEngravedMeasure& engraved, COndrelDC* dc);

// Ties from the heads of `before` whose played note goes on in the measure
// after it to the heads that continue it there (its next piece, or a part
// the written values carried over the barline); returns how many were made.
int TieAcrossBarline(CMeasure& before, CMeasure& after);

// The layout's step for a measure whose chords have their places: every beam
// fitted to its stems, every tie arched against its heads.
void LayOutBeamsAndTies(CMeasure& measure, COndrelDC* dc);

}  // namespace KE
