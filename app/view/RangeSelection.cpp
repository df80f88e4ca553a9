#include "app/view/RangeSelection.h"

#include <algorithm>

#include "app/view/QVView.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace CX {

namespace {

// Room above the top line and below the bottom line of the tinted staves.
constexpr LONG kTintMargin = 96;

// The x of a place of the region in the system. A place before a measure's
// start or after its end (a region may begin or end there) lies on that
// barline; outside the system, at the start of its measure or the next one.
LONG XOf(KE::CSystem& system, const KE::CLocation& at) {
    if (at.m_slice.IsNormal()) return system.GetXOfLocation(at);
    LONG left = 0, right = 0;
    if (system.HoldsMeasure(at.m_measure) && system.GetMeasureEdges(at.m_measure, left, right))
        return at.m_slice.IsAfterEnd() ? right : left;
    const long measure = at.m_measure + (at.m_slice.IsAfterEnd() ? 1 : 0);
    return system.GetXOfLocation(KE::CLocation(measure, KE::CSlice(0, KE::kSliceDenominator)));
}

// The end is the first place after the region: the tint stops there, or
// at the barline when the region runs to its measure's end.
LONG EndX(KE::CSystem& system, const KE::CLocation& end) { return XOf(system, end); }

}  // namespace

CRangeSelection::CRangeSelection(CQVView* view) : m_view(view) {}

CRangeSelection::CRangeSelection(KE::CScore* score, KE::CStaffArrangement* part) : m_score(score), m_part(part) {}

KE::CScore* CRangeSelection::GetScore() {
    if (!m_score && m_view) m_score = m_view->GetScore();
    return m_score;
}

KE::CStaffArrangement* CRangeSelection::GetStaffArrangement() {
    if (m_view) return m_view->GetSong() ? m_view->GetSong()->GetCurrentStaffArrangement() : nullptr;
    return m_part;
}

void CRangeSelection::SelectAllStaves() {
    // From the first shown staff of music: a region's first track is where
    // its lyrics and pastes go, which the conductor's staff cannot take.
    KE::CStaffArrangement* part = GetStaffArrangement();
    if (!part || !GetScore()) return;
    KE::CStaffDescription* first = part->GetFirstVisibleStaffDescription(true);
    KE::CStaffDescription* last = part->GetLastVisibleStaffDescription();
    SetTrackRange(first ? first->GetTrack() : nullptr, last ? last->GetTrack() : nullptr);
    RepaintOverlay();
}

bool CRangeSelection::HitTest(QPoint point, KE::CTrack*& track, KE::CLocation& location, bool end) const {
    if (!m_view) return false;
    auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
    if (!page) return false;
    auto dc = m_view->ClientContextForRegion();
    const QPoint p = m_view->DeviceToPage(point);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    request.dc = dc.get();
    // The start is the note at or left of the pointer; the end, which the
    // region does not include, the place right of it.
    request.mode = end ? KE::kFindLater : KE::kFindEarlier;
    KE::CFindLocation find(request);
    if (!find.Find() || !find.m_track) return false;
    track = find.m_track;
    location.InitValidated(find.m_measureNumber, find.m_slice);
    return true;
}

void CRangeSelection::RepaintOverlay() {
    if (m_view) m_view->UpdatePageRects(OverlayRects());
}

void CRangeSelection::BeginAt(QPoint point) {
    if (State != kNoRange) {
        RepaintOverlay();
        Clear();
    }
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!HitTest(point, track, location, false)) {
        State = kPressedOutside;
        return;
    }
    State = kDragging;
    KE::CStaffArrangement* part = GetStaffArrangement();
    if (AllStaves && part) {
        KE::CStaffDescription* first = part->GetFirstVisibleStaffDescription(true);
        KE::CStaffDescription* last = part->GetLastVisibleStaffDescription();
        FromTrack = first ? first->GetTrack() : track;
        ToTrack = last ? last->GetTrack() : track;
    } else {
        FromTrack = ToTrack = track;
    }
    // A press before a measure's first note starts at the measure, one after
    // its last note at the next measure.
    if (location.m_slice.IsBeforeStart())
        location = KE::CLocation(location.m_measure, KE::CSlice(0, KE::kSliceDenominator));
    else if (location.m_slice.IsAfterEnd())
        location = KE::CLocation(location.m_measure + 1, KE::CSlice(0, KE::kSliceDenominator));
    StartLocation = AnchorLocation = EndLocation = location;
    ExtendTo(point, true);
}

void CRangeSelection::ContinueFromEnd(QPoint point) {
    State = kDragging;
    AnchorLocation = EndLocation;
    ExtendTo(point, true);
}

void CRangeSelection::ExtendTo(QPoint point, bool redraw) {
    (void)redraw;
    if (State == kPressedOutside) {
        BeginAt(point);
        return;
    }
    if (State != kDragging) return;
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (!HitTest(point, track, location, true)) return;
    // A location before the start is ignored while dragging.
    if (location <= StartLocation) return;
    UpdateEnd(track, location);
}

void CRangeSelection::UpdateEnd(KE::CTrack* track, const KE::CLocation& location) {
    if (!m_view || !m_view->GetCurrentPage()) return;
    KE::CStaffArrangement* part = GetStaffArrangement();
    if (AllStaves && part)
        if (KE::CStaffDescription* last = part->GetLastVisibleStaffDescription()) track = last->GetTrack();
    // The old rectangles and the new ones are repainted: what the region
    // dropped goes back to white, what it gained is tinted.
    std::vector<QRect> rects = OverlayRects();
    ToTrack = track;
    AnchorLocation = EndLocation;
    EndLocation = location;
    const std::vector<QRect> now = OverlayRects();
    rects.insert(rects.end(), now.begin(), now.end());
    m_view->UpdatePageRects(rects);
}

int CRangeSelection::EndAt(QPoint point) {
    if (State == kPressedOutside || State == kNoRange) {
        Clear();
        return 0;
    }
    State = kComplete;
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    if (HitTest(point, track, location, true)) {
        if (location <= StartLocation) {
            // Released before its start: the region is discarded.
            RepaintOverlay();
            Clear();
            return 0;
        }
        UpdateEnd(track, location);
    }
    RepaintOverlay();
    return 1;
}

void CRangeSelection::Cancel() {
    RepaintOverlay();
    Clear();
}

void CRangeSelection::ToggleTrack(KE::CTrack* track, bool extend) {
    RepaintOverlay();
    KE::CStaffArrangement* part = GetStaffArrangement();
    if (State != kNoRange && (track == FromTrack || track == ToTrack)) {
        Clear();
        return;
    }
    if (!extend || !FromTrack || State == kNoRange) {
        FromTrack = ToTrack = track;
    } else if (part && part->IsTrackBetween(FromTrack, track, ToTrack)) {
        FromTrack = track;
    } else {
        ToTrack = track;
    }
    if (!FromTrack) return;
    SetTrackRange(FromTrack, ToTrack);
    RepaintOverlay();
}

std::vector<QRect> CRangeSelection::OverlayRects() const {
    std::vector<QRect> rects;
    if (State == kNoRange || State == kPressedOutside || !m_view || !FromTrack || !ToTrack) return rects;
    auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
    auto* self = const_cast<CRangeSelection*>(this);
    KE::CStaffArrangement* part = self->GetStaffArrangement();
    if (!page || !part || EndLocation < StartLocation) return rects;
    auto dc = m_view->ClientContextForRegion();
    for (KE::CSystem* system : page->GetSystems()) {
        if (system->GetLastMeasure() < StartLocation.m_measure || system->GetFirstMeasure() > EndLocation.m_measure)
            continue;
        const CPoint origin = system->GetAbsoluteOrigin();
        const LONG left = XOf(*system, StartLocation);
        LONG right = EndX(*system, EndLocation);
        LONG top = 0, bottom = 0;
        bool any = false;
        for (KE::CStaff* staff : system->GetStaves()) {
            if (staff->IsHiddenInSystem() || staff->IsConductorStaff()) continue;
            if (!part->IsTrackBetween(staff->GetTrack(), FromTrack, ToTrack)) continue;
            const LONG t = staff->GetTopLine() - kTintMargin;
            const LONG b = staff->GetBottomLine(dc.get()) + kTintMargin;
            top = any ? std::min(top, t) : t;
            bottom = any ? std::max(bottom, b) : b;
            any = true;
        }
        // A region of one slice still shows as a narrow band.
        if (right <= left) right = left + 48;
        if (any) rects.emplace_back(origin.x + left, origin.y + top, right - left, bottom - top);
    }
    return rects;
}

std::vector<QRect> CRangeSelection::TrackOverlayRects(KE::CTrack* track, long measure) const {
    std::vector<QRect> rects;
    auto* self = const_cast<CRangeSelection*>(this);
    KE::CStaffArrangement* part = self->GetStaffArrangement();
    if (State == kNoRange || !part || !m_view || measure < StartLocation.m_measure || measure > EndLocation.m_measure ||
        !part->IsTrackBetween(track, FromTrack, ToTrack))
        return rects;
    auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
    KE::CSystem* system = page ? page->FindSystemForMeasure(measure) : nullptr;
    KE::CStaff* staff = system ? system->FindStaffOfTrack(track) : nullptr;
    if (!staff) return rects;
    LONG left = 0, right = 0;
    if (!system->GetMeasureEdges(measure, left, right)) return rects;
    if (measure == StartLocation.m_measure) left = std::max(left, XOf(*system, StartLocation));
    if (measure == EndLocation.m_measure) right = std::min(right, EndX(*system, EndLocation));
    auto dc = m_view->ClientContextForRegion();
    const CPoint origin = system->GetAbsoluteOrigin();
    const LONG top = staff->GetTopLine() - kTintMargin;
    const LONG bottom = staff->GetBottomLine(dc.get()) + kTintMargin;
    if (right > left) rects.emplace_back(origin.x + left, origin.y + top, right - left, bottom - top);
    return rects;
}

}  // namespace CX
