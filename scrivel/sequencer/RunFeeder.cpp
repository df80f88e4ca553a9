/*
 * Pumps the engine once on construction and then from a Qt timer, which is stopped on the first
 * turn that finds the run over.
 */
#include "scrivel/sequencer/RunFeeder.h"

#include <QAbstractEventDispatcher>
#include <QTimerEvent>

#include "scrivel/sequencer/RecPlayEngine.h"

namespace KE {

CRunFeeder::CRunFeeder(CRecPlayEngine& engine) : m_engine(engine) {
    if (!m_engine.IsPlaying()) return;
    m_engine.Pump();
    // Checked again after the first Pump, so that a run already over gets no timer.
    if (QAbstractEventDispatcher::instance() && m_engine.IsPlaying() && !m_engine.IsRunOver())
        m_timer = startTimer(kIntervalMs, Qt::PreciseTimer);
}

CRunFeeder::~CRunFeeder() { stop(); }

void CRunFeeder::stop() {
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
}

void CRunFeeder::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer) return QObject::timerEvent(event);
    if (!m_engine.IsPlaying() || m_engine.IsRunOver()) {
        stop();
        return;
    }
    m_engine.Pump();
}

}  // namespace KE
