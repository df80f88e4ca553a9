#pragma once
// CVerticalMeasureLayoutObject: the drawn mark of one layout setting of the
// current part at a measure: a page break, a system break, a measure kept
// with the previous one or a system kept with the previous one. Page layout
// makes one per setting in the vertical measure's two mark slots; the layout
// tool shows, selects and deletes them, and deleting one clears its setting.
// Only the screen shows them, and only while the score shows layout marks.
// CVerticalMeasureLayoutObjectPtr is its handle.
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CScore;
class CSystem;
class CVerticalMeasure;

class CVerticalMeasureLayoutObject : public COndrel {
    DECLARE_DYNAMIC(CVerticalMeasureLayoutObject)

public:
    // Takes the measure's slot of its kind (kLayoutPageBreak .. kLayoutKeepSystem).
    CVerticalMeasureLayoutObject(CVerticalMeasure* measure, int kind);
    CVerticalMeasureLayoutObject(const CVerticalMeasureLayoutObject&) = delete;
    CVerticalMeasureLayoutObject& operator=(const CVerticalMeasureLayoutObject&) = delete;

    int GetKind() const { return m_kind; }
    CVerticalMeasure* GetVerticalMeasure() const { return m_measure; }
    bool IsKeepSystemMark() const;

    // Brings the marks of the system's measures in line with the current
    // part's settings: a mark of the right kind stays, others are replaced or go.
    static void RebuildForSystem(CSystem& system);

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override;
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    // Always leaves the measure's slot first.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    // The user deleted the mark: its setting of the current part is cleared.
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    // An editing aid: it takes no room in the layout.
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    bool shown(COndrelDC* dc) const;

    CVerticalMeasure* m_measure;
    int m_kind;
};

// A handle to a layout mark: its measure and whether it is the keep-system mark.
class CVerticalMeasureLayoutObjectPtr : public COndrelPtr {
public:
    explicit CVerticalMeasureLayoutObjectPtr(CVerticalMeasureLayoutObject* mark);
    CVerticalMeasureLayoutObjectPtr(CScore* score, LONG measure, bool keepSystem);
    CVerticalMeasureLayoutObjectPtr(const CVerticalMeasureLayoutObjectPtr& other) = default;

    COndrelPtr* Clone() const override { return new CVerticalMeasureLayoutObjectPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    LONG m_measure = 0;
    bool m_keepSystem = false;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
