#pragma once
// CEnding: the bracket over the measures of a first or second ending, owned
// by the staff that shows endings; the staff rebuilds its endings from the
// conductor measures whenever its system is built.
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CStaff;

class CEnding : public COndrel {
    DECLARE_DYNAMIC(CEnding)

public:
    explicit CEnding(CStaff* staff);

    CStaff* GetStaff() const { return m_staff; }
    // The bracket's x range in system coordinates; false when its measures
    // lie outside the system.
    bool GetBracketRange(LONG& x0, LONG& x1) const;
    // Leaves the selection; the ending length stored with its first measure (0
    // without one).
    LONG GetLengthForEdit();

    // Rebuilds the staff's endings over its system's measures.
    static void BuildEndings(CStaff& staff);

    // Bit 0 pass 1 ... bit 15 pass 16; 0 for a continuation from the previous
    // system.
    WORD m_passMask = 0;
    LONG m_first = 0;
    LONG m_last = 0;
    bool m_openEnd = false;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Ending"; }
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    CStaff* m_staff;
};

class CEndingPtr : public COndrelPtr {
public:
    explicit CEndingPtr(CEnding* ending);
    CEndingPtr(CScore* score, LONG firstMeasure);
    CEndingPtr(const CEndingPtr& other) = default;

    COndrelPtr* Clone() const override { return new CEndingPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    LONG m_first = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
