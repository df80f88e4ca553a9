/*
 * Pairs a typed tick count with two arrows that walk a table of durations, and draws the matching
 * note beside them. Arrow clicks go through Step and SetValue, which rewrite the edit text, while
 * typing stores the number directly and then runs the m_typed callback. Both paths end in a
 * repaint of the preview, which asks its owner for the duration each time it paints.
 */
#include "app/dialogs/TickSpin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "scrivel/draw/SymbolPreview.h"

namespace CX {
namespace {

class CTickSpinNote : public QWidget {
public:
    explicit CTickSpinNote(const CTickSpin& spin, QWidget* parent) : QWidget(parent), m_spin(spin) {
        setFixedSize(36, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A duration of zero or less leaves the plain white box.
        if (const int duration = m_spin.PreviewDuration(); duration > 0)
            KE::CSymbolPreview::Draw(&painter, rect(), duration);
    }

private:
    const CTickSpin& m_spin;
};

}  // namespace

// Returns -1 instead of wrapping or clamping. With 5 entries, position 4 and delta 1 give 5, which
// is outside, so -1; an empty table gives -1 for every move.
int CTickSpin::NextPosition(int position, int delta, int count) {
    const int next = position + delta;
    return next >= 0 && next < count ? next : -1;
}

// With duplicates the first match wins; the fallback is returned unchecked, so it may lie outside
// the table.
int CTickSpin::PositionOf(const std::vector<int>& table, int value, int fallback) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == value) return int(i);
    return fallback;
}

CTickSpin::CTickSpin(std::vector<int> table, int position, QWidget* parent)
    : QWidget(parent), m_table(std::move(table)), m_position(position) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setMaximumWidth(70);
    row->addWidget(m_edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    row->addLayout(arrows);
    row->addWidget(new QLabel(QStringLiteral("ticks = "), this));
    m_preview = new CTickSpinNote(*this, this);
    row->addWidget(m_preview);
    row->addStretch();
    // The up arrow always goes to longer notes, whichever way the table runs.
    const int up = m_table.size() > 1 && m_table.front() > m_table.back() ? -1 : 1;
    // For a table running 480, 240, up is -1: from position 1 the up arrow moves to position 0,
    // which is 480.
    connect(m_up, &QToolButton::clicked, this, [this, up] { Step(up); });
    connect(m_down, &QToolButton::clicked, this, [this, up] { Step(-up); });
    // textEdited fires for user edits but not for setText, so SetValue can't re-enter this handler
    // or run m_typed.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        // Half-typed input such as an empty field or a lone minus keeps the last good value and
        // preview.
        if (text.trimmed().isEmpty() || !ok) return;
        m_value = value;
        m_preview->update();
        if (m_typed) m_typed();
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (m_left) m_left();
    });
}

void CTickSpin::SetValue(int value) {
    m_value = value;
    m_edit->setText(QString::number(value));
    m_preview->update();
}

void CTickSpin::Step(int delta) {
    const int next = NextPosition(m_position, delta, int(m_table.size()));
    // At either end of the table the click does nothing, and the text stays as it is.
    if (next < 0) return;
    m_position = next;
    SetValue(m_table[size_t(next)]);
}

}  // namespace CX
