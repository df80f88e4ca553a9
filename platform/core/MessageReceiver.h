#pragma once
// Numbered window messages between threads. A CMessageReceiver belongs to the
// thread that creates it and has a window handle; any thread may post a
// message (number, wParam, lParam) to the handle, and the receiver's handler
// runs on the receiver's thread, from its Qt event loop. A handle outlives
// its receiver harmlessly: posting to it fails, and messages still queued
// when the receiver is destroyed are dropped.
#include <QObject>

#include <functional>

#include "platform/core/Types.h"

struct HWND__;
using HWND = HWND__*;  // never dereferenced; a handle is not reused in a process

class CMessageReceiver : public QObject {
public:
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CMessageReceiver(Handler handler, QObject* parent = nullptr);
    ~CMessageReceiver() override;
    CMessageReceiver(const CMessageReceiver&) = delete;
    CMessageReceiver& operator=(const CMessageReceiver&) = delete;

    HWND GetSafeHwnd() const { return m_hwnd; }

protected:
    bool event(QEvent* e) override;

private:
    Handler m_handler;
    HWND m_hwnd;
};

// Queues the message for the receiver of the handle; false (and nothing
// queued) when there is no such receiver any more.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The same for an lParam that owns something (a record allocated for the
// receiver): when the message is not delivered, `dropLParam` frees it.
// It runs at once when posting fails, else when the queued message is dropped.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*dropLParam)(LPARAM));

// Whether a receiver with this handle exists now.
bool IsWindow(HWND hwnd);
