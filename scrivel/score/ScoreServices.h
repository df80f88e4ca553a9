#pragma once
// CScoreServices: what the foundation's drawn-tree code (the score, its
// selection and the selection regions) asks of the subsystems built on top of
// it: the drawn symbol classes (note heads, chords, rests, ties, beams ...),
// the layout's pages, systems, vertical measures and time columns, and the
// song's tracks, track measures and tuplet zones. Those subsystems register one
// implementation at engine start; tests register fakes.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CMeterDef;
class COndrel;
class CScore;
class CScorePage;
class CTrack;
class CUndoManager;

class CScoreServices {
public:
    virtual ~CScoreServices() = default;

    static void Register(CScoreServices* services);
    static CScoreServices* Get();

    // ---- classes ----
    virtual const CRuntimeClass* NoteHeadClass() const = 0;
    virtual const CRuntimeClass* ChordClass() const = 0;
    virtual const CRuntimeClass* RestClass() const = 0;
    virtual const CRuntimeClass* TieClass() const = 0;
    virtual const CRuntimeClass* BeamClass() const = 0;
    virtual const CRuntimeClass* ArticulationClass() const = 0;
    virtual const CRuntimeClass* LyricClass() const = 0;
    virtual const CRuntimeClass* MeasureClass() const = 0;
    virtual const CRuntimeClass* StaffClass() const = 0;
    // The base of the cells that show text (lyrics, tempo texts, chord names ...).
    virtual const CRuntimeClass* TextCellClass() const = 0;
    // The classes a new selection accepts, in order.
    virtual void GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const = 0;

    // ---- layout ----
    virtual CScorePage* CreatePage(CScore* score, LONG pageIndex, LONG firstMeasure) = 0;
    virtual void GetSystemMeasures(COndrel* system, LONG& first, LONG& count) = 0;
    virtual COndrel* FindStaffOfTrack(COndrel* system, CTrack* track) = 0;
    virtual COndrel* GetStaffMeasure(COndrel* staff, LONG measure, LONG systemFirstMeasure) = 0;
    virtual COndrel* GetMeasureOfCell(const COndrel* cell) = 0;
    virtual COndrel* GetVerticalMeasure(CScore* score, LONG measure) = 0;
    virtual COndrel* GetVerticalSlice(COndrel* verticalMeasure, const CSlice& slice, bool create) = 0;
    virtual COndrel* FindSliceAfter(COndrel* verticalMeasure, const CSlice& slice, bool continueOn) = 0;
    virtual COndrel* FindSliceBefore(COndrel* verticalMeasure, const CSlice& slice, bool continueOn) = 0;
    virtual COndrel* GetNextVerticalSlice(COndrel* column, bool continueOn) = 0;
    virtual COndrel* GetPreviousVerticalSlice(COndrel* column, bool continueOn) = 0;
    virtual COndrel* FindChordCell(COndrel* column, CTrack* track) = 0;
    virtual CSlice GetColumnSlice(COndrel* column) = 0;
    virtual void GetVoiceChords(COndrel* cell, COndrel*& single, COndrel*& upper, COndrel*& lower,
                                bool includeRests) = 0;
    // The chord cell a chord stands in, or null.
    virtual COndrel* GetCellOfChord(COndrel* chord) = 0;

    // ---- chords, rests and note heads ----
    virtual COndrel* GetChordOfNoteHead(COndrel* noteHead) = 0;
    virtual COndrel* GetFirstNoteHead(COndrel* chord) = 0;
    virtual COndrel* GetNextNoteHead(COndrel* noteHead) = 0;
    // Voice (0 single, 1 upper, 2 lower) of a chord or rest, or of a note
    // head's engraved note.
    virtual LONG GetVoice(COndrel* object) = 0;
    virtual LONG GetChordKind(COndrel* chord) = 0;
    virtual LONG GetPlayedLength(COndrel* chordOrRest) = 0;
    virtual COndrel* GetBeam(COndrel* chord) = 0;
    virtual COndrel* GetArticulation(COndrel* chord) = 0;
    virtual COndrel* GetChordOfArticulation(COndrel* articulation) = 0;
    virtual CObject* GetGraceNoteGroup(COndrel* chord) = 0;
    virtual LONG GetCollapsedTieLength(COndrel* chord) = 0;
    virtual bool HasUntiedNote(COndrel* chord) = 0;
    // The span of the chord's engraved ornament; false without one.
    virtual bool GetOrnamentSpan(COndrel* chord, CLocation& start, CLocation& end) = 0;
    virtual void GetChordsOfBeam(COndrel* beam, std::vector<COndrel*>& chords) = 0;
    // The end location kept with the note head's engraved note.
    virtual CLocation GetNoteHeadEndLocation(COndrel* noteHead) = 0;
    virtual LONG GetPitch(COndrel* noteHead) = 0;
    virtual COndrel* GetOutgoingTie(COndrel* noteHead) = 0;
    virtual COndrel* GetPreviousTiedNoteHead(COndrel* noteHead) = 0;
    virtual COndrel* GetNextTiedNoteHead(COndrel* noteHead) = 0;
    virtual COndrel* GetTieStart(COndrel* tie) = 0;

    // ---- text cells ----
    virtual LONG GetTextCellFontSlot(COndrel* cell) = 0;
    // Forgets the cell's measured text width, so that it is measured again.
    virtual void ResetTextCellWidth(COndrel* cell) = 0;

    // ---- song: tracks, track measures and tuplet zones ----
    // Moves a location by ticks through the conductor's measures.
    virtual CLocation OffsetLocation(CScore* score, const CLocation& location, LONG ticks) = 0;
    // Brings the slice of a location inside its measure.
    virtual CLocation NormaliseLocation(CScore* score, const CLocation& location) = 0;
    virtual bool GetTrackMeasureMeter(CTrack* track, LONG measure, CMeterDef& meter) = 0;
    // The tuplet zone of the voice at the slice of the track measure, or null.
    virtual CObject* FindZoneAt(CTrack* track, LONG measure, LONG voice, const CSlice& slice) = 0;
    virtual LONG GetZoneTupletNumber(CObject* zone) = 0;
    virtual CSlice GetZoneStart(CObject* zone) = 0;
    virtual CSlice GetZoneEnd(CObject* zone) = 0;
    virtual void ConvertZoneToNonTuplet(CObject* zone, CUndoManager* manager, bool played) = 0;
    virtual void ExtendZoneNotesToPlayedEnds(CObject* zone, CUndoManager* manager, LONG subdivision) = 0;
    virtual void ConvertNotesToTuplet(CTrack* track, CUndoManager* manager, const CLocation& start,
                                      const CLocation& end, LONG tupletNumber, LONG voice, bool cleanUp,
                                      bool played) = 0;
};

}  // namespace KE
