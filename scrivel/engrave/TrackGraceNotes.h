#pragma once
// The grace-note edits of a track: making a group over a run of grace
// notes, the checks the grace-note and note tools run before they add or
// convert grace notes, and the room a new grace note gets. The checks
// record their refusal (13243, 23121) as the last engine error and answer
// false; the tool shows the message and rolls its edit back.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEngraveGraceNoteGroup;
class CScore;
class CSlice;
class CScrivelDC;
class CTrack;
class CUndoManager;

// A click of the note tool that asks for a new grace note.
struct SGraceNoteClick {
    // The grace note goes before the note clicked at, not after its group.
    bool before = false;
    // Ticks the new grace note stands before the location found.
    LONG tickOffset = 0;
    // The click's distance left of the note (page units), and the pixels two
    // places must lie apart to be told apart.
    LONG pixelOffset = 0;
    LONG minimumPixels = 0;
};

// How FindGraceNoteLocation measures the drawn score; the drawing side sets
// it. Unset (or without a drawing context) page units count as pixels and
// no drawn measure is looked at.
struct SGraceNoteGeometry {
    // Device pixels of a distance in page units.
    LONG (*toDevicePixels)(CScrivelDC& dc, LONG units) = nullptr;
    // The distance in page units between two places of the track's drawn
    // staff measure; false when the score draws no such measure.
    bool (*drawnDistance)(CScore& score, CTrack& track, int measure, const CSlice& from, const CSlice& to,
                          LONG& units) = nullptr;
};

class CTrackGraceNotes {
public:
    static SGraceNoteGeometry s_geometry;

    // The grace-note group whose range holds the location, or null.
    static CEngraveGraceNoteGroup* FindGroupAt(CTrack& track, const CLocation& at);

    // A group from start to end; false when refused: before the beat it
    // cannot start on a beat, and it must not swallow a whole zone.
    static bool AddGraceNoteGroup(CUndoManager* undo, CTrack& track, const CLocation& start, const CLocation& end,
                                  int kind, int stem, int slash);
    // The ticks from the location to the end of the group there, cut to the
    // shortest note of the location's slice; false without such a group.
    static bool GetGraceNoteGap(CTrack& track, const CLocation& at, LONG& gap, CEngraveGraceNoteGroup*& group);
    // Whether grace notes from start to end may take their time from their
    // note: at most a third of its written length. 13243 otherwise.
    static bool CheckGraceNoteRange(CUndoManager* undo, CTrack& track, int kind, const CLocation& start,
                                    const CLocation& end);
    // Makes room for a new grace note of the length at the location and
    // gives its length and the main note's location; 23121 when it would
    // be 121 ticks or longer.
    static bool PrepareNewGraceNoteOrAppoggiatura(CUndoManager* undo, CTrack& track, const CLocation& at, LONG& length,
                                                  int kind, bool& newGroup, CLocation& mainNote);
    // The location of a new grace note for a click near a note, and whether
    // it goes on the beat; false with 13253 recorded when no note starts
    // after the click in its measure. The drawing context scales distances
    // to pixels (none: page units are taken as pixels).
    static bool FindGraceNoteLocation(CScore& score, CScrivelDC* dc, CTrack& track, CLocation& at,
                                      const SGraceNoteClick& click, bool& onTheBeat);
    // Finds grace notes in played notes from `from` to `to`: notes shorter
    // than a 32nd just before an attack on the 240-tick grid, or on such an
    // attack just before the next one, and a short note struck with a long
    // chord, become grace notes before the beat with the main note on it, so
    // that they take no time of the measure. Notes played exactly where they
    // are written stay notes; tuplets are left alone.
    static void ConvertToAppoggiatura(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to);
    // The short notes of the chord at the location as grace notes before it;
    // false when it is none, with nothing changed.
    static bool ConvertChordAppoggiatura(CUndoManager* undo, CTrack& track, const CLocation& at);
    // Split-voice zones that are split only by grace notes become single
    // voice again.
    static void SimplifySplitVoicesToSingleVoicesByDiscountingGraceNotes(CUndoManager* undo, CTrack& track,
                                                                         const CLocation& from, const CLocation& to);
};

}  // namespace KE
