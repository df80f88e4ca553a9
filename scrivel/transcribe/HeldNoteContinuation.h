#pragma once
// Keeping written notes in written form: a note that still sounds at a later
// written position of its track gets a tied piece there, and a tied piece
// where nothing else starts or ends in its voice is joined back to the piece
// before it.
namespace KE {

class CWrittenMeasure;
class CWrittenSlice;
class CWrittenTrack;

// The measure's first slice, with a piece of every note of the previous
// measure that sounds past the barline (a note whose pitch is struck at the
// barline ends there instead).
void CarryFromPreviousMeasure(CWrittenTrack& written, CWrittenMeasure& measure);
// A piece in this slice for every earlier note of the measure (of the previous
// measure, for its first slice) that still sounds here; a note whose pitch is
// struck here by another note ends here instead.
void CarrySoundingNotes(CWrittenTrack& written, CWrittenSlice& slice);
// Every slice of the measure after the first (the first too when asked).
void CarryIntoSlices(CWrittenTrack& written, CWrittenMeasure& measure, bool includeFirst);
// Slices, with the notes sounding through them, at the start and end of every tuplet zone.
void EnsureTupletZoneSlices(CWrittenTrack& written, CWrittenMeasure& measure);
// Marks, in each slice, the voices whose notes end there (creating the slice).
void MarkNoteEnds(CWrittenTrack& written, CWrittenMeasure& measure);
// Measure by measure: marks the note ends, then joins tied pieces back where
// their voice has nothing starting or ending and no zone starts.
void MarkEndsAndMergeContinuations(CWrittenTrack& written);

// The voice a note sounding into a slice takes there.
int GetCarriedVoice(const CWrittenSlice& slice, int noteVoice, int pitch);

}  // namespace KE
