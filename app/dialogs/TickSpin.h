#pragma once
// CTickSpin: a tick count typed in a field or stepped through a table with
// two arrows, and the note that the count (or a rule of it) lasts.
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QToolButton;

namespace CX {

class CTickSpin : public QWidget {
public:
    CTickSpin(std::vector<int> table, int position, QWidget* parent = nullptr);

    // The arrows' rule: the position a step leads to, or -1 when it would
    // leave the table (the step is then ignored).
    static int NextPosition(int position, int delta, int count);
    // The first position of the value in the table, or `fallback`.
    static int PositionOf(const std::vector<int>& table, int value, int fallback);

    int Value() const { return m_value; }
    int Position() const { return m_position; }
    void SetValue(int value);
    void SetPosition(int position) { m_position = position; }
    // One step through the table (+1 to the next position, -1 to the previous).
    void Step(int delta);

    // The duration the note shows for a value; the value itself unless set.
    void SetPreviewRule(std::function<int(int)> rule) { m_rule = std::move(rule); }
    int PreviewDuration() const { return m_rule ? m_rule(m_value) : m_value; }
    // Called after the user typed a number (not for steps).
    void SetOnTyped(std::function<void()> typed) { m_typed = std::move(typed); }
    // Called when the field loses the focus or Return is pressed.
    void SetOnLeft(std::function<void()> left) { m_left = std::move(left); }

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    QWidget* Preview() const { return m_preview; }

private:
    std::vector<int> m_table;
    int m_position;
    int m_value = 0;
    std::function<int(int)> m_rule;
    std::function<void()> m_typed;
    std::function<void()> m_left;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QWidget* m_preview = nullptr;
};

}  // namespace CX
