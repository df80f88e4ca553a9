#pragma once
// CEngraveServices: what the drawn symbols ask of the engraved layer above
// them by song position: the engraved objects at a track location (found or
// made), new notes and rests, and the few track-level edits the symbol edits
// need. The engraved layer registers one implementation at engine start;
// tests register fakes.
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/symbols/EngraveSpanningLink.h"
#include "scrivel/symbols/EngraveTextLink.h"

namespace KE {

class CEngraveArticulationLink;
class CEngraveBarlineLink;
class CEngraveDynamicLink;
class CEngraveFreeTextLink;
class CEngraveLink;
class CEngraveNoteLink;
class CEngraveOrnamentLink;
class CEngravePageTextLink;
class CEngraveSlurLink;
class CEngraveSoundChangeLink;
class CEngraveStyleMarkLink;
class CSong;
class CTrack;
class CUndoManager;

// A new note of MoveNote and the copies of MoveToTrack.
struct CNewNoteValues {
    CLocation location;
    LONG length = 0;
    LONG tupletNumber = 0;
    int voice = 0;
    int pitch = 60;
    int velocity = 64;
    int releaseVelocity = 64;
    LONG attack = 0;
    LONG release = 0;
};

// A user's arc choice for a tie.
enum class ETieArc { Default, Up, Down };

class CEngraveServices {
public:
    virtual ~CEngraveServices() = default;

    static void Register(CEngraveServices* services);
    static CEngraveServices* Get();
    // The registered services; an internal error when none is.
    static CEngraveServices& Require();

    // ---- slice objects, found or (with create) made, undoably ----
    virtual CEngraveArticulationLink* FindArticulation(CTrack* track, const CLocation& at, int voice,
                                                       CUndoManager* undo, bool create) = 0;
    // Text cells of every kind but sound changes, rehearsal and style marks.
    virtual CEngraveTextLink* FindTextCell(CTrack* track, const CLocation& at, ETextCellKind kind, CUndoManager* undo,
                                           bool create) = 0;
    virtual CEngraveDynamicLink* FindDynamic(CTrack* track, const CLocation& at, CUndoManager* undo, bool create) = 0;
    virtual CEngraveTextLink* FindRehearsalMark(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                bool create) = 0;
    virtual CEngraveStyleMarkLink* FindStyleMark(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                 bool create) = 0;
    virtual CEngraveSoundChangeLink* FindSoundChange(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                     bool create) = 0;
    // The engraved ornament of the track at a location, or null.
    virtual CEngraveOrnamentLink* FindOrnament(CTrack* track, const CLocation& at) = 0;
    // Copies the articulation (or dynamic) record to another location.
    virtual void CopyArticulation(CUndoManager* undo, CEngraveArticulationLink* from, CTrack* track,
                                  const CLocation& to, int voice) = 0;
    virtual void CopyDynamic(CUndoManager* undo, CEngraveDynamicLink* from, CTrack* track, const CLocation& to) = 0;

    // ---- slice voices ----
    // The hidden flag of the slice voice; -1 without one.
    virtual LONG GetRestHidden(CTrack* track, const CLocation& at, int voice) = 0;
    virtual void SetRestHidden(CUndoManager* undo, CTrack* track, const CLocation& at, int voice, bool hidden) = 0;
    // The collapsed tied length kept with the slice voice (0 none).
    virtual LONG GetCollapsedLength(CTrack* track, const CLocation& at, int voice) = 0;
    virtual void SetCollapsedLength(CUndoManager* undo, CTrack* track, const CLocation& at, int voice, LONG length) = 0;

    // ---- user beaming ----
    // Records a beaming command between two chords as the beam group of the
    // first chord's slice voice (made when missing): kinds 0 to 3 of the
    // engraved beam group; a repeated kind 3 counts up.
    virtual void SetBeamGroup(CUndoManager* undo, CTrack* track, const CLocation& at, int voice, CTrack* endTrack,
                              const CLocation& end, int endVoice, int kind) {}
    // Deletes the beam group of the slice voice, if any.
    virtual void DeleteBeamGroup(CUndoManager* undo, CTrack* track, const CLocation& at, int voice) {}

    // ---- ties ----
    virtual void SetTieArc(CUndoManager* undo, CTrack* track, const CLocation& at, int pitch, ETieArc arc) = 0;
    // The arc kept for the tie into the note of the pitch at `at`.
    virtual ETieArc GetTieArc(CTrack* track, const CLocation& at, int pitch) { return ETieArc::Default; }

    // ---- notes and rests ----
    // A new engraved note with its note-on and note-off; null when none can be
    // made.
    virtual CEngraveNoteLink* AddNote(CUndoManager* undo, CTrack* track, const CNewNoteValues& values) = 0;
    // Clears the voice over the range and adds a rest there as a tuplet member,
    // the track measure's zones adjusted and the measure marked dirty; engine
    // errors on the way ("The new tuplet member cannot cross a barline." ...).
    virtual void AddRest(CUndoManager* undo, CTrack* track, const CLocation& start, const CLocation& end,
                         LONG tupletNumber, int voice) = 0;
    // The tuplet zone number of the voice at a location (0 outside tuplets).
    virtual LONG GetTupletNumberAt(CTrack* track, const CLocation& at, int voice) = 0;
    // The played length the song's timing table gives a written length.
    virtual LONG GetPerformedLength(CTrack* track, LONG writtenLength) = 0;

    // ---- conductor ----
    // The engraved end barline of a conductor measure, made when asked.
    virtual CEngraveBarlineLink* FindEndBarline(CSong* song, LONG measure, CUndoManager* undo, bool create) = 0;

    // ---- free texts and page texts ----
    virtual CEngraveFreeTextLink* AddFreeText(CUndoManager* undo, CTrack* track, const CLocation& at, bool symbol) = 0;
    virtual CEngravePageTextLink* AddPageText(CUndoManager* undo, CSong* song, bool fromTop, bool fromLeft, LONG x,
                                              LONG y) = 0;
    // The song's engraved page texts in their stored order.
    virtual std::vector<CEngravePageTextLink*> GetPageTexts(CSong* song) = 0;

    // ---- spanning objects ----
    // The engraved spanning objects starting in the track measure, in the
    // measure's order; none without one.
    virtual std::vector<CEngraveSpanningLink*> GetSpanningObjects(CTrack* track, LONG measure) { return {}; }
    // An object of the kind that started in an earlier measure and reaches
    // into this one (the engraved layer's look-back), or null.
    virtual CEngraveSpanningLink* FindSpanReachingInto(CTrack* track, LONG measure, ESpanKind kind) { return nullptr; }
    // A new engraved slur starting at the location with both ends at the
    // height; null when the track has no measure there.
    virtual CEngraveSlurLink* AddSlur(CUndoManager* undo, CTrack* track, const CLocation& at, LONG startXOffset,
                                      LONG startYOffset) {
        return nullptr;
    }
    // A new engraved hairpin, octave line, pedal mark or line shape starting
    // at the location with its start at the height, running to the end of
    // its measure; null when the track has no measure there.
    virtual CEngraveSpanningLink* AddSpan(CUndoManager* undo, CTrack* track, const CLocation& at, ESpanKind kind,
                                          LONG startYOffset) {
        return nullptr;
    }
};

}  // namespace KE
