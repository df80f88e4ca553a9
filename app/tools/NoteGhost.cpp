/*
 * Builds one preview request from a place and uses it twice: Measure asks for the rectangle alone,
 * Paint draws the note itself. Both take their request and the highlighted measure's bounds from
 * the same helpers, so what is measured and what is painted start from the same numbers. Bounds
 * are worked out in page units and turned into the view's pixels with PageToDevice. Without a
 * score, a track or a current page, Measure returns an empty rectangle and Paint draws nothing.
 */
#include "app/tools/NoteGhost.h"
#include "app/tools/OverlayPainting.h"

#include <QPainter>

#include <algorithm>

#include "app/view/CantrixView.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/ScorePreviews.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/SymbolDC.h"

namespace CX {

namespace {

KE::CPreviewPlace previewPlace(CCantrixView& view, const CNoteGhost::SPlace& place) {
    KE::CPreviewPlace p;
    p.page = view.GetCurrentPage();
    p.track = place.track;
    p.measure = place.measure;
    p.slice = place.slice;
    return p;
}

KE::CAddNotePreview::CNoteRequest noteRequest(const CNoteGhost::SPlace& place, bool rectangleOnly) {
    KE::CAddNotePreview::CNoteRequest note;
    note.step = place.step;
    note.duration = place.value;
    note.dots = place.dots;
    note.tuplet = place.tuplet;
    note.grace = place.grace;
    // The slash counts only together with grace, so a place with slash set and grace clear asks
    // for a plain note.
    note.slash = place.grace && place.slash;
    note.rectangleOnly = rectangleOnly;
    return note;
}

// The highlighted measure's rectangle in page units, with room for the ruler below it.
KE::CRect highlightBounds(CCantrixView& view, const CNoteGhost::SPlace& place, KE::COndrelDC* dc) {
    if (!place.highlight) return {};
    KE::CRect r = place.highlight->GetAbsoluteBounds(dc);
    // Paint takes the same 64 off the height before it fills the tint, so the two numbers have to
    // change together.
    r.bottom += 64;
    return r;
}

}  // namespace

QRect CNoteGhost::Measure(CCantrixView& view, const SPlace& place) {
    KE::CScore* score = view.GetScore();
    if (!score || !place.track || !view.GetCurrentPage()) return {};
    auto dc = view.ClientContextForRegion();
    KE::CRect covered;
    if (!KE::DrawAddNotePreview(*score, KE::GetScrivelDC(dc.get()), previewPlace(view, place), 0,
                                noteRequest(place, true), &covered))
        return {};
    QRect rect = view.PageToDevice(QRect(covered.left, covered.top, covered.Width(), covered.Height()));
    const KE::CRect lit = highlightBounds(view, place, dc.get());
    // Without a highlight the bounds come back empty and the ghost's rectangle stands alone.
    if (!lit.IsRectEmpty()) rect |= view.PageToDevice(QRect(lit.left, lit.top, lit.Width(), lit.Height()));
    // Antialiased edges reach a pixel beyond.
    return rect.adjusted(-2, -2, 2, 2);
}

void CNoteGhost::Paint(CCantrixView& view, QPainter& painter, const SPlace& place) {
    KE::CScore* score = view.GetScore();
    if (!score || !place.track || !view.GetCurrentPage()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (place.highlight) {
        // In the view's pixels: the page's context maps its own units.
        auto measuring = view.ClientContextForRegion();
        const KE::CRect lit = highlightBounds(view, place, measuring.get());
        const QRect r = view.PageToDevice(QRect(lit.left, lit.top, lit.Width(), lit.Height() - 64));
        // Tinted, not covered: the music of the measure stays readable.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(r, QColor(255, 240, 180));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const KE::CVerticalMeasure* column = place.highlight->GetVerticalMeasure();
        KE::CSong* song = view.GetSong();
        // The loop below advances by rulerTicks, so a value of 0 would keep it from ending.
        if (column && song && place.rulerTicks > 0) {
            const long length = song->GetConductor()->GetMeasureLengthSlice(int(place.measure)).ToTicks();
            const long left = place.highlight->GetAbsoluteOrigin().x;
            // A unit is 16 page units in device pixels, at least 1. A long mark starts one unit
            // below the measure and is three tall: four units, the 64 that highlightBounds adds.
            const int unit = std::max(1, view.PageToDevice(QRect(0, 0, 1, 16)).height());
            painter.setPen(QPen(QColor(70, 110, 190), 1));
            // With 240 ticks between marks and a measure of 1920, marks stand at 0, 240 and so on
            // up to 1680, long at multiples of 480. The measure's end gets none.
            for (long t = 0; t < length; t += place.rulerTicks) {
                const int x = view.PageToDevice(
                                      QRect(int(left + column->GetXOfPosition(KE::CSlice::FromTicks(t))), 0, 1, 1))
                                  .left();
                // Beats get the long marks.
                const int tall = t % 480 == 0 ? 3 * unit : 2 * unit;
                painter.drawLine(QPoint(x, r.bottom() + unit), QPoint(x, r.bottom() + unit + tall));
            }
        }
    }
    KE::CScrivelDC::COptions options;
    MapPainterToPageUnits(view, painter, options);
    {
        KE::CScrivelDC dc(&painter, options);
        KE::DrawAddNotePreview(*score, dc, previewPlace(view, place), 0, noteRequest(place, false));
    }
    painter.restore();
}

}  // namespace CX
