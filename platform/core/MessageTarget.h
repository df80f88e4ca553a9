#pragma once
// Window handles and message posting without the event loop that delivers
// them: a CMessageTarget registers under a handle and queues what is posted
// to it. CMessageReceiver is the Qt one; code that only posts links this
// alone, so it does not bring Qt with it.
#include "platform/core/Types.h"

struct HWND__;
using HWND = HWND__*;  // never dereferenced; a handle is not reused in a process

class CMessageTarget {
public:
    CMessageTarget(const CMessageTarget&) = delete;
    CMessageTarget& operator=(const CMessageTarget&) = delete;

    HWND GetSafeHwnd() const { return m_hwnd; }

protected:
    // The handle is valid from construction; the derived class must call
    // Unregister at the start of its destructor, before anything Queue uses
    // is gone.
    CMessageTarget();
    virtual ~CMessageTarget();
    void Unregister();

    // Called under the registry's lock, from the posting thread; takes the
    // message into the target's queue. `dropLParam` (may be null) frees the
    // lParam if the message is never delivered.
    virtual void Queue(UINT message, WPARAM wParam, LPARAM lParam, void (*dropLParam)(LPARAM)) = 0;

private:
    friend bool PostMessage(HWND, UINT, WPARAM, LPARAM, void (*)(LPARAM));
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
