#pragma once
// Small framed pictures of the region dialogs (a clef on a staff, a meter, a
// beat note) and the spin box whose step is a rule of its own.
#include <QFrame>
#include <QSpinBox>

#include <functional>

namespace KE {
class CMeterDef;
}

namespace CX {

// A white framed picture painted by a callback; clicks are reported.
class CMusicPicture : public QFrame {
public:
    using CPainter = std::function<void(QPainter& painter, const QRect& rect)>;
    explicit CMusicPicture(QWidget* parent = nullptr, QSize size = QSize(48, 48));
    void SetPainter(CPainter painter) { m_painter = std::move(painter); }
    void SetClicked(std::function<void()> clicked) { m_clicked = std::move(clicked); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CPainter m_painter;
    std::function<void()> m_clicked;
};

// The meter scaled so that `fitting` (4/4 when null) fits the rectangle,
// centred horizontally at its top.
void DrawMeterPicture(QPainter& painter, const QRect& rect, const KE::CMeterDef& meter,
                      const KE::CMeterDef* fitting = nullptr);
// The note of the duration (480 ticks a quarter), centred.
void DrawNotePicture(QPainter& painter, const QRect& rect, long duration);
// A short staff with the clef, scaled to the picture's height.
void DrawClefPicture(QPainter& painter, const QRect& rect, long clefCode);

// A spin box whose arrows and keys move by a rule: the rule gets the position
// and the step and gives the new position (unchanged: the step is ignored).
class CRuleSpinBox : public QSpinBox {
public:
    using CRule = std::function<int(int position, int delta)>;
    CRuleSpinBox(CRule rule, std::function<QString(int)> text, QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    CRule m_rule;
    std::function<QString(int)> m_text;
};

}  // namespace CX
