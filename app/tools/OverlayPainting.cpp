/*
 * Sets up the painter so that a preview drawn through a CScrivelDC with these options covers the
 * page as the view shows it.
 */
#include "app/tools/OverlayPainting.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRect>

#include "app/view/CantrixView.h"
#include "scrivel/score/Score.h"

namespace CX {

void MapPainterToPageUnits(CCantrixView& view, QPainter& painter, KE::CScrivelDC::COptions& options) {
    KE::CScore& score = *view.GetScore();
    const double f = view.DevicePerLogical();
    painter.translate(view.PageToDevice(QRect(0, 0, 1, 1)).topLeft());
    QPaintDevice* device = painter.device();
    options.zoom = view.Zoom();
    // Needs the zoom set above. If it measures the page 500 wide where the view shows 1000 pixels,
    // x scales by 2.
    KE::CScrivelDC probe(device->logicalDpiX(), device->logicalDpiY(), options);
    const double w = probe.LogToDevX(score.GetPageWidth());
    const double h = probe.LogToDevY(score.GetPageHeight());
    if (w > 0 && h > 0) painter.scale(score.GetPageWidth() * f / w, score.GetPageHeight() * f / h);
}

}  // namespace CX
