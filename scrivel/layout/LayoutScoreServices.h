/*
 * Sits between the abstract service interface and the classes that know the drawn symbols: a query
 * is either implemented over the layout and song objects or answered inline with an empty value.
 * The inline answers are null, 0, false, a default location or a cleared list, so code that asks
 * about chords or ties can run with the layout alone. The class adds no fields; a call gets the
 * score, track or object it concerns as an argument.
 */
#pragma once
// CLayoutScoreServices: the score's services as far as the layout and the
// song model answer them: pages, systems, staves, staff measures, vertical
// measures and time columns, locations and tuplet zones. What only the drawn
// symbols know (note heads, chords, rests, ties, beams, texts) answers
// "nothing" here; the symbols derive from this class and fill it in.
#include "scrivel/score/ScoreServices.h"

namespace KE {

// Overrides should keep the rule for results passed by reference: they are set even when the
// answer is empty, except in GetTrackMeasureMeter and GetOrnamentSpan, which leave them untouched
// when they return false.
class CLayoutScoreServices : public CScoreServices {
public:
    // ---- classes ----
    const CRuntimeClass* NoteHeadClass() const override { return nullptr; }
    const CRuntimeClass* ChordClass() const override { return nullptr; }
    const CRuntimeClass* RestClass() const override { return nullptr; }
    const CRuntimeClass* TieClass() const override { return nullptr; }
    const CRuntimeClass* BeamClass() const override { return nullptr; }
    const CRuntimeClass* ArticulationClass() const override { return nullptr; }
    const CRuntimeClass* LyricClass() const override { return nullptr; }
    const CRuntimeClass* MeasureClass() const override;
    const CRuntimeClass* StaffClass() const override;
    const CRuntimeClass* TextCellClass() const override { return nullptr; }
    void GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const override;

    // ---- layout ----
    CScorePage* CreatePage(CScore* score, LONG pageIndex, LONG firstMeasure) override;
    void GetSystemMeasures(COndrel* system, LONG& first, LONG& count) override;
    COndrel* FindStaffOfTrack(COndrel* system, CTrack* track) override;
    COndrel* GetStaffMeasure(COndrel* staff, LONG measure, LONG systemFirstMeasure) override;
    COndrel* GetMeasureOfCell(const COndrel* cell) override;
    COndrel* GetVerticalMeasure(CScore* score, LONG measure) override;
    // With `create` set the call may add a column to the vertical measure, so code that merely
    // reads passes false and expects null.
    COndrel* GetVerticalSlice(COndrel* verticalMeasure, const CSlice& slice, bool create) override;
    // `continueOn` lets the search leave the given measure; without it a measure that has no
    // further column gives null.
    COndrel* FindSliceAfter(COndrel* verticalMeasure, const CSlice& slice, bool continueOn) override;
    COndrel* FindSliceBefore(COndrel* verticalMeasure, const CSlice& slice, bool continueOn) override;
    COndrel* GetNextVerticalSlice(COndrel* column, bool continueOn) override;
    COndrel* GetPreviousVerticalSlice(COndrel* column, bool continueOn) override;
    COndrel* FindChordCell(COndrel* column, CTrack* track) override;
    CSlice GetColumnSlice(COndrel* column) override;
    void GetVoiceChords(COndrel* cell, COndrel*& single, COndrel*& upper, COndrel*& lower, bool includeRests) override;
    COndrel* GetCellOfChord(COndrel* chord) override { return nullptr; }

    // ---- chords, rests and note heads: the symbols' ----
    COndrel* GetChordOfNoteHead(COndrel*) override { return nullptr; }
    COndrel* GetFirstNoteHead(COndrel*) override { return nullptr; }
    COndrel* GetNextNoteHead(COndrel*) override { return nullptr; }
    LONG GetVoice(COndrel*) override { return 0; }
    LONG GetChordKind(COndrel*) override { return 0; }
    LONG GetPlayedLength(COndrel*) override { return 0; }
    COndrel* GetBeam(COndrel*) override { return nullptr; }
    COndrel* GetArticulation(COndrel*) override { return nullptr; }
    COndrel* GetChordOfArticulation(COndrel*) override { return nullptr; }
    CObject* GetGraceNoteGroup(COndrel*) override { return nullptr; }
    LONG GetCollapsedTieLength(COndrel*) override { return 0; }
    bool HasUntiedNote(COndrel*) override { return false; }
    // Both locations keep the caller's values here, so they may be read only after a true result.
    bool GetOrnamentSpan(COndrel*, CLocation&, CLocation&) override { return false; }
    // Cleared, so that a list reused from one beam to the next does not carry old chords along.
    void GetChordsOfBeam(COndrel*, std::vector<COndrel*>& chords) override { chords.clear(); }
    // A location has no null, so the empty answer is a default one that the caller cannot
    // recognise by a pointer test.
    CLocation GetNoteHeadEndLocation(COndrel*) override { return CLocation(); }
    // 0 is also the lowest valid pitch, so the value alone does not tell whether there was a note
    // head.
    LONG GetPitch(COndrel*) override { return 0; }
    COndrel* GetOutgoingTie(COndrel*) override { return nullptr; }
    COndrel* GetPreviousTiedNoteHead(COndrel*) override { return nullptr; }
    COndrel* GetNextTiedNoteHead(COndrel*) override { return nullptr; }
    COndrel* GetTieStart(COndrel*) override { return nullptr; }
    LONG GetTextCellFontSlot(COndrel*) override { return 0; }
    void ResetTextCellWidth(COndrel*) override {}

    // ---- song ----
    CLocation OffsetLocation(CScore* score, const CLocation& location, LONG ticks) override;
    CLocation NormaliseLocation(CScore* score, const CLocation& location) override;
    bool GetTrackMeasureMeter(CTrack* track, LONG measure, CMeterDef& meter) override;
    CObject* FindZoneAt(CTrack* track, LONG measure, LONG voice, const CSlice& slice) override;
    LONG GetZoneTupletNumber(CObject* zone) override;
    CSlice GetZoneStart(CObject* zone) override;
    CSlice GetZoneEnd(CObject* zone) override;
    void ConvertZoneToNonTuplet(CObject* zone, CUndoManager* manager, bool played) override;
    void ExtendZoneNotesToPlayedEnds(CObject* zone, CUndoManager* manager, LONG subdivision) override;
    // The implementation raises an internal error, so a derived class has to override this before
    // tuplets can be made from notes.
    void ConvertNotesToTuplet(CTrack* track, CUndoManager* manager, const CLocation& start, const CLocation& end,
                              LONG tupletNumber, LONG voice, bool cleanUp, bool played) override;
};

}  // namespace KE
