#pragma once
// CStaff: one staff of one system: the row of staff measures that one staff
// description of the part shows between the system's first and last measure,
// and the endings on it. It knows its vertical place in the system (top line,
// bottom line, line count), the outlines of its content rows and of itself
// that stacking builds, draws its instrument name, and lets the user drag it
// to change its distance from the staff above.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/MeasureSlots.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CLayoutDC;
class CLayoutHooks;
class CMeasure;
class CStaffDescription;
class CSystem;
class CTrackMeasure;

class CStaff : public COndrel {
    DECLARE_DYNAMIC(CStaff)

public:
    CStaff(CSystem* system, CStaffDescription* description);
    ~CStaff() override;

    CStaffDescription* GetStaffDescription() const { return m_description; }
    CSystem* GetSystem() const { return m_system; }
    void SetSystem(CSystem* system) { m_system = system; }
    bool IsConductorStaff() const;
    // Staff lines are not drawn for a staff that the part leaves out of layout.
    bool IsLayoutExcluded() const { return false; }
    bool IsHiddenInSystem() const { return HasFlags(kOndrelNotWalked); }

    // ---- measures: slot i holds the system's first measure + i ----
    // Appends a measure (re-pointed at this staff and its track measure).
    CMeasure* AddMeasure(CMeasure* measure);
    // Creates empty measures up to count; with onDemand, empty slots up to
    // count that MakeMeasure fills.
    void CreateMeasures(LONG count, bool onDemand = false);
    // Appends an empty slot (a system that makes measures on demand).
    void AddEmptySlot() { m_measures.push_back(nullptr); }
    // The measure of that number, made in its slot if the slot is empty;
    // null outside the staff.
    CMeasure* MakeMeasure(LONG number);
    // The track measure a measure of that number made now reads: null for a
    // measure the track keeps as its state.
    CTrackMeasure* GetHeldTrackMeasure(LONG number) const;
    // Makes every empty slot's measure.
    void FillEmptySlots();
    // A shown staff of a window's system that rests may leave its measures of
    // nothing, and the rests of those it holds, to be made when something
    // first asks for its measures (GetMeasure, GetMeasureAtSlot, a walk): a
    // window paints a few staves of a system of a thousand. The system's
    // rest hooks build the rests then.
    void SetMeasuresWait(bool wait) { m_measuresWait = wait; }
    bool MeasuresWait() const { return m_measuresWait; }
    // Makes what waits (rests of measures of nothing need no drawing context).
    void MakeWaitingMeasures();
    // Whether the walk would find a difference in the measures not made yet:
    // neither deleting nor clearing flags does, nor a hit test at a point
    // outside the staff's band.
    bool WalkSeesWaitingMeasures(CListDescendentInfo& walk) const;
    // As GetMeasureAtSlot and GetMeasure, making nothing that waits: for the
    // layout's own steps, which a resting staff's rests do not change.
    CMeasure* GetMadeMeasureAtSlot(LONG slot) const {
        return slot >= 0 && slot < GetMeasureSlotCount() ? m_measures[size_t(slot)] : nullptr;
    }
    CMeasure* GetMadeMeasure(LONG number) const;
    // Room for that many slots (a system being built takes its measures one by one).
    void ReserveMeasureSlots(LONG count) { m_measures.reserve(size_t(std::max<LONG>(count, 0))); }
    LONG GetMeasureSlotCount() const { return static_cast<LONG>(m_measures.size()); }
    CMeasure* GetMeasureAtSlot(LONG slot) const;
    // The measure of that number, or null outside the staff.
    CMeasure* GetMeasure(LONG number) const;
    // Takes the measure of that number out of its slot (the slot stays, empty).
    CMeasure* TakeMeasure(LONG number);
    // Puts a measure back into the slot of its number.
    void PutBackMeasure(CMeasure* measure);
    // A fresh empty measure of the same number and track measure in its slot.
    CMeasure* ReplaceMeasure(CMeasure* measure);
    // Only a measure's own deletion calls it.
    void DropMeasure(CMeasure* measure);
    void DeleteMeasures();
    void DropFirstMeasures(LONG count);
    LONG GetFirstMeasureNumber(bool expand) const;
    LONG GetLastMeasureNumber() const;

    // ---- endings (owned) ----
    void AddEnding(COndrel* ending) { m_endings.push_back(ending); }
    void RemoveEnding(COndrel* ending);
    const std::vector<COndrel*>& GetEndings() const { return m_endings; }

    // ---- vertical geometry ----
    // The requested count when 0 or more and the staff may have its own, else the track's.
    LONG GetLineCount(LONG requested) const;
    LONG GetTopLine() const { return m_offset; }
    void SetTopLine(LONG y) { m_offset = y; }
    LONG GetBottomLine(CLayoutDC* dc) const;
    LONG GetLayoutBottom(CLayoutDC* dc) const;
    LONG GetAbsoluteTop() const;
    // The nearest staff step of a y relative to the top line.
    static LONG YToStaffStep(LONG y);
    LONG GetExtentAbove() const { return m_extentAbove; }
    LONG GetExtentBelow() const { return m_extentBelow; }
    void SetExtents(LONG above, LONG below) { m_extentAbove = above, m_extentBelow = below; }

    // ---- stacking results ----
    // A row's outlines, made on first use (references stay valid until the
    // outlines are cleared); the const forms make nothing.
    CBlockRegion& GetRowAbove(LONG kind) { return row(kind).above; }
    CBlockRegion& GetRowBelow(LONG kind) { return row(kind).below; }
    const CBlockRegion& GetRowAbove(LONG kind) const {
        const SRow* r = findRow(kind);
        return r ? r->above : noRow(kind);
    }
    const CBlockRegion& GetRowBelow(LONG kind) const {
        const SRow* r = findRow(kind);
        return r ? r->below : noRow(kind);
    }
    LONG GetRowOffset(LONG kind) const {
        return m_stacked && kind >= 0 && kind < kCellKindCount ? m_stacked->rowOffsets[size_t(kind)] : 0;
    }
    void SetRowOffset(LONG kind, LONG offset) { stacked().rowOffsets[checked(kind)] = offset; }
    CBlockRegion& GetTopOutline() { return m_top; }
    CBlockRegion& GetBottomOutline() { return m_bottom; }
    const CBlockRegion& GetTopOutline() const { return m_top; }
    const CBlockRegion& GetBottomOutline() const { return m_bottom; }
    const CBlockRegion& GetTopOutlineCopy() const { return m_stacked ? m_stacked->topCopy : CBlockRegion::Empty(); }
    void ClearOutlines();
    bool HasEmptyOutlines() const;
    LONG GetBandOffset() const { return m_band; }
    void SetBandOffset(LONG band) { m_band = band; }
    // Where stacking found the staff row, from the top of the stack; taken
    // off every row offset so that the staff row stands at the top line.
    LONG GetBottomCorrection() const { return m_bottomCorrection; }
    void SetBottomCorrection(LONG value) { m_bottomCorrection = value; }
    // How far the lowest row below the staff moves down towards the middle
    // between this staff and the next (set once the page is justified).
    LONG GetBetweenStavesOffset() const { return m_betweenOffset; }
    void SetBetweenStavesOffset(LONG value) { m_betweenOffset = value; }
    // Stacks the staff's contents (StaffStacking.cpp). The first pass adds the
    // staff row's cells, beams, ties and tuplets to its outlines; the second
    // (the staff's outlines must be empty) the other rows and the spanning
    // pieces, sets the row offsets and builds the staff's outlines and
    // extents out to the system's right end. Without hooks no spanning
    // piece is given a row.
    void StackContents(CLayoutDC* dc, LONG rightEnd, LONG lineSpan, LONG minimumStaffHeight, bool firstPass,
                       CLayoutHooks* hooks);
    // Each free text of each measure widens the top and bottom outlines by its reach.
    void AddFreeTexts(CLayoutDC* dc);
    // Middle of a row's outline on one side (above: side 0, below: side 1).
    LONG GetLayerMiddle(LONG layer, LONG side) const;

    // ---- barline groups ----
    bool IsGroupStart() const { return m_groupStart; }
    bool IsGroupEnd() const { return m_groupEnd; }
    void SetGroupFlags(bool start, bool end) { m_groupStart = start, m_groupEnd = end; }

    // ---- staff spacing of the current part (track-measure layout items) ----
    // The value most measures carry (ties: the first met); none without a part or items.
    std::optional<LONG> GetStaffSpacingItem() const;
    bool HasNoStaffSpacingItems() const;
    void SetStaffSpacingItem(LONG value);
    void RemoveStaffSpacingItems();
    void ShiftMeasureOffsets(LONG delta);
    LONG GetMaxMeasureOffset() const;
    // Empties the collected object lists of the staff measures; with
    // onlyMarked, of those whose track measure awaits re-engraving.
    void ClearMeasureExtras(bool onlyMarked);
    // Deletes the beams, ties, tuplets and free texts of every staff measure,
    // for a staff kept while its measures' contents are built again.
    void DeleteObjectChains();

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Staff"; }
    COndrel* GetParent() const override;
    CTrack* GetTrack() const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ContainsDescendents() const override { return false; }
    bool ForEachChild(CListDescendentInfo& walk) override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override {}
    LONG GetHandleCount() const override;
    bool IsMovable() const override { return GetHandleCount() > 0; }
    bool GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) override;
    void MoveBy(LONG dx, LONG dy, COndrelDC* dc, LONG& outFlag, DWORD extra) override;
    void EndDrag(COndrelDC* dc, DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5, DWORD w6) override;

private:
    // The outlines of the rows that hold anything, one record per kind in a
    // list: a staff uses a few of the kinds, and a staff hidden in its system
    // (most staves of a score of many resting ones) none.
    struct SRow {
        LONG kind;
        CBlockRegion above;
        CBlockRegion below;
        std::unique_ptr<SRow> next;
    };
    // What only a stacked staff holds: the row offsets and the top outline
    // without the part's spaces (all 0 and empty until it is stacked).
    struct SStacked {
        std::array<LONG, kCellKindCount> rowOffsets{};
        CBlockRegion topCopy;
    };
    SStacked& stacked() {
        if (!m_stacked) m_stacked = std::make_unique<SStacked>();
        return *m_stacked;
    }
    static size_t checked(LONG kind);
    static const CBlockRegion& noRow(LONG kind);
    const SRow* findRow(LONG kind) const {
        for (const SRow* r = m_rows.get(); r; r = r->next.get())
            if (r->kind == kind) return r;
        return nullptr;
    }
    SRow& row(LONG kind);
    CStaffArrangement* currentPart() const;

    friend class CSystem;

    CSystem* m_system;
    CStaffDescription* m_description;
    // The staff's place among its system's staves, which the system keeps up to date.
    LONG m_indexInSystem = -1;
    LONG m_offset = 0;
    CMeasureSlots m_measures;
    std::vector<COndrel*> m_endings;
    std::unique_ptr<SRow> m_rows;
    std::unique_ptr<SStacked> m_stacked;
    LONG m_betweenOffset = 0;
    CBlockRegion m_top;
    CBlockRegion m_bottom;
    LONG m_extentAbove = 0;
    LONG m_extentBelow = 0;
    LONG m_band = 0;
    LONG m_bottomCorrection = 0;
    bool m_groupStart = true;
    bool m_groupEnd = true;
    bool m_measuresWait = false;
    LONG m_dragged = 0;
};

// A handle to a staff: its track and the first measure of its system.
class CStaffPtr : public COndrelPtr {
public:
    explicit CStaffPtr(CStaff* staff);
    CStaffPtr(CScore* score, CTrack* track, LONG firstMeasure);
    CStaffPtr(const CStaffPtr& other) = default;

    COndrelPtr* Clone() const override { return new CStaffPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_firstMeasure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
