/*
 * Draws one page of the target's score into a given rectangle; save and restore keep the shift to
 * its corner from carrying over to the next page.
 */
#include "app/view/PrintTarget.h"

#include <QPainter>

#include "app/view/QVView.h"
#include "scrivel/layout/PageDrawing.h"

namespace CX {

void CPrintTarget::DrawPrintedPage(int index, QPainter& painter, const QRectF& target) {
    KE::CScore* score = PrintScore();
    if (!score) return;
    painter.save();
    painter.translate(target.topLeft());
    KE::CPageDrawingOptions options;
    options.fontSize = CQVView::ScoreFontSize(score);
    KE::DrawPage(*score, index, painter, target.width(), target.height(), options);
    painter.restore();
}

}  // namespace CX
