/*
 * Declares the engraved layer's implementation of CEngraveServices, through which drawn symbols
 * find, create, copy and change engraved objects. The class declares no fields of its own, so
 * every request names its track or song, and most add a song position and, where it matters, a
 * voice or pitch. Calls that can change the score also take a CUndoManager, while plain reads do
 * not. The lookups with a create flag serve both uses, which is why they carry an undo manager
 * too.
 */
#pragma once
// CEngraveLayerServices: the engraved layer's answers to the drawn symbols,
// found by track and song position over the track measures, their slices and
// slice voices. Registered by RegisterEngraveDrawLayer.
//
// The engraved objects are themselves the links the drawn symbols take, but
// for the end barline, whose record the song model keeps: it is reached
// through the link the engraved layer keeps beside it.
#include "scrivel/symbols/EngraveServices.h"

namespace KE {

class CEngraveLayerServices : public CEngraveServices {
public:
    // The one instance the engraved layer registers.
    static CEngraveLayerServices& Instance();

    // Voice is part of the key here, unlike in FindDynamic or FindTextCell, so articulations of
    // two voices at one position can be told apart.
    CEngraveArticulationLink* FindArticulation(CTrack* track, const CLocation& at, int voice, CUndoManager* undo,
                                               bool create) override;
    CEngraveTextLink* FindTextCell(CTrack* track, const CLocation& at, ETextCellKind kind, CUndoManager* undo,
                                   bool create) override;
    CEngraveDynamicLink* FindDynamic(CTrack* track, const CLocation& at, CUndoManager* undo, bool create) override;
    CEngraveTextLink* FindRehearsalMark(CTrack* track, const CLocation& at, CUndoManager* undo, bool create) override;
    CEngraveStyleMarkLink* FindStyleMark(CTrack* track, const CLocation& at, CUndoManager* undo, bool create) override;
    CEngraveSoundChangeLink* FindSoundChange(CTrack* track, const CLocation& at, CUndoManager* undo,
                                             bool create) override;
    // Has neither a create flag nor an undo manager: this is a lookup only, and ornaments such as
    // the mordent are made by their factories.
    CEngraveOrnamentLink* FindOrnament(CTrack* track, const CLocation& at) override;
    void CopyArticulation(CUndoManager* undo, CEngraveArticulationLink* from, CTrack* track, const CLocation& to,
                          int voice) override;
    void CopyDynamic(CUndoManager* undo, CEngraveDynamicLink* from, CTrack* track, const CLocation& to) override;

    // The getter answers a LONG although the setter takes a bool, so callers should not assume the
    // two types match.
    LONG GetRestHidden(CTrack* track, const CLocation& at, int voice) override;
    void SetRestHidden(CUndoManager* undo, CTrack* track, const CLocation& at, int voice, bool hidden) override;
    LONG GetCollapsedLength(CTrack* track, const CLocation& at, int voice) override;
    void SetCollapsedLength(CUndoManager* undo, CTrack* track, const CLocation& at, int voice, LONG length) override;

    // Both ends carry their own track, position and voice, so a group may start in one track or
    // voice and end in another. DeleteBeamGroup is given just one position.
    void SetBeamGroup(CUndoManager* undo, CTrack* track, const CLocation& at, int voice, CTrack* endTrack,
                      const CLocation& end, int endVoice, int kind) override;
    void DeleteBeamGroup(CUndoManager* undo, CTrack* track, const CLocation& at, int voice) override;

    // Keyed by pitch and not by voice: the arc belongs to a single note of a chord, so its
    // neighbours can curve differently.
    void SetTieArc(CUndoManager* undo, CTrack* track, const CLocation& at, int pitch, ETieArc arc) override;
    ETieArc GetTieArc(CTrack* track, const CLocation& at, int pitch) override;

    CEngraveNoteLink* AddNote(CUndoManager* undo, CTrack* track, const CNewNoteValues& values) override;
    void AddRest(CUndoManager* undo, CTrack* track, const CLocation& start, const CLocation& end, LONG tupletNumber,
                 int voice) override;
    LONG GetTupletNumberAt(CTrack* track, const CLocation& at, int voice) override;
    // Takes no position, unlike GetTupletNumberAt, so the caller cannot make the answer depend on
    // where the note stands.
    LONG GetPerformedLength(CTrack* track, LONG writtenLength) override;

    // Keyed by song and measure with no track, so one end barline answers for all tracks of that
    // measure.
    CEngraveBarlineLink* FindEndBarline(CSong* song, LONG measure, CUndoManager* undo, bool create) override;
    CEngraveFreeTextLink* AddFreeText(CUndoManager* undo, CTrack* track, const CLocation& at, bool symbol) override;
    CEngravePageTextLink* AddPageText(CUndoManager* undo, CSong* song, bool fromTop, bool fromLeft, LONG x,
                                      LONG y) override;
    // The vector is returned by value: adding or erasing entries in it leaves the song's own page
    // texts as they were.
    std::vector<CEngravePageTextLink*> GetPageTexts(CSong* song) override;
    std::vector<CEngraveSpanningLink*> GetSpanningObjects(CTrack* track, LONG measure) override;
    CEngraveSpanningLink* FindSpanReachingInto(CTrack* track, LONG measure, ESpanKind kind) override;
    CEngraveSlurLink* AddSlur(CUndoManager* undo, CTrack* track, const CLocation& at, LONG startXOffset,
                              LONG startYOffset) override;
    CEngraveSpanningLink* AddSpan(CUndoManager* undo, CTrack* track, const CLocation& at, ESpanKind kind,
                                  LONG startYOffset) override;
};

}  // namespace KE
