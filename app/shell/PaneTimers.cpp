/*
 * Backs each timer number with its own QTimer, created on first start, kept in a map and reused,
 * whose timeouts reach the handler through Fire.
 */
#include "app/shell/PaneTimers.h"

#include <QTimer>
#include <QVariant>

namespace CX {

CPaneTimers::~CPaneTimers() {
    // The timers are created without a parent, so they must be deleted here.
    for (auto& [id, timer] : m_timers) delete timer;
}

void CPaneTimers::Start(int id, int ms) {
    auto& slot = m_timers[id];
    if (!slot) {
        auto* timer = new QTimer;
        // The status bar's message timers do not count as activity for idle processing.
        timer->setProperty("cxQuietTimer", true);
        QObject::connect(timer, &QTimer::timeout, [this, id] { Fire(id); });
        slot = timer;
    }
    static_cast<QTimer*>(slot)->start(ms);
}

void CPaneTimers::Stop(int id) {
    // Unlike indexing, find adds no null entry for a number never started.
    auto it = m_timers.find(id);
    if (it != m_timers.end()) static_cast<QTimer*>(it->second)->stop();
}

bool CPaneTimers::IsRunning(int id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && static_cast<QTimer*>(it->second)->isActive();
}

}  // namespace CX
