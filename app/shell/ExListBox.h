#pragma once
// A list whose items show their text as a tooltip, cut to 80 characters, so
// that long entries of a narrow list can be read.
#include <QListWidget>

namespace CX {

class CExListBox : public QListWidget {
public:
    static constexpr int kMaxTipLength = 80;

    explicit CExListBox(QWidget* parent = nullptr);

    // The index of the item under the point, -1 outside every item.
    int ItemFromPoint(const QPoint& point) const;
    // The tooltip of the item under the point (empty outside every item).
    QString TipAt(const QPoint& point) const;

protected:
    bool viewportEvent(QEvent* event) override;
};

}  // namespace CX
