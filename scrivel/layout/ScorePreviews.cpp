/*
 * Places the ghost of a note or rest on the laid-out score and hands the drawing to
 * CAddNotePreview. Both draw functions first resolve the place through FindPreviewMeasure, then
 * fill the position fields of their own copy of the request, so the caller's request stays
 * unchanged. Nothing is drawn, and the rectangle is left untouched, when the place cannot be
 * resolved.
 */
#include "scrivel/layout/ScorePreviews.h"

#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"

namespace KE {

namespace {

struct SPreviewMeasure {
    CStaff* staff = nullptr;
    CMeasure* measure = nullptr;
    CPoint origin;  // the staff measure's absolute origin, on the staff's top line
    LONG x = 0;     // the slice's x from the measure's left edge
};

// May leave `found` partly filled when it returns false, so its fields count only after true.
bool FindPreviewMeasure(CScore& score, const CPreviewPlace& place, SPreviewMeasure& found) {
    if (!place.track || !place.page) return false;
    COndrel* staff = nullptr;
    COndrel* measure = nullptr;
    if (!score.FindTrackMeasure(place.measure, place.track, staff, measure)) return false;
    found.staff = dynamic_cast<CStaff*>(staff);
    found.measure = dynamic_cast<CMeasure*>(measure);
    CSystem* system = found.staff ? found.staff->GetSystem() : nullptr;
    // The track's measure may be laid out on another page than the one being drawn; its origin
    // would then be wrong for this context.
    if (!found.measure || !system || system->GetPage() != place.page) return false;
    found.origin = found.measure->GetAbsoluteOrigin();
    const CVerticalMeasure* column = found.measure->GetVerticalMeasure();
    // Without a vertical measure the ghost stands at the measure's left edge.
    found.x = column ? column->GetXOfPosition(place.slice) : 0;
    return true;
}

}  // namespace

bool DrawAddNotePreview(CScore& score, CScrivelDC& dc, const CPreviewPlace& place, LONG xOffset,
                        CAddNotePreview::CNoteRequest note, CRect* rect) {
    SPreviewMeasure found;
    if (!FindPreviewMeasure(score, place, found)) return false;
    note.measureOrigin = found.origin;
    note.x = found.x + xOffset;
    note.lineCount = found.staff->GetLineCount(-1);
    const CRect covered = CAddNotePreview::DrawNote(dc, note);
    if (rect) *rect = covered;
    return true;
}

bool DrawAddRestPreview(CScore& score, CScrivelDC& dc, const CPreviewPlace& place, CAddNotePreview::CRestRequest rest,
                        CRect* rect) {
    SPreviewMeasure found;
    if (!FindPreviewMeasure(score, place, found)) return false;
    // The x is already absolute here, while a note gets its measure's origin and its x separately.
    rest.staffOrigin = CPoint(found.origin.x + found.x, found.staff->GetAbsoluteTop());
    const CRect covered = CAddNotePreview::DrawRest(dc, rest);
    if (rect) *rect = covered;
    return true;
}

}  // namespace KE
