#pragma once
// The manual layout settings of one part at one measure. Each conductor
// measure and each track measure keeps a list of these (CLayout), at most one
// item per part, made when a part first needs a setting there.
#include "platform/core/Object.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CStaffArrangement;

class CLayoutItem : public CObject, public CUndoObj {
    DECLARE_SERIAL(CLayoutItem)
public:
    // For dynamic creation and for snapshots: records nothing.
    CLayoutItem() : CUndoObj(nullptr) {}
    CLayoutItem(CUndoManager* undo, CStaffArrangement* part) : CUndoObj(undo), m_pPart(part) {}
    ~CLayoutItem() override = default;
    CLayoutItem(const CLayoutItem&) = delete;
    CLayoutItem& operator=(const CLayoutItem&) = delete;

    // The part as an object reference; kinds of items add their fields.
    void Serialize(CArchive& ar) override;

    // Whether the item holds anything a part would miss if it were removed.
    virtual int HasSettings() const { return 0; }

    CStaffArrangement* GetPart() const { return m_pPart; }
    CLayoutItem* GetNext() const { return m_pNext; }
    void SetPart(CUndoManager* undo, CStaffArrangement* part);
    void SetNext(CUndoManager* undo, CLayoutItem* next);

    // Self-snapshot: the undo state is a clone of the item, with all its fields.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CLayoutItem& s) {
        visit(m_pPart, s.m_pPart);
        visit(m_pNext, s.m_pNext);
    }

protected:
    CStaffArrangement* m_pPart = nullptr;
    CLayoutItem* m_pNext = nullptr;
};

}  // namespace KE
