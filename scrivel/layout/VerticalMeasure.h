#pragma once
// CVerticalMeasure: one measure of the song across all staves of a system:
// its horizontal geometry (left and right x in the system, width), its time
// columns in position order, its meter and end position, and its place in a
// multi-measure rest. The engraving pass makes it; re-pagination moves it
// between systems; horizontal spacing sets its widths and positions.
#include <optional>
#include <string>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CBarline;
class CEngraveAdjustmentBarline;
class CSpaceObject;
class CSystem;
struct CMeasureSpacing;

// Orders of the before-start and after-end columns.
enum : LONG {
    kOrderStartBarline = 5,
    kOrderLeadingSpace = 10,
    kOrderClef = 20,
    kOrderKeySignature = 30,
    kOrderMeter = 40,
    kOrderStartRepeat = 50,
    kOrderTrailingSpace = 60,
    kOrderEndBarline = 90,
};

// How FindSliceFrom and FindSliceBackFrom search.
struct CSliceSearch {
    // Go on into the following (preceding) vertical measures of the score.
    bool across = false;
    bool realOnly = false;
    // A slice at the position itself is found.
    bool includeEqual = false;
    // Only a slice with an object that passes it is found.
    std::optional<CSliceObjectFilter> filter;
};

class CVerticalMeasure : public COndrel {
    DECLARE_DYNAMIC(CVerticalMeasure)

public:
    CVerticalMeasure(CSystem* system, LONG measureIndex, const CMeterDef& meter);
    ~CVerticalMeasure() override;

    LONG GetMeasureIndex() const { return m_index; }
    CSystem* GetSystem() const { return m_system; }
    void SetSystem(CSystem* system) { m_system = system; }
    const CMeterDef& GetMeter() const { return m_meter; }
    void SetMeter(const CMeterDef& meter) { m_meter = meter; }

    // ---- multi-measure rests: 0 none; n > 0 first of n; -1 inner; -2 last ----
    LONG GetMultiRestState() const { return m_multiRest; }
    LONG GetMultiRestFirst() const { return m_multiRestFirst; }
    void SetMultiRestState(LONG state, LONG first) { m_multiRest = state, m_multiRestFirst = first; }
    // A member that takes no width of its own (all but the last).
    bool IsFolded() const { return m_multiRest > 0 || m_multiRest == -1; }
    // The span's first measure and length; false outside a span.
    bool GetMeasureNumber(LONG& first, LONG& count) const;

    // ---- slices ----
    // The slice at exactly that position; with create a new one in order.
    CVerticalSlice* GetVerticalSlice(const CSlice& position, bool create);
    const std::vector<CVerticalSlice*>& GetSlices() const { return m_slices; }
    CVerticalSlice* GetFirstSlice() const { return m_slices.empty() ? nullptr : m_slices.front(); }
    CVerticalSlice* GetLastSlice() const { return m_slices.empty() ? nullptr : m_slices.back(); }
    CVerticalSlice* GetNextSlice(const CVerticalSlice* slice) const;
    CVerticalSlice* GetPreviousSlice(const CVerticalSlice* slice) const;
    CVerticalSlice* GetFirstRealSlice() const;
    // The first slice after (or last before) the position in this measure.
    CVerticalSlice* FindSliceAfter(const CSlice& position, bool realOnly) const;
    CVerticalSlice* FindSliceBefore(const CSlice& position, bool realOnly) const;
    // The last slice at or before and the first at or after the position.
    void FindSlicesAround(const CSlice& position, CVerticalSlice*& before, CVerticalSlice*& after) const;
    // The first slice at or after (the last at or before) the position that
    // the search accepts, or null.
    CVerticalSlice* FindSliceFrom(const CSlice& position, const CSliceSearch& search) const;
    CVerticalSlice* FindSliceBackFrom(const CSlice& position, const CSliceSearch& search) const;
    // x of one of this measure's slices from the measure's left edge.
    LONG GetSlicePosition(const CVerticalSlice& slice) const;
    // Only the slice's own deletion calls it.
    void UnlinkSlice(CVerticalSlice* slice);
    // Deletes every slice whose chain of objects is empty.
    void DeleteEmptySlices();

    // ---- positions ----
    // x of a position relative to the measure's left edge: the slice's x, or
    // interpolated between the real slices around it (the measure's ends
    // where none is).
    LONG GetXOfPosition(const CSlice& position) const;
    // The same interpolation over slices that hold chords only.
    LONG GetXOfPositionByChords(const CSlice& position) const;
    // x of a tick from the measure start; flags before the measure and after its end.
    LONG GetXOfTick(LONG tick, bool& beforeStart, bool& afterEnd) const;
    LONG GetAbsoluteLeft() const;
    LONG GetAbsoluteRight() const;

    // ---- barlines ----
    // The barline standing exactly at the position, or null.
    CBarline* FindBarlineAtSlice(const CSlice& position) const;
    // The line the measure starts at: the system's start barline for its
    // first measure, else the previous measure's end barline (null when none).
    CBarline* GetStartBarline() const;

    // ---- space objects ----
    CSpaceObject* AddLeadingSpace();
    CSpaceObject* AddTrailingSpace();
    CSpaceObject* GetLeadingSpace() const;
    CSpaceObject* GetTrailingSpace() const;

    // ---- end position (set by the engraving pass) ----
    const CSlice& GetMeasureEndPosition() const;
    void SetMeasureEndPosition(const CSlice& end) { m_end = end; }
    bool HasMeasureEndPosition() const { return m_end.IsDefined(); }

    // ---- horizontal geometry (system coordinates) ----
    LONG GetLeftX() const { return m_leftX; }
    LONG GetRightX() const { return m_rightX; }
    void SetLeftRight(LONG left, LONG right) { m_leftX = left, m_rightX = right; }
    LONG GetWidthInSystem() const { return m_rightX - m_leftX; }
    LONG GetWidth() const { return m_width; }
    LONG GetTotalIdealWidth() const { return m_totalIdeal; }
    void SetWidths(LONG width, LONG totalIdeal) { m_width = width, m_totalIdeal = totalIdeal; }
    // Sets each slice's x, ideal width and width and the measure's width and
    // total ideal width; returns the width.
    LONG ComputeWidth(const CMeasureSpacing& spacing);

    // ---- the conductor measure (undoable) ----
    // Its ending: passes, length in measures and whether it is open; marks
    // the measure's column for engraving. The play order is not recompiled.
    void SetRepeatValues(int endingMask, int endingLength, bool openEnding);
    // The page and system break of the song's current part.
    void SetLayoutItems(bool pageBreak, bool systemBreak);

    // ---- adjustment barlines ----
    // The drawn adjustment barlines (the symbols' class, placed by their own
    // location), ordered by slice; equal slices in order of arrival.
    const std::vector<COndrel*>& GetAdjustmentBarlines() const { return m_adjustmentBarlines; }
    void AddAdjustmentBarline(COndrel* barline);
    // Only the barline's own deletion calls it.
    void RemoveAdjustmentBarline(COndrel* barline);
    // The drawn adjustment barline whose mark stands at the slice, or null.
    COndrel* FindAdjustmentBarline(const CSlice& slice) const;
    // A new mark of the conductor measure at the slice (recorded with the
    // song's undo manager); null when the measure has one there already.
    CEngraveAdjustmentBarline* AddAdjustmentRecord(const CSlice& slice, int active, int tapped);

    // ---- layout marks ----
    // The drawn marks of the current part's layout settings at this measure
    // (made by the symbols, kept by the page filler): the page-break,
    // system-break or keep-measure mark, and the keep-system mark. Each may be
    // null; the measure owns them.
    COndrel* GetLayoutMark() const { return m_layoutMark; }
    COndrel* GetKeepSystemMark() const { return m_keepSystemMark; }
    // Puts the mark into its slot; a mark that was there is deleted.
    void SetLayoutMark(bool keepSystem, COndrel* mark);
    // Only a mark's own deletion calls it.
    void ForgetLayoutMark(const COndrel* mark);

    // " measure # 12" and a separator.
    std::string DescribeForTrace() const;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Vertical Measure"; }
    COndrel* GetParent() const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ForEachChild(CListDescendentInfo& walk) override;
    // A vertical measure never detaches itself: its system drops it.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    LONG interpolate(const CSlice& position, bool chordsOnly) const;
    size_t lowerBound(const CSlice& position) const;

    LONG m_index;
    CSystem* m_system;
    CMeterDef m_meter;
    LONG m_multiRest = 0;
    LONG m_multiRestFirst = 0;
    std::vector<CVerticalSlice*> m_slices;
    CSlice m_end;
    LONG m_leftX = 0;
    LONG m_rightX = 0;
    LONG m_width = 0;
    LONG m_totalIdeal = 0;
    std::vector<COndrel*> m_adjustmentBarlines;
    COndrel* m_layoutMark = nullptr;
    COndrel* m_keepSystemMark = nullptr;
};

// A handle to a vertical measure: its measure index.
class CVerticalMeasurePtr : public COndrelPtr {
public:
    explicit CVerticalMeasurePtr(CVerticalMeasure* measure);
    CVerticalMeasurePtr(CScore* score, LONG measure);
    CVerticalMeasurePtr(const CVerticalMeasurePtr& other) = default;

    COndrelPtr* Clone() const override { return new CVerticalMeasurePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    LONG m_measure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
