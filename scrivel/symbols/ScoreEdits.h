#pragma once
// The score's edits that wait for the symbols (the score lies below them, so
// they are functions over CScore): adding a rest, changing the voice of the
// selected notes, the clef commands, shifting and selecting the lyrics of a
// track.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CScore;
class CTrack;

// "Add Rest": clears the voice over the length and writes a rest there;
// false when an engine error rolled the edit back (the error stays the last one).
bool AddRest(CScore& score, CTrack* track, const CLocation& location, LONG length, LONG tupletNumber, int voice);
// Gives the selected notes (and the notes of selected chords) the voice,
// inside the caller's edit; 0 after a refusal (rolled back), else 1.
int ChangeVoice(CScore& score, int voice);
// The clef of measures first..last of the track, selected afterwards when the selection takes clefs.
void ChangeClefOfMeasures(CScore& score, CTrack* track, LONG first, LONG last, LONG clef);
// From the measure over the following ones that show its clef without another clef change.
void ChangeClefFromMeasure(CScore& score, CTrack* track, LONG measure, LONG clef);
void SetMidMeasureClef(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG clef);
// "Shift Lyrics Right" and "Left" inside the caller's edit: the selection is
// cleared, the verse's syllables move one note along the track
// (CTrack::ShiftLyrics), and the lyrics of the range they now cover, which
// comes back in from and to, are selected.
void ShiftLyrics(CScore& score, CTrack* track, bool right, CLocation& from, CLocation& to, int verse);
// Selects a lyric handle for every slice of the track from one location up to another that holds a lyric.
void SelectTextCellsOfTrack(CScore& score, CTrack* track, const CLocation& from, const CLocation& to);

}  // namespace KE
