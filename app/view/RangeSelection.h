#pragma once
// The score view's region: the engine's range of staves and locations, with
// the mouse protocol that drags it out and the rectangles the view tints.
// The view draws the tint in its paint event from this state.
#include <QRect>
#include <vector>

#include "scrivel/score/RangeSelectionEngine.h"

namespace CX {

class CQVView;

class CRangeSelection : public KE::CRangeSelectionEngine {
public:
    // Null view: a copy for computing ranges, with the score and part it is given.
    explicit CRangeSelection(CQVView* view);
    CRangeSelection(KE::CScore* score, KE::CStaffArrangement* part);

    KE::CScore* GetScore() override;
    KE::CStaffArrangement* GetStaffArrangement() override;
    void SelectAllStaves() override;

    // ---- the mouse protocol (device points of the view) ----
    void BeginAt(QPoint point);
    void ContinueFromEnd(QPoint point);
    void ExtendTo(QPoint point, bool redraw);
    // 0 when the region was discarded, else 1.
    int EndAt(QPoint point);
    void Cancel();

    // The select-entire-staff control and the staff menu.
    void ToggleTrack(KE::CTrack* track, bool extend);

    // The tinted rectangles in page units, one per system the region meets.
    std::vector<QRect> OverlayRects() const;
    // The same for one track inside one measure.
    std::vector<QRect> TrackOverlayRects(KE::CTrack* track, long measure) const;

private:
    void UpdateEnd(KE::CTrack* track, const KE::CLocation& location);
    bool HitTest(QPoint point, KE::CTrack*& track, KE::CLocation& location, bool end) const;
    void RepaintOverlay();

    CQVView* m_view = nullptr;
    KE::CScore* m_score = nullptr;
    KE::CStaffArrangement* m_part = nullptr;
};

}  // namespace CX
