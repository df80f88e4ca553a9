#pragma once
// A tuplet zone of a track measure: from its start to the start of the next
// zone of the same voices, the notes of one voice group (single, upper or
// lower) are written plain or as a tuplet of a given number. The measure's
// zones tile it in every voice group; note entry snaps to a zone's grid and
// every written duration is checked against the zone that covers it.
#include <cstdint>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackPosition.h"
#include "scrivel/song/VoiceGroups.h"

namespace KE {

class CTrackMeasureNote;
class CTrackMeasureSlice;

// Engine errors of the zone checks.
enum : int {
    kErrTupletNoteOffGrid = 11001,
    kErrTupletNoteEndOffGrid = 11002,
    kErrTupletNoteWithoutTuplet = 11003,
    kErrTupletMisaligned = 11004,
    kErrTupletSpanIrregular = 11005,
    kErrTupletNoteNotTiedAtEnd = 11007,
    kErrCombineTupletsMismatch = 10220,
    kErrCombineTupletsMisaligned = 10221,
};

// A position multiplied by b/a (a, b > 0): exact where the 1920 grid holds
// the result, else cut to the tick toward zero; sentinels stay as they are.
CSlice ScaleSlicePosition(const CSlice& slice, int a, int b);

// Undo state of a zone: the position's, then all the zone's fields.
class CTrackMeasureZoneUndoSnapshot : public CTrackPositionUndoSnapshot {
public:
    class CTrackMeasureZone* next = nullptr;
    class CTrackMeasureZone* prev = nullptr;
    CSlice start;
    int voiceGroup = 0;
    int tupletNumber = 0;
    int ornamentOnly = 0;
    int empty = 0;
};

class CTrackMeasureZone : public CTrackPosition {
    DECLARE_SERIAL(CTrackMeasureZone)
public:
    CTrackMeasureZone();
    // With a measure the zone inserts itself into the measure's zone list.
    CTrackMeasureZone(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int voiceGroup,
                      int tupletNumber);
    ~CTrackMeasureZone() override;

    void Serialize(CArchive& ar) override;

    // ---- CTrackPosition ----
    CTrackMeasure* GetTrackMeasure() const override;
    // Multiplies the start by b/a; the tuplet number follows when it stays a triplet.
    virtual void Rescale(CUndoManager* undo, int a, int b);

    // ---- fields ----
    CTrackMeasureZone* GetNext() const { return m_pNext; }
    CTrackMeasureZone* GetPrev() const { return m_pPrev; }
    void SetNext(CTrackMeasureZone* zone) { m_pNext = zone; }
    void SetPrev(CTrackMeasureZone* zone) { m_pPrev = zone; }
    const CSlice& GetStart() const { return m_start; }
    int GetVoiceGroup() const { return m_nVoiceGroup; }
    int GetTupletNumber() const { return m_nTuplet; }
    int IsTuplet() const { return m_nTuplet > 0; }
    int IsSplit() const { return m_nVoiceGroup == kVoiceUpper || m_nVoiceGroup == kVoiceLower; }
    int GetOrnamentOnlyFlag() const { return m_bOrnamentOnly; }
    int GetEmptyFlag() const { return m_bEmpty; }
    // Undoable setters.
    void SetStart(CUndoManager* undo, const CSlice& start);
    void SetVoiceGroup(CUndoManager* undo, int group);
    void SetTupletNumber(CUndoManager* undo, int number);

    // ---- queries ----
    // The start of the first later zone of the same voices, else the measure length.
    void GetEndSlice(CSlice& out) const;
    CSlice GetEndSlice() const {
        CSlice s;
        GetEndSlice(s);
        return s;
    }
    // The zone end as a location of its measure, normalised by the meter.
    CLocation GetEndLocation() const;
    int Covers(const CSlice& slice) const;
    CTrackMeasureSlice* FirstSliceFrom() const;
    CTrackMeasureZone* FindNextOfGroup(bool stopAtSingle) const;
    CTrackMeasureZone* FindPreviousOfVoice() const;
    void GetVoiceLayoutEnd(CSlice& out) const;

    // ---- tuplet grid ----
    // (end - start) / tuplet number in ticks; 0 for a plain zone.
    LONG GetTupletUnitTicks() const;
    bool IsOnTupletGrid(const CSlice& slice, int subdivision) const;
    // False, with `out` untouched, when the zone is too short for the grid.
    bool RoundUpToTupletGrid(CSlice& out, const CSlice& slice, int subdivision) const;

    // ---- checks (report through the last engine error and answer false) ----
    bool CheckZone(bool checkEnds, bool checkTies);
    // A note of this zone's voice group written at `slice`.
    bool CheckNoteInZone(CTrackMeasureNote* note, const CSlice& slice, const CLocation& zoneEnd, bool checkEnds,
                         bool checkTies);
    // The plain-grid checks of a note in a plain zone, or with no zone at all (null).
    static bool CheckNoteWithoutZone(CTrackMeasureNote* note, const CSlice& slice, bool checkEnds,
                                     const CTrackMeasureZone* zone, const CLocation& zoneEnd);

    // ---- grace-note helpers ----
    bool HasGraceGroupSpan() const;
    void SnapIntoZone(CSlice& out, const CSlice& position, const CSlice& limit) const;

    // ---- editing ----
    void SplitAt(CUndoManager* undo, const CSlice& slice);
    void SplitVoices(CUndoManager* undo, bool relink);
    void SplitInHalf(CUndoManager* undo);
    bool RemoveTuplet(CUndoManager* undo, bool byPlayedPosition);
    void ConvertToNonTuplet(CUndoManager* undo, bool byPlayedPosition);
    void FitNoteEnds(CUndoManager* undo, const CSlice& from, const CSlice& to);
    void ExtendNotesToPlayedEnds(CUndoManager* undo, int subdivision);
    bool UpdateEmptyFlag(CUndoManager* undo);
    bool UpdateOrnamentOnlyFlag(CUndoManager* undo, CTrackMeasure* measure, int measureIndex);
    bool DissolveIfUnused(CUndoManager* undo, CTrackMeasure* measure, int measureIndex, bool strict);

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackMeasureZoneUndoSnapshot& s) {
        CTrackPosition::VisitSnapshotFields(visit, s);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
        visit(m_start, s.start);
        visit(m_nVoiceGroup, s.voiceGroup);
        visit(m_nTuplet, s.tupletNumber);
        visit(m_bOrnamentOnly, s.ornamentOnly);
        visit(m_bEmpty, s.empty);
    }

private:
    // A measure of nothing keeps its zone's fields in its own record.
    friend class CTrackMeasure;
    // Whether the voice of a note belongs to this zone.
    bool holdsVoice(int voice) const;
    bool holdsFirstPieceOfVoice() const;

    // Ordered to pack (every measure has a zone): the small fields take the
    // rest of the position's last word, at the widths the song file gives
    // them (the voice group at most 2, the tuplet number a signed word, the
    // flags a byte each).
    std::int8_t m_nVoiceGroup = kVoiceSingle;
    std::int16_t m_nTuplet = 0;
    std::uint8_t m_bOrnamentOnly = 0;
    std::uint8_t m_bEmpty = 0;
    CSlice m_start = CSlice(0, kSliceDenominator);
    CTrackMeasureZone* m_pNext = nullptr;
    CTrackMeasureZone* m_pPrev = nullptr;
};

}  // namespace KE
