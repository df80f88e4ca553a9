/*
 * Keeps a page's systems in measure order and answers from them where a measure, a staff or a
 * location lies on the page. Lookups by measure walk the list and rely on each system starting
 * right after the one before it. A system can stand in the list while its page pointer already
 * names another page, so the page deletes just those that still point back to it. Attaching and
 * detaching leave the page's own measure range as it was; UpdateMeasureRange brings it in line
 * afterwards.
 */
#include "scrivel/layout/Page.h"

#include <algorithm>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/OndrelWindow.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

IMPLEMENT_DYNAMIC(CPage, CScorePage)

CPage::CPage(CScore* score, LONG pageIndex, LONG firstMeasure) : CScorePage(score, pageIndex, firstMeasure) {
    m_needsLayout = true;
}

CPage::~CPage() = default;

// ---- systems ----

CSystem* CPage::InsertSystem(LONG firstMeasure, CStaffArrangement* part, CSystem* before) {
    auto* system = new CSystem(this, part, firstMeasure);
    AttachSystem(firstMeasure, system, before);
    return system;
}

// Without a system to stand before, the new one goes last; if that system is not on this page, it
// goes first.
void CPage::AttachSystem(LONG firstMeasure, CSystem* system, CSystem* before) {
    system->SetFirstMeasure(firstMeasure);
    system->SetPage(this);
    auto it = m_systems.end();
    if (before) {
        it = std::find(m_systems.begin(), m_systems.end(), before);
        if (it == m_systems.end()) it = m_systems.begin();
    }
    m_systems.insert(it, system);
}

// Takes the system out without deleting it. The page pointer is cleared only if it still names
// this page, so a system already taken by another page keeps its new one.
void CPage::DetachSystem(CSystem* system) {
    auto it = std::find(m_systems.begin(), m_systems.end(), system);
    if (it == m_systems.end()) KE_INTERNAL_ERROR();
    m_systems.erase(it);
    if (system->GetPage() == this) system->SetPage(nullptr);
}

void CPage::RemoveSystem(CSystem* system) {
    DetachSystem(system);
    system->DeleteHierarchy(false, true, 0, 0);
}

// An empty page is an internal error here, so callers test for systems first. With systems 8 to 11
// and 12 to 15, measure 13 passes the first, the expected start becomes 12, and the second is
// returned. A measure before 8 or after 15 gives null.
CSystem* CPage::FindSystemForMeasure(LONG measure) const {
    if (m_systems.empty()) KE_INTERNAL_ERROR();
    LONG expected = m_systems.front()->GetFirstMeasure();
    if (measure < expected) return nullptr;
    for (CSystem* s : m_systems) {
        if (s->GetFirstMeasure() != expected) KE_INTERNAL_ERROR();
        if (measure <= s->GetLastMeasure()) return s;
        expected = s->GetLastMeasure() + 1;
    }
    return nullptr;
}

// The first system of a page has its predecessor at the end of the page before, looked up only
// when acrossPages is set.
CSystem* CPage::GetPreviousSystem(const CSystem* system, bool acrossPages) const {
    auto it = std::find(m_systems.begin(), m_systems.end(), system);
    if (it == m_systems.end()) KE_INTERNAL_ERROR();
    if (it != m_systems.begin()) return *(it - 1);
    if (!acrossPages || !GetOwnerScore()) return nullptr;
    auto* previous = dynamic_cast<CPage*>(GetOwnerScore()->GetPage(GetPageIndex() - 1));
    return previous ? previous->GetLastSystem() : nullptr;
}

CSystem* CPage::GetNextSystemAcross(const CSystem* system, bool acrossPages) const {
    auto it = std::find(m_systems.begin(), m_systems.end(), system);
    if (it == m_systems.end()) KE_INTERNAL_ERROR();
    if (++it != m_systems.end()) return *it;
    if (!acrossPages || !GetOwnerScore()) return nullptr;
    auto* next = dynamic_cast<CPage*>(GetOwnerScore()->GetPage(GetPageIndex() + 1));
    return next ? next->GetTopSystem() : nullptr;
}

// Drops count measures from the front. On a page of measures 10 to 21 with systems of four and a
// count of 6, the new first measure is 16: system 10 to 13 goes, 14 to 17 loses two measures, and
// the page keeps six.
void CPage::RemoveRepaginatedMeasures(LONG count) {
    LONG first = GetFirstMeasure() + count;
    while (!m_systems.empty() && m_systems.front()->GetLastMeasure() < first) {
        CSystem* system = m_systems.front();
        TraceText("CPage::RemoveRepaginatedMeasures delete pSystem\n");
        m_systems.erase(m_systems.begin());
        // A system that another page has taken over just leaves this list; deleting it would pull
        // it from under its new page.
        if (system->GetPage() == this) system->DeleteHierarchy(false, true, 0, 0);
    }
    if (!m_systems.empty() && m_systems.front()->GetFirstMeasure() < first)
        m_systems.front()->DropFirstMeasures(first - m_systems.front()->GetFirstMeasure());
    SetMeasures(first, std::max<LONG>(0, GetMeasureCount() - count));
}

// A page without systems keeps its first measure and gets a count of zero.
void CPage::UpdateMeasureRange() {
    LONG count = 0;
    for (CSystem* s : m_systems) count += s->GetMeasureCount();
    LONG first = m_systems.empty() ? GetFirstMeasure() : m_systems.front()->GetFirstMeasure();
    SetMeasures(first, count);
}

void CPage::ResetPageLayout() {
    if (CStaffArrangement* part = GetStaffArrangement())
        part->ResetLayout(GetFirstMeasure(), GetLastMeasure(), CStaffArrangement::kResetAllLayout);
}

// The emptiness test comes first because FindSystemForMeasure raises an internal error on a page
// without systems.
CMeasure* CPage::FindMeasureOfTrack(CTrack* track, LONG measure) const {
    CSystem* system = m_systems.empty() ? nullptr : FindSystemForMeasure(measure);
    CStaff* staff = system ? system->FindStaffOfTrack(track) : nullptr;
    return staff ? staff->GetMeasure(measure) : nullptr;
}

// A staff hidden in one system is passed over, so the result may come from a system further down.
CStaff* CPage::FindFirstStaffOfTrack(CTrack* track) const {
    for (CSystem* s : m_systems)
        if (CStaff* staff = s->FindStaffOfTrack(track); staff && !staff->IsHiddenInSystem()) return staff;
    return nullptr;
}

// ---- page texts ----

namespace {

// Below a heading and above a footer before the music.
constexpr LONG kPageTextGap = 128;

}  // namespace

LONG CPage::GetHeadingRoom(COndrelDC* dc) const {
    const CPoint origin = GetAbsoluteOrigin();
    LONG room = 0;
    for (COndrel* text : m_pageTexts) {
        CRect r = text->GetAbsoluteBounds(dc);
        r.OffsetRect(-origin.x, -origin.y);
        // The sum of top and bottom is twice the text's middle, so this keeps texts centred in the
        // upper half. At a height of 1000, a text from 40 to 100 sums to 140 and asks for 100 +
        // 128 = 228. A text wholly above the content needs no room.
        if (r.bottom <= 0 || r.top + r.bottom >= GetContentHeight()) continue;
        room = std::max(room, r.bottom + kPageTextGap);
    }
    return room;
}

LONG CPage::GetFooterRoom(COndrelDC* dc) const {
    const CPoint origin = GetAbsoluteOrigin();
    const LONG height = GetContentHeight();
    LONG room = 0;
    for (COndrel* text : m_pageTexts) {
        CRect r = text->GetAbsoluteBounds(dc);
        r.OffsetRect(-origin.x, -origin.y);
        // The counterpart of the heading test: a text centred exactly on the middle counts as a
        // footer, so none counts as both. At a height of 1000, a text from 900 to 960 asks for 100
        // + 128 = 228.
        if (r.IsRectEmpty() || r.top >= height || r.top + r.bottom < height) continue;
        room = std::max(room, height - r.top + kPageTextGap);
    }
    return room;
}

// ---- geometry ----

LONG CPage::GetMaxSystemHeight() const {
    LONG best = 0;
    for (CSystem* s : m_systems)
        best = std::max(
            best, s->GetExtraStaffSpacing() + s->GetTopSkyline().GetMaxExtent() + s->GetBottomSkyline().GetMaxExtent());
    return best;
}

// A negative justification space means the system is too wide. The minimum starts at zero, so
// spaces of 50 and -300 give 300, and a page where none is negative gives 0.
LONG CPage::GetMaxOverfullWidth() const {
    LONG least = 0;
    for (CSystem* s : m_systems) least = std::min(least, s->GetJustificationSpace());
    return -least;
}

// Page indexes start at zero: with a first page number of 5, index 2 shows as 7. Without a song,
// numbering starts at 1.
LONG CPage::GetDisplayedPageNumber() const {
    CScore* score = GetOwnerScore();
    CScoreSong* song = score ? score->GetSongOfScore() : nullptr;
    return (song ? song->GetFirstPageNumber() : 1) + GetPageIndex();
}

LONG CPage::SelectPageTextVariant(LONG first, LONG odd, LONG even) const {
    // Goes by the index, not the displayed number, so a song numbered from 3 still gets the
    // first-page text on its opening page.
    if (GetPageIndex() == 0) return first;
    bool oddPage = (GetDisplayedPageNumber() & 1) != 0;
    // With odd pages on the left the two sides swap their texts.
    CScore* score = GetOwnerScore();
    CScoreSong* song = score ? score->GetSongOfScore() : nullptr;
    CScorePageLayout layout;
    if (song && song->GetCurrentPageLayout(layout) && layout.oddPagesOnLeft != 0) oddPage = !oddPage;
    return oddPage ? odd : even;
}

bool CPage::GetStaffPointOfLocation(CTrack* track, const CLocation& location, CPoint& point) const {
    CSystem* system = m_systems.empty() ? nullptr : FindSystemForMeasure(location.m_measure);
    CStaff* staff = system ? system->FindStaffOfTrack(track) : nullptr;
    if (!staff) return false;
    CPoint origin = system->GetAbsoluteOrigin();
    point = CPoint(origin.x + system->GetXOfLocation(location), origin.y + staff->GetTopLine() + 128);
    return true;
}

// The height comes from the object and only x from the system. On false, x and y are left
// untouched.
bool CPage::GetTrackLocationPoint(COndrelDC*, COndrel* object, const CLocation& location, LONG& x, LONG& y) const {
    CSystem* system = object && !m_systems.empty() ? FindSystemForMeasure(location.m_measure) : nullptr;
    if (!system) return false;
    x = system->GetAbsoluteOrigin().x + system->GetXOfLocation(location);
    y = object->GetAbsoluteOrigin().y;
    return true;
}

// With a window the area is converted to device coordinates and invalidated for a later repaint;
// without one it is filled at once through the device context.
void CPage::InvalidateLocationRange(CLayoutDC* dc, COndrelWindow* window, const CLocation& from, const CLocation& to,
                                    DWORD fillState) const {
    if (!dc || to < from) return;
    for (CSystem* s : m_systems) {
        if (s->GetLastMeasure() < from.m_measure || s->GetFirstMeasure() > to.m_measure) continue;
        CRect bounds = s->GetAbsoluteBounds(dc);
        LONG left = s->GetAbsoluteOrigin().x;
        CRect area(left + s->GetXOfLocation(from), bounds.top, left + s->GetXOfLocation(to), bounds.bottom);
        // Equal ends pass the order test above but give an area of no width, which is skipped
        // here.
        if (area.IsRectEmpty()) continue;
        if (window) {
            CPoint a = dc->LogicalToDevice(CPoint(area.left, area.top));
            CPoint b = dc->LogicalToDevice(CPoint(area.right, area.bottom));
            window->InvalidateRect(CRect(a.x, a.y, b.x, b.y), true);
        } else {
            dc->FillRect(area, fillState);
        }
    }
}

// The result runs from the first to the last measure touched, including any between them that the
// rectangle misses. A rectangle touching none is an internal error, so first and last are always
// set on a normal return.
void CPage::FindMeasureRangeInRect(COndrelDC* dc, const CRect& rect, LONG& first, LONG& last) const {
    bool any = false;
    for (CSystem* s : m_systems)
        for (LONG m = s->GetFirstMeasure(); m <= s->GetLastMeasure(); ++m) {
            CVerticalMeasure* vm = s->GetVerticalMeasure(m);
            if (!vm || !RectsIntersect(vm->GetAbsoluteBounds(dc), rect)) continue;
            if (!any) first = m;
            last = m;
            any = true;
        }
    if (!any) KE_INTERNAL_ERROR();
}

// ---- CScorePage ----

COndrel* CPage::GetFirstSystem(LONG& position) const {
    position = 0;
    return GetNextSystem(position);
}

// The position is the index of the system to return next and moves on only when one is returned,
// so further calls at the end keep giving null.
COndrel* CPage::GetNextSystem(LONG& position) const {
    if (position < 0 || position >= GetSystemCount()) return nullptr;
    return m_systems[static_cast<size_t>(position++)];
}

COndrel* CPage::FindMeasure(COndrel* staff, LONG measure) const {
    auto* s = dynamic_cast<CStaff*>(staff);
    return s ? s->GetMeasure(measure) : nullptr;
}

void CPage::SetHighlightState(bool on, bool pageTexts) {
    SetFlags(kOndrelPageHighlight, on ? kFlagsSet : kFlagsClear);
    if (pageTexts)
        for (COndrel* t : m_pageTexts) t->SetFlags(kOndrelPageHighlight, on ? kFlagsSet : kFlagsClear);
}

// ---- COndrel ----

void CPage::GetOffset(CPoint& offset) const { offset = CPoint(m_content.left, m_content.top); }

// The bounds are in the page's own coordinates, starting at zero because GetOffset already carries
// the content's corner. The overhang extends them below the content.
void CPage::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    bounds = CRect(0, 0, m_content.Width(), m_content.Height() + m_overhang);
}

// Walks a copy of both lists, so a visit that adds or removes a system does not upset the loop.
// Going backward reverses the whole order, page texts before systems. A visit returning false ends
// the walk.
bool CPage::ForEachChild(CListDescendentInfo& walk) {
    std::vector<COndrel*> order(m_systems.begin(), m_systems.end());
    order.insert(order.end(), m_pageTexts.begin(), m_pageTexts.end());
    if (!walk.m_forward) std::reverse(order.begin(), order.end());
    for (COndrel* o : order)
        if (!walk.Visit(o)) return false;
    return true;
}

void CPage::DeleteHierarchy(bool, bool, LONG, LONG) {
    DeletePageTexts();
    std::vector<CSystem*> systems;
    // The list is emptied before any system is deleted, so nothing reached during deletion finds a
    // half-deleted system through this page.
    systems.swap(m_systems);
    for (CSystem* s : systems)
        if (s->GetPage() == this) {
            s->SetPage(nullptr);
            s->DeleteHierarchy(false, true, 0, 0);
        }
    // The page must have been made with new, and the caller must not touch it after this call.
    delete this;
}

}  // namespace KE
