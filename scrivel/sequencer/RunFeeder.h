#pragma once
// Keeps a run of the record/play engine fed from the thread that started it,
// for a run that no view pumps (a recording take): the first feeding primes
// the run and starts its clock, later ones keep the queue ahead of the timer.
// The feeding runs from that thread's event loop, where the song is edited
// too, so it never reads the song while an edit changes it.
#include <QObject>

namespace KE {

class CRecPlayEngine;

class CRunFeeder : public QObject {
public:
    // The turn of the event loop's timer, in ms, as the view feeds playback.
    static constexpr int kIntervalMs = 10;

    // Feeds the run at once, then on every turn until the run is over.
    explicit CRunFeeder(CRecPlayEngine& engine);
    ~CRunFeeder() override;
    CRunFeeder(const CRunFeeder&) = delete;
    CRunFeeder& operator=(const CRunFeeder&) = delete;

    // Whether the turns go on (a thread without an event loop gets the first feeding only).
    bool IsFeeding() const { return m_timer != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void stop();

    CRecPlayEngine& m_engine;
    int m_timer = 0;
};

}  // namespace KE
