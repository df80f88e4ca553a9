#pragma once
// Extra horizontal space over a range of a conductor measure. A measure's
// records form a chain in ascending order and never overlap.
#include "platform/core/Object.h"
#include "scrivel/foundation/Slice.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CConductorMeasureHorzSpace;

// Undo state of a space record: all its fields.
class CConductorMeasureHorzSpaceUndoSnapshot : public CUndoSnapshot {
public:
    int amount = 0;
    CSlice from, to;
    CConductorMeasureHorzSpace* next = nullptr;
};

class CConductorMeasureHorzSpace : public CObject, public CUndoObj {
    DECLARE_SERIAL(CConductorMeasureHorzSpace)
public:
    CConductorMeasureHorzSpace() : CUndoObj(nullptr) {}
    CConductorMeasureHorzSpace(CUndoManager* undo, int amount, const CSlice& from, const CSlice& to,
                               CConductorMeasureHorzSpace* next)
        : CUndoObj(undo), m_nAmount(amount), m_from(from), m_to(to), m_pNext(next) {}
    CConductorMeasureHorzSpace(const CConductorMeasureHorzSpace&) = delete;
    CConductorMeasureHorzSpace& operator=(const CConductorMeasureHorzSpace&) = delete;

    // Amount, range, then the next record as an object reference, so that a
    // measure's chain is written as nested objects.
    void Serialize(CArchive& ar) override;

    int GetAmount() const { return m_nAmount; }
    const CSlice& GetFrom() const { return m_from; }
    const CSlice& GetTo() const { return m_to; }
    CConductorMeasureHorzSpace* GetNext() const { return m_pNext; }

    void SetAmount(CUndoManager* undo, int amount);
    void SetRange(CUndoManager* undo, const CSlice& from, const CSlice& to);
    void SetNext(CUndoManager* undo, CConductorMeasureHorzSpace* next);
    // The share of the amount that lies before x, truncated toward zero.
    int ShareBefore(const CSlice& x) const;

    CUndoSnapshot* CreateSnapshot() override { return new CConductorMeasureHorzSpaceUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CConductorMeasureHorzSpaceUndoSnapshot& s) {
        visit(m_nAmount, s.amount);
        visit(m_from, s.from);
        visit(m_to, s.to);
        visit(m_pNext, s.next);
    }

private:
    int m_nAmount = 0;
    CSlice m_from;
    CSlice m_to;
    CConductorMeasureHorzSpace* m_pNext = nullptr;
};

}  // namespace KE
