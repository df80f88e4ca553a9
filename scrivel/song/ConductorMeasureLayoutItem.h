#pragma once
// One part's page and system breaks, keep marks, spacing and system
// adjustments at one conductor measure.
#include "scrivel/song/LayoutItem.h"

namespace KE {

class CConductorMeasure;

// Break kinds of the layout marks and of the queries below.
enum : int {
    kLayoutPageBreak = 1,
    kLayoutSystemBreak = 2,
    kLayoutKeepMeasure = 3,
    kLayoutKeepSystem = 4,
};

// Bits of the frozen-breaks byte.
enum : int {
    kFrozenPageBreak = 1,
    kFrozenSystemBreak = 2,
    kFrozenKeepMeasure = 4,
    kFrozenKeepSystem = 8,
};

class CConductorMeasureLayoutItem : public CLayoutItem {
    DECLARE_SERIAL(CConductorMeasureLayoutItem)
public:
    CConductorMeasureLayoutItem() = default;
    CConductorMeasureLayoutItem(CUndoManager* undo, CStaffArrangement* part, CConductorMeasure* measure)
        : CLayoutItem(undo, part), m_pMeasure(measure) {}

    void Serialize(CArchive& ar) override;

    int HasSettings() const override { return HasLayoutSettings(/*ignoreFrozen=*/false); }
    // With ignoreFrozen the frozen marks do not count as settings.
    virtual int HasLayoutSettings(bool ignoreFrozen) const;

    // 1 page break, 2 system break, 3 keep measure with previous, else 0.
    int GetBreakKind() const;
    // 4 when the system is kept with the previous one, else 0.
    int GetKeepSystemKind() const;

    // Setters record the item, then mark this measure and the one before it
    // for re-engraving. With frozen set the frozen bit is set instead of the field.
    void SetPageBreak(CUndoManager* undo, bool value, bool frozen);
    void SetSystemBreak(CUndoManager* undo, bool value, bool frozen);
    void SetKeepMeasureWithPrevious(CUndoManager* undo, bool value, bool frozen);
    void SetKeepSystemWithPrevious(CUndoManager* undo, bool value, bool frozen);
    void SetSpacingPercent(CUndoManager* undo, int value);
    void SetSystemExtent(CUndoManager* undo, int value);
    void SetSystemOffset(CUndoManager* undo, int value);
    void ClearFrozen(CUndoManager* undo);

    int GetSpacingPercent() const { return m_nSpacingPercent; }
    int GetSystemExtent() const { return m_nSystemExtent; }
    int GetSystemOffset() const { return m_nSystemOffset; }
    int GetPageBreak() const { return m_bPageBreak; }
    int GetSystemBreak() const { return m_bSystemBreak; }
    int GetKeepMeasureWithPrevious() const { return m_bKeepMeasureWithPrevious; }
    int GetKeepSystemWithPrevious() const { return m_bKeepSystemWithPrevious; }
    int GetFrozenBreaks() const { return m_nFrozenBreaks; }
    CConductorMeasure* GetMeasure() const { return m_pMeasure; }
    void SetMeasure(CConductorMeasure* measure) { m_pMeasure = measure; }

    // Self-snapshot with all the item's fields.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CConductorMeasureLayoutItem& s) {
        CLayoutItem::VisitSnapshotFields(visit, s);
        visit(m_nSpacingPercent, s.m_nSpacingPercent);
        visit(m_nSystemExtent, s.m_nSystemExtent);
        visit(m_nSystemOffset, s.m_nSystemOffset);
        visit(m_bPageBreak, s.m_bPageBreak);
        visit(m_bSystemBreak, s.m_bSystemBreak);
        visit(m_bKeepMeasureWithPrevious, s.m_bKeepMeasureWithPrevious);
        visit(m_bKeepSystemWithPrevious, s.m_bKeepSystemWithPrevious);
        visit(m_nFrozenBreaks, s.m_nFrozenBreaks);
        visit(m_pMeasure, s.m_pMeasure);
    }

private:
    void markMeasuresDirty();
    void setFlag(CUndoManager* undo, int& field, int bit, bool value, bool frozen);

    int m_nSpacingPercent = 100;
    int m_nSystemExtent = 0;
    int m_nSystemOffset = 0;
    int m_bPageBreak = 0;
    int m_bSystemBreak = 0;
    int m_bKeepMeasureWithPrevious = 0;
    int m_bKeepSystemWithPrevious = 0;
    int m_nFrozenBreaks = 0;
    CConductorMeasure* m_pMeasure = nullptr;
};

}  // namespace KE
