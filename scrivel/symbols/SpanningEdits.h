#pragma once
// The score's operations on hairpins, octave lines, pedal marks and line
// shapes (the score lies below the symbols, so they are functions over
// CScore): adding one at a song place, finding one by its start, and turning
// pedal marks into sustain-pedal controller events and back.
//
// Each change is one undo step of the song, nested in the caller's edit when
// one is open; an engine refusal rolls it back and is raised to the caller.
// The adds return the new drawn piece. When no edit is open around them, the
// host's re-engraving at the end of the step may rebuild the pages: a caller
// that keeps working on the piece opens its edit first (as the tools do).
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CCrescendo;
class COctave;
class CPedal;
class CScore;
class CShape;
class CTrack;

// The sustain pedal's controller and the values its marks become.
constexpr int kSustainController = 64;
constexpr int kPedalDownValue = 127;
constexpr int kPedalUpValue = 0;

// "Add Hairpin": a crescendo with the opening of a new hairpin, both ends at
// the height, its end at its start (a later drag pulls it open). Null when
// the track has no measure there or the measure is not laid out.
CCrescendo* AddHairpin(CScore& score, CTrack* track, const CLocation& at, LONG yOffset, LONG xOffset);
CCrescendo* FindHairpinAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset);

// "Add 8va": an octave line of the kind (0 "8va", 1 "8va bassa", 2 "15ma")
// running to the end of its measure.
COctave* AddOctaveLine(CScore& score, CTrack* track, const CLocation& at, LONG yOffset, LONG xOffset, LONG kind);
COctave* FindOctaveLineAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset);

// "Add Pedal": a pedal mark running to the end of its measure; null (and
// nothing changed) when one already starts there on the track.
CPedal* AddPedal(CScore& score, CTrack* track, const CLocation& at, LONG xOffset);
CPedal* FindPedalAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice);

// "Add Line": a line shape of the style, its ends fixed to the stored
// heights (anchor 0) or to a row of the staff (1 to 3).
CShape* AddShape(CScore& score, CTrack* track, const CLocation& at, LONG yOffset, LONG xOffset, LONG style,
                 LONG anchor);
CShape* FindShapeAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset);

// Every selected pedal mark becomes a press (127) at its start tick and a
// release (0) at its end tick on its track; an event of the controller
// already at either tick is replaced. Returns how many marks were turned.
int PedalsToControllers(CScore& score);
// The track's sustain-pedal events from one place up to another become pedal
// marks: a value above 62 presses, the next value of 62 or less releases,
// and a press held more than 120 ticks makes a mark from the press to the
// release (of two presses in a row the later one counts). A mark already
// starting at a press is given that release as its end. Returns how many
// marks were made or given an end.
int ControllersToPedals(CScore& score, CTrack* track, const CLocation& from, const CLocation& to);

}  // namespace KE
