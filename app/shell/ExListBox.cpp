/*
 * Answers tooltip events with the shortened text of the item under the pointer, found through
 * ItemFromPoint.
 */
#include "app/shell/ExListBox.h"

#include <QHelpEvent>
#include <QToolTip>

namespace CX {

CExListBox::CExListBox(QWidget* parent) : QListWidget(parent) { setMouseTracking(true); }

int CExListBox::ItemFromPoint(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

QString CExListBox::TipAt(const QPoint& point) const {
    const int row = ItemFromPoint(point);
    return row < 0 ? QString() : item(row)->text().left(kMaxTipLength);
}

bool CExListBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The position is already in viewport coordinates, as indexAt expects. Passing the item's
        // rectangle makes the tip vanish when the pointer leaves that item.
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
        // Handled here, so the base class shows no tooltip of its own.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

}  // namespace CX
