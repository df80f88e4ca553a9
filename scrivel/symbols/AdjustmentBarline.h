#pragma once
// CAdjustmentBarline: the drawn form of a conductor measure's adjustment mark
// (where a barline of the performance really falls): a special barline
// through the system with the meter it starts as a label. Page layout makes
// one in each vertical measure for each mark; the user selects, moves and
// re-meters the marks through it. CAdjustmentBarlinePtr is its handle.
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CEngraveAdjustmentBarline;
class CScore;
class CSystem;
class CVerticalMeasure;

// The hit part of a point on the meter label rather than on the line.
constexpr LONG kAdjustmentLabelPart = 1;

class CAdjustmentBarline : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(CAdjustmentBarline)

public:
    // Links itself to the mark and joins the vertical measure's list.
    CAdjustmentBarline(CVerticalMeasure* measure, CEngraveAdjustmentBarline* mark, LONG number);
    ~CAdjustmentBarline() override;
    CAdjustmentBarline(const CAdjustmentBarline&) = delete;
    CAdjustmentBarline& operator=(const CAdjustmentBarline&) = delete;

    // Null once the mark is gone.
    CEngraveAdjustmentBarline* GetMark() const;
    CVerticalMeasure* GetVerticalMeasure() const { return m_measure; }
    LONG GetNumber() const { return m_number; }
    LONG GetMeasureIndex() const;
    CSlice GetSlice() const;
    bool IsActive() const;
    void SetXOffset(LONG x) { m_xOffset = x; }

    void GetMeters(CMeterDef& meter, CMeterDef& grouping) const;
    void SetMeters(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping);
    // The own meters when set; else, with nextOnly, the next barline's
    // (whatever they hold) or the meters the measure shows; without it, the
    // first later barline's that are set, or the meters shown by the measure
    // of the last barline looked at.
    void GetEffectiveMeters(CMeterDef& meter, CMeterDef& grouping, bool nextOnly) const;
    // The neighbour in the measure; across measures, the first (last) of the
    // nearest later (earlier) measure that has any.
    CAdjustmentBarline* GetNext(bool acrossMeasures) const;
    CAdjustmentBarline* GetPrevious(bool acrossMeasures) const;
    // Moves the mark to the location; a mark standing there goes. The tracks'
    // measures around both places are marked for engraving.
    void MoveTo(CUndoManager* undo, const CLocation& target);

    // Drops the barlines of a system whose marks are gone, makes one for
    // each mark without one (numbered on from `number`) and places them.
    static void RebuildForSystem(CSystem& system, LONG& number);
    // A new active mark at a location of a laid-out measure, a start within
    // 15 ticks of the measure's start snapped to it; tapped marks come from
    // the play position. Null when the measure is not laid out or has a mark
    // there already.
    static CEngraveAdjustmentBarline* AddMarkAt(CScore& score, const CLocation& target, bool tapped);
    // A tapped mark at a tick of the play position.
    static CEngraveAdjustmentBarline* AddMarkAtPlayedTick(CScore& score, LONG tick);

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Barline"; }
    COndrel* GetParent() const override;
    bool GetOwnLocation(CLocation& location) const override;
    bool GetLocation(CLocation& location) const override { return GetOwnLocation(location); }
    void GetOffset(CPoint& offset) const override { offset = CPoint(m_xOffset, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                        CPoint parentOrigin) override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    // Only an adjustment mark's link.
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override { return m_engrave; }
    void DrawSelf(COndrelDC* dc) override;

private:
    // What the drawn-object base asks of the mark.
    class CMarkLink : public CEngraveLink {
    public:
        explicit CMarkLink(CEngraveAdjustmentBarline* mark) : m_mark(mark) {}
        COndrel* GetDrawnTwin() const override;
        // Only an adjustment barline (or none).
        void SetDrawnTwin(COndrel* twin) override;
        void DeleteFromSong(CUndoManager* undo, bool flag) override;
        CEngraveAdjustmentBarline* m_mark;
    };

    // The label's box relative to the own origin; empty without a meter.
    CRect labelBox(COndrelDC* dc) const;
    void getTopAndBottom(LONG& top, LONG& bottom) const;

    CVerticalMeasure* m_measure;
    LONG m_xOffset = 0;
    LONG m_number;
    CMarkLink m_link;
    CEngraveLink* m_engrave = nullptr;
};

// A handle to an adjustment barline: its measure and its mark's position.
class CAdjustmentBarlinePtr : public COndrelPtr {
public:
    explicit CAdjustmentBarlinePtr(CAdjustmentBarline* barline);
    CAdjustmentBarlinePtr(CScore* score, const CLocation& location);
    CAdjustmentBarlinePtr(const CAdjustmentBarlinePtr& other) = default;

    COndrelPtr* Clone() const override { return new CAdjustmentBarlinePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CLocation m_location;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
