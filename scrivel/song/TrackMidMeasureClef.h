#pragma once
// A clef change inside a track measure. Its position carries the tick offset
// -10001, so that under the slice order it sorts before the note slices at the
// same fraction of the measure: a clef applies to the notes that start there.
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

constexpr LONG kMidMeasureClefOffset = -10001;

// Undo state of a mid-measure clef: the position's, then all the clef's fields.
class CTrackMidMeasureClefSnapshot : public CTrackPositionUndoSnapshot {
public:
    int clef = 0;
    CSlice position;
    class CTrackMidMeasureClef* next = nullptr;
    class CTrackMidMeasureClef* prev = nullptr;
};

class CTrackMidMeasureClef : public CTrackPosition {
    DECLARE_SERIAL(CTrackMidMeasureClef)
public:
    CTrackMidMeasureClef();
    // With a measure the clef is inserted into the measure's clef list.
    CTrackMidMeasureClef(CUndoManager* undo, const CSlice& position, int clef, CTrackMeasure* measure);
    ~CTrackMidMeasureClef() override;

    void Serialize(CArchive& ar) override;

    CTrackMeasure* GetTrackMeasure() const override;

    // Undo-saves the clef and its measure with the song's manager, stores the
    // code and marks the measure dirty.
    void SetClef(int clef);

    int GetClef() const { return m_nClef; }
    const CSlice& GetPosition() const { return m_position; }
    CTrackMidMeasureClef* GetNext() const { return m_pNext; }
    CTrackMidMeasureClef* GetPrev() const { return m_pPrev; }
    void SetNext(CTrackMidMeasureClef* clef) { m_pNext = clef; }
    void SetPrev(CTrackMidMeasureClef* clef) { m_pPrev = clef; }
    // The position of any slice value as a clef position.
    static CSlice AsClefPosition(const CSlice& slice) {
        CSlice s = slice;
        s.m_offset = kMidMeasureClefOffset;
        return s;
    }

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackMidMeasureClefSnapshot& s) {
        CTrackPosition::VisitSnapshotFields(visit, s);
        visit(m_nClef, s.clef);
        visit(m_position, s.position);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
    }

private:
    int m_nClef = 1377;
    CSlice m_position = CSlice(0, kSliceDenominator, kMidMeasureClefOffset);
    CTrackMidMeasureClef* m_pNext = nullptr;
    CTrackMidMeasureClef* m_pPrev = nullptr;
};

}  // namespace KE
