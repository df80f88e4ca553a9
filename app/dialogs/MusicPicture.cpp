/*
 * Paints small notation pictures and provides a spin box whose steps follow a caller's rule. A
 * picture holds a paint callback and a click callback; paintEvent clears the inside to white and
 * passes the callback that rectangle. The drawing functions take the same painter and rectangle,
 * so they can serve as the body of such a callback. The spin box gives its value to the rule and
 * shows the result through a text callback.
 */
#include "app/dialogs/MusicPicture.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/draw/SymbolPreview.h"
#include "scrivel/foundation/MeterDef.h"

namespace CX {

CMusicPicture::CMusicPicture(QWidget* parent, QSize size) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(size);
}

void CMusicPicture::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inner = contentsRect();
    painter.fillRect(inner, Qt::white);
    if (!m_painter) return;
    // A missing music font leaves the picture blank rather than failing the dialog.
    try {
        m_painter(painter, inner);
    } catch (...) {
    }
}

void CMusicPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_clicked) {
        m_clicked();
        return;
    }
    QFrame::mousePressEvent(event);
}

void DrawMeterPicture(QPainter& painter, const QRect& rect, const KE::CMeterDef& meter, const KE::CMeterDef* fitting) {
    const KE::CMeterDef four(4, 4);
    KE::CScrivelDC::COptions options;
    options.zoom = 64;
    const QPaintDevice* device = painter.device();
    KE::CScrivelDC measure(device ? device->logicalDpiX() : 96, device ? device->logicalDpiY() : 96, options);
    const CRect box = measure.MeasureMeter(fitting ? *fitting : four, 5);
    const long width = measure.LogToDevX(box.Width());
    const long height = measure.LogToDevY(box.Height());
    long zoom = 64;
    // The size measured at zoom 64 is scaled by the tighter side: a box of 32 by 64 pixels in a 48
    // by 56 rectangle gives min(96, 56), so zoom 56. An empty box keeps 64.
    if (width > 0 && height > 0) zoom = std::max(1L, std::min(rect.width() * 64 / width, rect.height() * 64 / height));
    options.zoom = zoom;
    KE::CScrivelDC dc(&painter, options);
    const CRect own = dc.MeasureMeter(meter, 5);
    const long ownWidth = dc.LogToDevX(own.Width());
    // Subtracting the meter's own top edge puts that edge on the top of the rectangle, wherever
    // the meter's origin lies.
    dc.SetViewportOrigin(CPoint(rect.left() + (rect.width() - ownWidth) / 2, rect.top() + dc.LogToDevY(-own.top)));
    const KE::EDrawMode previous = dc.SetDrawMode(KE::EDrawMode::MusicText);
    dc.DrawMeter(meter, 5, nullptr);
    dc.SetDrawMode(previous);
}

void DrawNotePicture(QPainter& painter, const QRect& rect, long duration) {
    KE::CSymbolPreview::Draw(&painter, rect, duration);
}

void DrawClefPicture(QPainter& painter, const QRect& rect, long clefCode) {
    KE::CScrivelDC::DrawClefPreview(&painter, clefCode, 90, rect);
}

CRuleSpinBox::CRuleSpinBox(CRule rule, std::function<QString(int)> text, QWidget* parent)
    : QSpinBox(parent), m_rule(std::move(rule)), m_text(std::move(text)) {
    // setValue clamps to this range, so a rule has to keep its positions inside it.
    setRange(-1000, 1000);
    lineEdit()->setReadOnly(true);
}

void CRuleSpinBox::stepBy(int steps) {
    const int next = m_rule ? m_rule(value(), steps) : value() + steps;
    if (next != value()) setValue(next);
}

QString CRuleSpinBox::textFromValue(int value) const { return m_text ? m_text(value) : QString::number(value); }

}  // namespace CX
