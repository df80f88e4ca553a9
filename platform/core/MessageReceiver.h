#pragma once
// Numbered window messages between threads. A CMessageReceiver belongs to the
// thread that creates it and has a window handle; any thread may post a
// message (number, wParam, lParam) to the handle, and the receiver's handler
// runs on the receiver's thread, from its Qt event loop. A handle outlives
// its receiver harmlessly: posting to it fails, and messages still queued
// when the receiver is destroyed are dropped.
#include <QObject>

#include <functional>

#include "platform/core/MessageTarget.h"

class CMessageReceiver : public QObject, public CMessageTarget {
public:
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CMessageReceiver(Handler handler, QObject* parent = nullptr);
    ~CMessageReceiver() override;

protected:
    bool event(QEvent* e) override;
    void Queue(UINT message, WPARAM wParam, LPARAM lParam, void (*dropLParam)(LPARAM)) override;

private:
    Handler m_handler;
};
