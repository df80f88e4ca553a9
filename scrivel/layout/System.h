#pragma once
// CSystem: one line of music: a row of vertical measures across a list of
// staves, with its brackets and the pieces of spanning objects that fall in
// it. Re-pagination builds it from the engraved measures; spacing,
// justification and stacking fill its geometry; a page owns it.
#include <climits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CBracket;
class CBracketList;
class CLayoutDC;
class CLayoutHooks;
class CPage;
class CPageLayoutState;
class CStaff;
class CStaffArrangement;
class CStaffDescription;
class CVerticalMeasure;
struct CSystemBuild;

class CSystem : public COndrel {
    DECLARE_DYNAMIC(CSystem)

public:
    CSystem(CPage* page, CStaffArrangement* part, LONG firstMeasure);
    ~CSystem() override;

    CPage* GetPage() const { return m_page; }
    void SetPage(CPage* page) { m_page = page; }
    CStaffArrangement* GetPart() const { return m_part; }

    // ---- vertical measures: slot i holds the first measure + i ----
    LONG GetFirstMeasure() const { return m_first; }
    void SetFirstMeasure(LONG first) { m_first = first; }
    LONG GetMeasureCount() const { return static_cast<LONG>(m_measures.size()); }
    LONG GetLastMeasure() const { return m_first + GetMeasureCount() - 1; }
    bool HoldsMeasure(LONG measure) const { return measure >= m_first && measure <= GetLastMeasure(); }
    // Null outside the system or for a slot another system took.
    CVerticalMeasure* GetVerticalMeasure(LONG measure) const;
    // An internal error outside the system.
    CVerticalMeasure* GetVerticalMeasureAt(LONG index) const;
    // Appends the measure, which must follow the last one.
    void AddVerticalMeasure(CVerticalMeasure* measure);
    // Takes the measure out of its slot (the slot stays, empty).
    CVerticalMeasure* TakeVerticalMeasure(LONG measure);
    void PutBackVerticalMeasure(CVerticalMeasure* measure);
    // Drops the first count slots (their measures must be gone).
    void DropFirstMeasures(LONG count);
    // Left edge (the previous measure's right edge, 0 first) and right edge.
    bool GetMeasureEdges(LONG measure, LONG& left, LONG& right) const;

    // ---- staves in the part's order (owned) ----
    const std::vector<CStaff*>& GetStaves() const { return m_staves; }
    void AddStaff(CStaff* staff, CStaff* before = nullptr);
    // Room for that many staves, of as many tracks.
    void ReserveStaves(size_t count);
    // An internal error when it is not in the system.
    void RemoveStaff(CStaff* staff);
    // Deletes the staves the layout hides here, with their measures: for a
    // finished system that nothing lays out again (page output).
    void DropHiddenStaves();
    CStaff* GetFirstStaff() const { return m_staves.empty() ? nullptr : m_staves.front(); }
    // Walks the staves through a position: it names the staff the next call
    // returns, 0 after the last (passing 0 is an internal error).
    CStaff* GetFirstStaff(LONG& position) const;
    CStaff* GetNextStaff(LONG& position) const;
    CStaff* GetTopStaff() const { return GetFirstStaff(); }
    // The first staff, or the one after a leading conductor staff; a
    // conductor staff anywhere else is an internal error.
    CStaff* GetFirstTrackStaff(bool includeConductor) const;
    // An internal error when every staff is the conductor's.
    CStaff* GetFirstNonConductorStaff() const;
    // The staff's place among the shown staves and their number; false when
    // the staff is not a shown staff of the system.
    bool GetVisibleStaffIndex(const CStaff* staff, LONG& index, LONG& count) const;
    CStaff* FindStaffOfTrack(const CTrack* track) const;
    CStaff* GetFirstVisibleStaff() const;
    CStaff* GetLastVisibleStaff() const;
    CStaff* GetStaffAfter(const CStaff* staff) const;
    CStaff* GetStaffBefore(const CStaff* staff) const;
    CStaff* GetVisibleStaffAfter(const CStaff* staff) const;
    LONG GetStaffIndex(const CStaff* staff) const;
    LONG CountShownStaves(bool conductorOnly, bool includeConductor) const;

    // ---- brackets and spanning pieces ----
    CBracketList* GetBrackets() const { return m_brackets.get(); }
    CBracketList& GetOrCreateBrackets();
    void AddBracket(CBracket* bracket);
    // One bracket for each staff group stored with the last conductor measure
    // at or before the system's first measure that stores any (the run
    // remembers it); the bracket indent is the width they take left of the staves.
    void BuildBracketList(CPageLayoutState& state);
    void RemoveBracket(CBracket* bracket);
    void AddSpanningObject(COndrel* piece) { m_spanning.insert(m_spanning.begin(), piece); }
    void RemoveSpanningObject(COndrel* piece);
    const std::vector<COndrel*>& GetSpanningObjects() const { return m_spanning; }
    // A bracket of the system shows a group name at this staff.
    bool HasGroupNameFor(const CStaff* staff) const;

    // ---- layout values of the part's layout items (page view only) ----
    LONG GetStaffDistanceOverride(bool pageView) const;
    LONG GetSystemOffset(bool pageView) const;
    void SetStaffDistanceOverride(LONG value);
    void SetSystemOffset(LONG value);
    bool HasLayoutOverrides() const;
    void ClearLayoutOverrides();
    bool HasKeepSystemWithPrevious() const;
    void SetMeasureLayoutsDone();
    void InvalidateMeasures();
    void ModifyLayoutFlags(LONG bits, bool clear) {
        m_layoutFlags = clear ? (m_layoutFlags & ~bits) : (m_layoutFlags | bits);
    }
    LONG GetLayoutFlags() const { return m_layoutFlags; }

    // Takes measures from build.first on for as long as they fit the line
    // (SystemBuilder.cpp); returns the last measure taken.
    LONG BuildFromMeasures(CPageLayoutState& state, const CSystemBuild& build);
    // Staff content stacking (StaffStacking.cpp). First pass, every shown
    // staff: the staff row's cells, beams, ties and tuplets.
    void StackStaffContents(CLayoutDC* dc);
    // Second pass, every staff: the other rows, the spanning pieces (in the
    // rows the hooks name), the row offsets and the outlines. A hidden staff
    // gets outlines of one full-width segment of extent 0.
    void StackStaffContentsFinal(CLayoutDC* dc, LONG minimumStaffHeight, CLayoutHooks& hooks);
    // Each shown staff as close below the one above as their outlines allow,
    // or spread by the staff-distance override; gives the system its
    // skylines (which must be empty) and needs a shown staff (SystemStacking.cpp).
    void StackStaves(CLayoutDC* dc, bool pageView);
    // Spreads the available width over the time columns (SystemJustification.cpp);
    // `lastSystem`: the system holds the song's last measure to lay out.
    void Justify(CLayoutDC* dc, LONG available, bool lastSystem);

    // ---- geometry ----
    // x of a song location in system coordinates.
    LONG GetXOfLocation(const CLocation& location) const;
    // x of a song tick in system coordinates; false when the tick lies
    // outside the system's measures (x is then left alone).
    bool GetXOfTime(CLayoutDC* dc, LONG tick, LONG& x) const;
    // From the first shown staff's top line to the last one's bottom line.
    LONG GetStaffStackHeight(CLayoutDC* dc) const;
    LONG GetStaffLeft() const { return m_staffLeft; }
    void SetRect(LONG staffLeft, LONG top, LONG right, LONG bottom);
    CRect GetRect() const { return CRect(m_staffLeft, m_top, m_right, m_bottom); }
    LONG GetStaffWidth() const { return m_right - m_staffLeft; }
    LONG GetHeight() const { return m_bottom - m_top; }
    LONG GetBaseline() const { return m_baseline; }
    void SetBaseline(LONG y) { m_baseline = y; }
    bool IsPlaced() const { return m_baseline != INT_MAX; }
    LONG GetTopExtent() const { return m_topExtent; }
    void SetTopExtent(LONG extent) { m_topExtent = extent; }
    CBlockRegion& GetTopSkyline() { return m_topSkyline; }
    CBlockRegion& GetBottomSkyline() { return m_bottomSkyline; }
    const CBlockRegion& GetTopSkyline() const { return m_topSkyline; }
    const CBlockRegion& GetBottomSkyline() const { return m_bottomSkyline; }
    LONG GetAutoStackHeight() const { return m_autoStackHeight; }
    void SetAutoStackHeight(LONG height) { m_autoStackHeight = height; }
    LONG GetWidthLaidOutFor() const { return m_widthFor; }
    void SetWidthLaidOutFor(LONG width) { m_widthFor = width; }
    LONG GetRightEnd() const { return m_rightEnd; }
    void SetRightEnd(LONG x) { m_rightEnd = x; }
    LONG GetBracketIndent() const { return m_bracketIndent; }
    void SetBracketIndent(LONG indent) { m_bracketIndent = indent; }
    LONG GetNamesMode() const { return m_namesMode; }
    void SetNamesMode(LONG mode) { m_namesMode = mode; }
    LONG GetHeaderWidth() const { return m_headerWidth; }
    void SetHeaderWidth(LONG width) { m_headerWidth = width; }
    LONG GetIndent() const { return m_indent; }
    void SetIndent(LONG indent) { m_indent = indent; }
    bool IsReused() const { return m_reused; }
    void SetReused(bool reused) { m_reused = reused; }
    LONG GetExtraStaffSpacing() const { return m_extraStaffSpacing; }
    void SetExtraStaffSpacing(LONG spacing) { m_extraStaffSpacing = spacing; }
    LONG GetJustificationSpace() const { return m_justificationSpace; }
    void SetJustificationSpace(LONG space) { m_justificationSpace = space; }
    // Page view of the run that built it (layout values apply in page view only).
    bool IsPageView() const { return m_pageView; }
    void SetPageView(bool pageView) { m_pageView = pageView; }

    // ---- a system taller than its page (page view) ----
    // It goes on over the pages after its own, each piece a run of its staves
    // from `firstStaff` (an index into the staves) on, moved up by `shift`
    // onto its page. None (one piece) for a system that fits.
    struct SPagePiece {
        LONG firstStaff = 0;
        LONG shift = 0;
    };
    const std::vector<SPagePiece>& GetPagePieces() const { return m_pieces; }
    void SetPagePieces(std::vector<SPagePiece> pieces) { m_pieces = std::move(pieces); }
    LONG GetPagePieceCount() const { return m_pieces.empty() ? 1 : static_cast<LONG>(m_pieces.size()); }
    // The piece that holds the staff (0 for a staff not in the system).
    LONG GetPagePieceOf(const CStaff* staff) const;
    // While one piece is drawn only its staves are (-1: every staff).
    void SetDrawnPiece(LONG piece) { m_drawnPiece = piece; }
    bool DrawsStaff(const CStaff* staff) const {
        return m_drawnPiece < 0 || m_pieces.empty() || GetPagePieceOf(staff) == m_drawnPiece;
    }

    // Whether its staves make a measure only where something needs one (the
    // other slots stay empty): page output of a song of many resting staves.
    // Systems built from this one's measures make them on demand too.
    bool MakesMeasuresOnDemand() const { return m_measuresOnDemand; }
    void SetMeasuresOnDemand(bool onDemand) { m_measuresOnDemand = onDemand; }
    // Whether the pages let go of the staves it hides once it stays on its
    // page (page output, which lays out no page again; a window keeps them,
    // since an edit may show them). Systems built from this one do too.
    bool DropsHiddenStaves() const { return m_dropsHiddenStaves; }
    void SetDropsHiddenStaves(bool drop) { m_dropsHiddenStaves = drop; }
    // The hooks that build the rests of the staves whose measures wait
    // (CStaff::SetMeasuresWait); they must outlive the system.
    CLayoutHooks* GetRestHooks() const { return m_restHooks; }
    void SetRestHooks(CLayoutHooks* hooks) { m_restHooks = hooks; }

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "System"; }
    COndrel* GetParent() const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ForEachChild(CListDescendentInfo& walk) override;
    bool DrawsAfterDescendents() const override { return true; }
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override {}
    // Handle 0 moves the system (its system offset), handle 1 (with two shown
    // staves or more) spreads its staves (a staff-distance override).
    LONG GetHandleCount() const override;
    bool IsMovable() const override { return true; }
    bool GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) override;
    bool IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                        CPoint parentOrigin) override;
    bool DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;
    bool FinishDrag(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;
    // Deletes its staves, brackets, spanning pieces and the vertical measures it holds.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;

private:
    // The most frequent value over the measures (ties: the first met).
    LONG mostFrequent(int which) const;
    // Gives the staves from `from` on their places.
    void renumberStaves(std::vector<CStaff*>::iterator from);

    CPage* m_page;
    CStaffArrangement* m_part;
    std::vector<CVerticalMeasure*> m_measures;
    LONG m_first;
    std::vector<CStaff*> m_staves;
    // The first staff of each track (FindStaffOfTrack).
    std::unordered_map<const CTrack*, CStaff*> m_staffOfTrack;
    std::unique_ptr<CBracketList> m_brackets;
    std::vector<COndrel*> m_spanning;
    CLayoutHooks* m_restHooks = nullptr;
    LONG m_staffLeft = 0;
    LONG m_top = 0;
    LONG m_right = 0;
    LONG m_bottom = 0;
    LONG m_layoutFlags = 0;
    CBlockRegion m_topSkyline;
    CBlockRegion m_bottomSkyline;
    LONG m_baseline = INT_MAX;
    LONG m_topExtent = 0;
    LONG m_autoStackHeight = 0;
    LONG m_widthFor = 0;
    LONG m_rightEnd = 0;
    LONG m_bracketIndent = 0;
    LONG m_namesMode = 2;
    LONG m_headerWidth = 0;
    LONG m_indent = 0;
    bool m_reused = false;
    bool m_measuresOnDemand = false;
    bool m_dropsHiddenStaves = false;
    std::vector<SPagePiece> m_pieces;
    LONG m_drawnPiece = -1;
    LONG m_extraStaffSpacing = 0;
    LONG m_justificationSpace = 0;
    bool m_pageView = true;
    // Vertical distance dragged so far, and the staves' lines before the drag.
    LONG m_dragged = 0;
    std::vector<LONG> m_dragStart;
    LONG m_dragStartHeight = 0;
};

// A handle to a system: its first measure.
class CSystemPtr : public COndrelPtr {
public:
    explicit CSystemPtr(CSystem* system);
    CSystemPtr(CScore* score, LONG firstMeasure);
    CSystemPtr(const CSystemPtr& other) = default;

    COndrelPtr* Clone() const override { return new CSystemPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    LONG m_firstMeasure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
