#pragma once
// CPage: one page of a score's drawn tree: its systems in order, holding
// consecutive measures from the page's first measure on, its page texts, the
// content rectangle inside the margins and the height the systems use.
// Re-pagination builds it; the user-interface thread reads it once appended.
#include <array>
#include <vector>

#include "scrivel/layout/PageTextList.h"
#include "scrivel/score/ScorePage.h"

namespace KE {

class CLayoutDC;
class CMeasure;
class COndrelWindow;
class CPageLayoutState;
class CStaff;
class CStaffArrangement;
class CSystem;

class CPage : public CScorePage {
    DECLARE_DYNAMIC(CPage)

public:
    CPage(CScore* score, LONG pageIndex, LONG firstMeasure);
    ~CPage() override;

    // ---- systems (owned while their page is this one) ----
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }
    LONG GetSystemCount() const { return static_cast<LONG>(m_systems.size()); }
    CSystem* GetTopSystem() const { return m_systems.empty() ? nullptr : m_systems.front(); }
    CSystem* GetLastSystem() const { return m_systems.empty() ? nullptr : m_systems.back(); }
    // A new system at the end, or before `before`.
    CSystem* InsertSystem(LONG firstMeasure, CStaffArrangement* part, CSystem* before = nullptr);
    // Puts an existing system on this page (at the end, or before `before`).
    void AttachSystem(LONG firstMeasure, CSystem* system, CSystem* before = nullptr);
    // Takes it off the page without deleting it (an internal error when absent).
    void DetachSystem(CSystem* system);
    void RemoveSystem(CSystem* system);
    // Null before the page or after its last system; an internal error when
    // the systems are not contiguous.
    CSystem* FindSystemForMeasure(LONG measure) const;
    CSystem* GetPreviousSystem(const CSystem* system, bool acrossPages) const;
    CSystem* GetNextSystemAcross(const CSystem* system, bool acrossPages) const;
    // Drops the page's first count measures: whole systems and leading
    // measures of a partial one (their contents must already be gone).
    void RemoveRepaginatedMeasures(LONG count) override;
    // Fills the empty page with systems from the measure on (PageFiller.cpp).
    // With `rebuildFrom`, an old page whose systems must be rebuilt: the new
    // page ends where it ended and keeps its systems' measure ranges.
    void FillWithSystems(CPageLayoutState& state, LONG first, CPage* rebuildFrom);
    // Recounts the page's measures from its systems.
    void UpdateMeasureRange();
    // Every layout setting of the current part at the page's measures goes
    // back to its default, inside the caller's edit.
    void ResetPageLayout();

    CMeasure* FindMeasureOfTrack(CTrack* track, LONG measure) const;
    CStaff* FindFirstStaffOfTrack(CTrack* track) const;

    // ---- page texts (owned) ----
    void AddPageText(COndrel* text) { m_pageTexts.Add(text); }
    // An internal error when the text is not on the page.
    void RemovePageText(COndrel* text) { m_pageTexts.Remove(text); }
    CPageTextList& GetPageTextList() { return m_pageTexts; }
    const std::vector<COndrel*>& GetPageTexts() const { return m_pageTexts.GetTexts(); }
    void DeletePageTexts() { m_pageTexts.DeleteAll(); }
    // How far down the content area the page texts of its upper half reach
    // (a title at the margin origin), with two staff spaces below them; 0 when
    // they all stand in the margin. The systems are stacked below it.
    LONG GetHeadingRoom(COndrelDC* dc) const;
    // How far up from its bottom the content area the page texts of its lower
    // half reach, with two staff spaces above them; 0 when none does. The
    // systems end above it.
    LONG GetFooterRoom(COndrelDC* dc) const;
    LONG GetReservedTop() const { return m_reservedTop; }
    void SetReservedTop(LONG top) { m_reservedTop = top; }
    void SetReservedBottom(LONG bottom) { m_reservedBottom = bottom; }
    // The content height the systems may fill.
    LONG GetSystemsHeight() const { return GetContentHeight() - m_reservedBottom; }

    // ---- geometry ----
    void SetContentRect(const CRect& rect) {
        m_content = rect;
        m_marginRect = rect;
    }
    const CRect& GetContentRect() const { return m_content; }
    // The rectangle inside the page's margins.
    const CRect& GetMarginRect() const { return m_marginRect; }
    LONG GetContentWidth() const { return m_content.Width(); }
    LONG GetContentHeight() const { return m_content.Height(); }
    LONG GetOverhang() const { return m_overhang; }
    void SetOverhang(LONG overhang) { m_overhang = overhang; }
    LONG GetUsedHeight() const { return m_usedHeight; }
    void SetUsedHeight(LONG height) { m_usedHeight = height; }
    LONG GetMaxSystemHeight() const;
    LONG GetMaxOverfullWidth() const;
    LONG GetDisplayedPageNumber() const;
    // One of three values by page: the first page, odd or even pages.
    LONG SelectPageTextVariant(LONG first, LONG odd, LONG even) const;
    // Whether a stored page text shows on this page, by its three page
    // flags (first page, odd pages, even pages).
    bool AppliesTo(const std::array<LONG, 3>& pageFlags) const {
        return SelectPageTextVariant(pageFlags[0], pageFlags[1], pageFlags[2]) != 0;
    }
    template <class PageTextItem>
    requires requires(const PageTextItem& item) { item.GetPageOptions(); }
    bool AppliesTo(const PageTextItem& item) const { return AppliesTo(item.GetPageOptions()); }
    // Page coordinates of a location on a track's staff (one staff space below its top line).
    bool GetStaffPointOfLocation(CTrack* track, const CLocation& location, CPoint& point) const;
    // Page coordinates of a location beside an object: x from the system that
    // holds the location, y the object's own; false off this page.
    bool GetTrackLocationPoint(COndrelDC* dc, COndrel* object, const CLocation& location, LONG& x, LONG& y) const;
    // The area of each system between two locations (the playback or
    // selection range): invalidated in the window, or, without a window,
    // filled in the context with the state's colour.
    void InvalidateLocationRange(CLayoutDC* dc, COndrelWindow* window, const CLocation& from, const CLocation& to,
                                 DWORD fillState) const;
    // Over all vertical measures of the page: the first and last that meet the
    // rectangle (an internal error when none does).
    void FindMeasureRangeInRect(COndrelDC* dc, const CRect& rect, LONG& first, LONG& last) const;

    // ---- CScorePage ----
    COndrel* GetFirstSystem(LONG& position) const override;
    COndrel* GetNextSystem(LONG& position) const override;
    COndrel* FindMeasure(COndrel* staff, LONG measure) const override;
    void SetHighlightState(bool on, bool pageTexts) override;

    // ---- COndrel ----
    std::string GetTypeName() const override { return "Page"; }
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ForEachChild(CListDescendentInfo& walk) override;
    // Deletes its page texts and the systems it still owns.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    std::vector<CSystem*> m_systems;
    CPageTextList m_pageTexts;
    CRect m_content;
    LONG m_overhang = 0;
    LONG m_usedHeight = 0;
    LONG m_reservedTop = 0;
    LONG m_reservedBottom = 0;
};

}  // namespace KE
