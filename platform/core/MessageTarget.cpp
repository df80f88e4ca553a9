#include "platform/core/MessageTarget.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

// Handle -> target. Posting holds the lock while it queues, and a target
// leaves the map under the same lock before it is destroyed, so a target is
// never touched after its destructor began.
std::mutex g_lock;
std::unordered_map<std::uintptr_t, CMessageTarget*> g_targets;
std::uintptr_t g_nextHandle = 0x10000;

}  // namespace

CMessageTarget::CMessageTarget() {
    std::lock_guard guard(g_lock);
    std::uintptr_t h = (g_nextHandle += 0x10);
    m_hwnd = reinterpret_cast<HWND>(h);
    g_targets.emplace(h, this);
}

CMessageTarget::~CMessageTarget() { Unregister(); }

void CMessageTarget::Unregister() {
    std::lock_guard guard(g_lock);
    g_targets.erase(reinterpret_cast<std::uintptr_t>(m_hwnd));
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(hwnd, message, wParam, lParam, nullptr);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*dropLParam)(LPARAM)) {
    {
        std::lock_guard guard(g_lock);
        auto it = g_targets.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (it != g_targets.end()) {
            it->second->Queue(message, wParam, lParam, dropLParam);
            return true;
        }
    }
    if (dropLParam) dropLParam(lParam);
    return false;
}

bool IsWindow(HWND hwnd) {
    std::lock_guard guard(g_lock);
    return g_targets.count(reinterpret_cast<std::uintptr_t>(hwnd)) != 0;
}
