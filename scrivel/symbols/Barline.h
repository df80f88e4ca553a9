#pragma once
// CBarline: the vertical object a system places at the start (system-start
// line, 30001/5), the start repeat (30001/50) or the end (30002/90) of a
// vertical measure. One barline draws through every staff of the system, in
// groups of connected staves, with its style, repeat dots and the measure
// number; it is dragged sideways to widen or narrow its measure.
#include "scrivel/foundation/Location.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CEngraveBarlineLink;
class CScrivelDC;
class CSystem;

// Barline styles.
enum : LONG {
    kBarSingle = 0,
    kBarDouble = 1,
    kBarEnd = 2,
    kBarStart = 3,
    kBarEndAndStart = 4,
    kBarDotted = 5,
    kBarDashed = 6,
    kBarNone = 7,
};

class CBarline : public CVerticalObject {
    DECLARE_DYNAMIC(CBarline)

public:
    // Enters the time column of the slice in the vertical measure.
    CBarline(CVerticalMeasure* measure, const CSlice& slice, CEngraveBarlineLink* engraved);

    LONG GetStyle() const;
    // The end barline of a system's last measure shows a start as single and
    // an end-and-start as an end (the next system begins with the repeat).
    LONG GetShownStyle() const;
    // Undoable; a barline without an engraved barline makes its measure's.
    void SetStyle(LONG style);
    // The style of a barline without an engraved barline (the start repeat's),
    // the song untouched.
    void SetOwnStyle(LONG style) { m_style = style; }
    // Binds the barline to the measure's engraved barline as the song holds it
    // now (none: a single line); a kept measure may have lost or regained one.
    void FollowEngraved(CEngraveBarlineLink* engraved);
    bool IsSystemStart() const;
    bool IsStartRepeat() const;
    bool IsEnd() const;
    LONG GetMeasureIndex() const;
    CSystem* GetSystem() const;
    // The number shown at the barline and its rectangle; false when none is.
    bool DrawMeasureNumber(COndrelDC* dc, bool draw, CRect& rect);
    bool HasDefaultWidth() const;
    void ResetWidth();
    LONG GetDragOffset() const { return m_dragOffset; }

    bool m_dotsAfter = false;
    bool m_dotsBefore = false;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Barline"; }
    void GetOffset(CPoint& offset) const override { offset = CPoint(m_dragOffset, 0); }
    bool IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                        CPoint parentOrigin) override;
    void LinkEngrave(CEngraveLink* engrave) override;
    // Only an engraved barline.
    void SetEngrave(CEngraveLink* engrave) override;
    void HideForDrag(COndrelDC* dc, COndrelWindow* window) override {}
    void DrawSelf(COndrelDC* dc) override;
    LONG GetHandleCount() const override;
    bool IsMovable() const override { return GetHandleCount() > 0; }
    bool GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) override;
    void MoveBy(LONG dx, LONG dy, COndrelDC* dc, LONG& outFlag, DWORD extra) override;
    void EndDrag(COndrelDC* dc, DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5, DWORD w6) override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void AccumulateSides(CAccumulateSide& info) override;
    // ---- CVerticalObject ----
    // The spacing sees the line only: the number above the staff takes no
    // room from the columns, whichever system the measure stood in before.
    LONG GetStackOffset(const CBlockRegion& profile, bool real, CLayoutDC* dc) override;
    void AddToStackProfile(CBlockRegion& profile, LONG x, CLayoutDC* dc) override;

    // The measure width a drag gives: the old percentage scaled by
    // (width + offset) / width, rounded down.
    static LONG DraggedPercentage(LONG width, LONG offset, LONG oldPercentage);

private:
    CEngraveBarlineLink* m_engraved = nullptr;
    LONG m_style = kBarSingle;
    LONG m_dragOffset = 0;
    bool m_numberLeftOut = false;
};

// A handle to a barline: its location.
class CBarlinePtr : public COndrelPtr {
public:
    explicit CBarlinePtr(CBarline* barline);
    CBarlinePtr(CScore* score, const CLocation& location);
    CBarlinePtr(const CBarlinePtr& other) = default;

    COndrelPtr* Clone() const override { return new CBarlinePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CLocation m_location;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
