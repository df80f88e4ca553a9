#pragma once
// The ornaments' share of engraving one staff measure's written notes. An
// ornament's figure is stored as the played notes it sounds; the score shows
// the written note with the ornament's sign instead: the main note (or
// chord) at the start, shown again at the start of each later measure the
// figure reaches, and every other note of the figure hidden. Grace notes are
// shown small, before the note they lead to (after the barline when that
// note starts the next measure), and tremolos as strokes across the stem.
// Runs right after the measure is populated: the written steps then give
// the shown notes their values, beams and stems. The signs themselves are
// the drawing side's (BuildDrawnOrnaments).
namespace KE {

class CTrack;
class CTrackMeasure;
struct SEngravedMeasure;

// Hides the figure notes of the ornaments over the measure, moves the notes
// an arpeggio or a turn shows at its start there, marks grace-note chords
// small (with their group's stem setting and beam level) and tremolo chords
// with their strokes, and sets the chords' durations again. Grace notes
// before the beat of a main note that starts the next measure leave this
// measure (out.graceNotesIntoNext) and stand in the next one before its
// first beat, at negative positions.
void ShowOrnamentsInWrittenMeasure(CTrack& track, CTrackMeasure& measure, SEngravedMeasure& out);

}  // namespace KE
