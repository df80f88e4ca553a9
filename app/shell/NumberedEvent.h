#pragma once

#include <QEvent>
#include <QString>

namespace CX {

// The frame's private messages keep their numbers as event types, so a
// message and its number read the same everywhere. A posted menu command is
// a kCommand event that carries the command id in its value.
class CNumberedEvent : public QEvent {
public:
    static constexpr int kHandOver = 1140;
    static constexpr int kRoutingVeto = 1194;
    static constexpr int kLayoutFinished = 24124;
    static constexpr int kRepaginateError = 24125;
    static constexpr int kNoAutoChannel = 24126;
    static constexpr int kCommand = 40000;  // WM_COMMAND, posted

    CNumberedEvent(int number, int value = 0, QString text = {})
        : QEvent(static_cast<QEvent::Type>(number)), m_value(value), m_text(std::move(text)) {}

    int Number() const { return static_cast<int>(type()); }
    int Value() const { return m_value; }
    void SetValue(int value) { m_value = value; }
    const QString& Text() const { return m_text; }

private:
    int m_value;
    QString m_text;
};

}  // namespace CX
