#pragma once

#include <QObject>
#include <functional>
#include <map>

namespace CX {

// Numbered one-shot-or-repeating timers of a window, as the bars use them.
// The real ones are QTimers; tests derive and move time themselves.
class CPaneTimers {
public:
    using Handler = std::function<void(int id)>;

    virtual ~CPaneTimers();

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Repeats every `ms` until stopped; restarting a running timer re-arms it.
    virtual void Start(int id, int ms);
    virtual void Stop(int id);
    virtual bool IsRunning(int id) const;

protected:
    void Fire(int id) {
        if (m_handler) m_handler(id);
    }

private:
    std::map<int, QObject*> m_timers;
    Handler m_handler;
};

}  // namespace CX
