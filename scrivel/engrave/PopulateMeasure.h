#pragma once
// The populating step of the engraving pass for one dirty track measure: the
// meter symbol where one is due, a chord per voice at every slice with a note
// head for every written piece (ties from the piece before), rests where a
// voice falls silent or asks for one, the whole-measure rest of an empty
// measure, and then every chord's duration up to the next chord that closes
// it.
#include "scrivel/engrave/EngravedMeasure.h"

namespace KE {

class CEngravingFilter;
class CTrack;
class CTrackMeasure;
class CTrackMeasureNote;

struct SPopulateContext {
    const CEngravingFilter* filter = nullptr;
    // The meter last shown on this staff, carried from measure to measure; a
    // denominator of 0 matches no meter.
    CMeterDef* meterState = nullptr;
    // The measure before, when it was engraved: ties that come from it take
    // their staff position and accidental from there.
    const SEngravedMeasure* previous = nullptr;
};

// The head a written note shows: its pitch and the user's spelling.
SWrittenHead WrittenHeadOf(const CTrackMeasureNote& note);

// How far a track's notes are written from their sound (written minus
// sounding pitch) in the part on display: a B-flat trumpet's notes a tone up,
// a guitar's an octave up, when the part shows transposed pitches.
int WrittenPitchOffset(const CTrack& track);

void PopulateWrittenMeasure(CTrack& track, CTrackMeasure& measure, const SPopulateContext& context,
                            SEngravedMeasure& out);

// Each chord lasts until the next chord of its voice that closes it (a
// single-voice chord closes the upper and lower voice and the other way
// round), the last ones until the measure end.
void SetChordDurations(SWrittenMeasure& measure);
// The main note after grace notes on the beat is written from the beat: it
// starts earlier by their time.
void ApplyGraceNoteTiming(SWrittenMeasure& measure);

}  // namespace KE
