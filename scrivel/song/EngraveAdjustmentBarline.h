#pragma once
// A mark inside a conductor measure where a barline of the performance
// really falls, and the meter the music takes from there. Re-barlining reads
// the marks; a measure keeps them in a chain sorted by position, and they are
// saved with the song.
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CConductorMeasure;
class CEngraveAdjustmentBarline;

// Undo state of an adjustment barline: the engraved object's, then
// position, next mark, both meters and the active flag. Left out: the tapped
// flag, set once when the mark is made and never changed.
class CEngraveAdjustmentBarlineUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CSlice position;
    CEngraveAdjustmentBarline* next = nullptr;
    CMeterDef meter;
    CMeterDef grouping;
    int active = 1;
};

class CEngraveAdjustmentBarline : public CEngrave {
    DECLARE_SERIAL(CEngraveAdjustmentBarline)
public:
    // For reading: both meters none.
    CEngraveAdjustmentBarline();
    // With a measure the mark joins the measure's chain (before marks at the
    // same position), marks the measure's layout changed and takes its meter
    // and beat grouping; without one both meters are none.
    CEngraveAdjustmentBarline(CUndoManager* undo, CConductorMeasure* measure, const CSlice& position, int active,
                              int tapped);
    CEngraveAdjustmentBarline(const CEngraveAdjustmentBarline&) = delete;
    CEngraveAdjustmentBarline& operator=(const CEngraveAdjustmentBarline&) = delete;

    // Base pass: the owner measure, the position, the next mark (so a chain is
    // written as nested objects) and both meters; pass 616: the active flag.
    void Serialize(CArchive& ar) override;

    // Unlinks the drawn barline that shows the mark.
    void Delete(CUndoManager* undo, int detach) override;
    // The drawn barline currently showing the mark (one per open score, chained).
    void SetLinkedOndrel(COndrel* drawn) override { m_pDrawn = drawn; }
    COndrel* GetLinkedOndrel() const override { return m_pDrawn; }
    // Positions are multiplied by n/d.
    void ScaleSlice(CUndoManager* undo, int d, int n) override;

    CConductorMeasure* GetMeasure() const;
    // Plain link changes: the measure's chain operations record them.
    void SetMeasure(CConductorMeasure* measure);
    CEngraveAdjustmentBarline* GetNext() const { return m_pNext; }
    void SetNext(CUndoManager* undo, CEngraveAdjustmentBarline* next);
    const CSlice& GetPosition() const { return m_position; }
    // Moves the mark within its measure, keeping the chain sorted.
    void SetPosition(CUndoManager* undo, const CSlice& position);
    // The owner measure's index with the position.
    CLocation GetLocation() const;
    const CMeterDef& GetMeter() const { return m_meter; }
    const CMeterDef& GetBeatGrouping() const { return m_grouping; }
    void SetMeters(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping);
    int IsActive() const { return m_bActive; }
    int IsTapped() const { return m_bTapped; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveAdjustmentBarlineUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveAdjustmentBarlineUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_position, s.position);
        visit(m_pNext, s.next);
        visit(m_meter, s.meter);
        visit(m_grouping, s.grouping);
        visit(m_bActive, s.active);
    }

private:
    CSlice m_position = CSlice(0, kSliceDenominator);
    CEngraveAdjustmentBarline* m_pNext = nullptr;
    CMeterDef m_meter;
    CMeterDef m_grouping;
    int m_bActive = 1;
    int m_bTapped = 0;
    COndrel* m_pDrawn = nullptr;
};

}  // namespace KE
