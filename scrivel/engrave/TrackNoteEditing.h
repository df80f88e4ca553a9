#pragma once
// Note entry and note moves on a track: the "Add Note" edit with the
// fitting of the measure's voice and tuplet zones around the new note, the
// clearing of one voice over a range for a new rest, and the length
// adjustment that stops a new note where the grace notes of the next one
// begin. Every edit is one named undo step of the song (of a private
// manager when the song keeps no undo); a refused edit leaves the song as
// it was and records the engine error for the caller.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CConductor;
class CEngraveNote;
class CScore;
class CTrack;
class CUndoManager;

// The track's conductor; a track without one is an internal error.
CConductor& RequireConductor(CTrack& track);

// The tick value that stands for "take the tick from the written location".
constexpr LONG kNoTickGiven = 1073741824;

// The tuplet a new note or rest belongs to.
struct TupletMemberSpec {
    int kind = 1;
    int unused = 0;
    // Notes of the tuplet (3 triplet, 5 quintuplet); 0 not a tuplet member.
    int memberCount = 0;
    // Only the slice is read: where the tuplet's zone begins in the measure.
    CLocation zoneStart;
    LONG zoneLength = 0;
};

struct SNewNote {
    CLocation start;
    LONG length = 0;
    TupletMemberSpec tuplet;
    int voice = 0;
    int pitch = 60;
    int velocity = 64;
    int releaseVelocity = 64;
    LONG attack = kNoTickGiven;
    LONG release = kNoTickGiven;
    // With `select`, the new note joins the score's selection: its note
    // head, or with `selectChord` its chord (the score is then required).
    CScore* score = nullptr;
    bool select = false;
    bool selectChord = false;
};

class CTrackNoteEditing {
public:
    // "Add Note": the new first piece, its played note made and its ties
    // normalised; null when refused, with the song unchanged.
    static CEngraveNote* AddNote(CTrack& track, const SNewNote& note);
    // The same after the grace-note length adjustment (unless a chord is
    // being built, where the length is the chord's); a triplet member as
    // long as the member before it keeps that length as a hint for its
    // written value.
    static CEngraveNote* AddNoteToTrack(CTrack& track, SNewNote note, bool buildingChord);

    // Ticks, 0 or negative, to add to a new note's length so that it ends
    // where the grace notes before the next main note begin.
    static LONG GetGraceNoteLengthAdjustment(CTrack& track, const CLocation& location, LONG length);

    // Fits the zones of the start's measure to a new note or rest of the
    // voice from start to end. 0, or a refusal code. Engine errors 14119,
    // 14118, 14112 and 17823.
    static int AddTupletMember(CUndoManager* undo, CTrack& track, const CLocation& start, const CLocation& end,
                               int voice, int pitch, LONG length, const TupletMemberSpec& spec, bool keep);
    // Re-zones the range measure by measure for a note of the voice.
    static int SetVoiceZonesInRange(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to,
                                    int pitch, int voice, bool keep);
    // Removes or cuts the voice's notes inside [from, to).
    static void ClearVoiceRange(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to,
                                int voice);

private:
    static CEngraveNote* AddNote(CTrack& track, const SNewNote& note, bool lengthHint);
};

}  // namespace KE
