#pragma once
// CRecPlayEngine: drives playback and recording runs. It owns the run's
// playback context and the timer thread that sends what is due; the
// program's idle loop keeps the queue fed (Pump) while a run plays.
//
// The timer thread sleeps until the next queued item is due (an absolute
// deadline on the monotonic clock) and at most 10 ms, and asks for real-time
// scheduling where the system allows it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/MessageTarget.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/PlaybackEngineLink.h"
#include "scrivel/sequencer/RecordingMaps.h"

namespace KE {

class CConductor;
class CMidiDeviceConfig;
class CMidiInQueue;
class CMidiOutPort;
class CMidiPortManager;
class CRecordInputLink;
class CTrack;
class CTrackList;

class CRecPlayEngine : public CPlaybackEngineLink {
public:
    // The most the timer thread sleeps, in ms.
    static constexpr int kTimerPeriod = 10;
    // Played ticks queued by each feeding.
    static constexpr std::int32_t kFeedTicks = 7680;

    struct SStart {
        CTrackList* tracks = nullptr;
        CMidiDeviceConfig* config = nullptr;
        CPlaybackContext::SProcedures procedures;  // send and SysEx default to the port manager's
        CPlaybackScoreLink* score = nullptr;
        std::int32_t countIn = 0;
        std::int32_t endExtension = 0;
        std::int32_t start = 0;
        std::int32_t end = CPlaybackContext::kNoTick;  // played tick
        std::int32_t primeTick = 0;
        std::int32_t pageTurnLead = 0;
        bool metronome = false;
        bool record = false;
        bool countInMetronome = true;
        double tempoScale = 1.0;  // 100 / tempo percent
        bool secondsNotify = false;
        bool highlightNotes = true, highlightLyrics = true, highlightChordNames = true;
        std::int32_t lyricLead = 0;
        bool playAlong = false;
        // Each track's playback volume (0..100, 50 leaves it).
        std::map<const CTrack*, int> volumeScales{};
    };

    // Without a port manager the context's own sending is used.
    explicit CRecPlayEngine(CMidiPortManager* ports, const CClock& clock = CClock::System());
    // The clock the run is timed by, and its notes stamped with.
    const CClock& GetClock() const { return m_clock; }
    ~CRecPlayEngine() override;
    CRecPlayEngine(const CRecPlayEngine&) = delete;
    CRecPlayEngine& operator=(const CRecPlayEngine&) = delete;

    // Starts a run; false when nothing can play (the caller then stops the engine).
    bool Start(const SStart& start);
    // Feeds the queue and starts the timer once enough is queued; whether
    // more remains to be queued. For the idle loop while IsPlaying.
    bool Pump();
    // Ends the run: the timer stops (never waited for from its own thread),
    // with stopContext the context stops as stopped by the user, and every
    // note still sounding is turned off.
    void Stop(bool stopContext = true);
    // From Start until Stop, also before the timer started.
    bool IsPlaying() const { return m_playing.load(); }
    // The run ended by itself (at the end of the song) or was stopped; the
    // caller still calls Stop.
    bool IsRunOver() const;
    CPlaybackContext* GetContext() const { return m_context.get(); }
    // A track's playback volume (0..100) for the run that plays: its volume
    // is sent at once and its later notes are scaled. Nothing when stopped.
    void SetTrackVolume(CTrack* track, int scale);
    // The system time at which the run's clock started (the timer's first turn).
    DWORD GetRunStartTime() const { return m_runStartTime; }

    // The played tick where the measure is first played at or after the
    // played tick `from`, and the played tick where that pass of it ends;
    // false when the play order does not reach it.
    static bool FindPlayedMeasure(CConductor& conductor, int measure, std::int32_t from, std::int32_t& start,
                                  std::int32_t& end);

    // Tests drive the timer by hand: no thread is started, TimerTick does its work.
    void SetTimerThread(bool on) { m_useThread = on; }
    // One turn of the timer: what is due is sent. 0 when the run is over.
    int TimerTick();
    bool IsTimerRunning() const { return m_timerRunning.load(); }

    // ---- recording ----
    // The input of a recording run (null: none); it must stay until detached.
    void SetRecordInput(CRecordInputLink* input) { m_recordInput = input; }
    CRecordInputLink* GetRecordInput() const { return m_recordInput; }
    bool GetKeepRepeatState() const { return m_keepRepeatState; }
    void SetKeepRepeatState(bool on) { m_keepRepeatState = on; }
    CRecordingMaps& GetRecordingMaps() { return m_maps; }
    // Where live input is echoed to. The input threads read it while the
    // user interface points it elsewhere.
    void SetThruDestination(CMidiOutPort* port, int channel) override {
        m_thruChannel.store(channel, std::memory_order_relaxed);
        m_thruPort.store(port, std::memory_order_release);
    }
    CMidiOutPort* GetThruPort() const { return m_thruPort.load(std::memory_order_acquire); }
    int GetThruChannel() const { return m_thruChannel.load(std::memory_order_relaxed); }

    // ---- MIDI input ----
    // Input without a run (step-time entry, dialogs that listen): the inputs
    // restart with no record queue.
    void StartMidiInput(CMidiDeviceConfig* config);
    // Input is no longer armed and the record queue goes.
    void StopMidiInput();
    // A new record queue over the conductor's tempo map, or with keepQueue
    // the one there is, and the inputs restart into it. Nothing without a
    // configuration.
    void ArmRecordQueue(const CTrack* conductor, bool keepQueue);
    // Before a recording run: the queue is armed, the track's sound is set
    // up on the channel of its device, and live input is echoed there.
    void PrepareRecordTrack(CTrack* track, HWND notify, const CTrack* conductor, CMidiDeviceConfig* config,
                            int channel);
    CMidiInQueue* GetRecordQueue() const { return m_recordQueue.get(); }
    bool IsInputArmed() const { return m_inputArmed; }
    bool IsQueueArmed() const { return m_queueArmed; }
    // Receives kMsgMidiInput while recording or listening.
    HWND GetNotifyWindow() const { return m_notifyWindow; }

    // ---- CPlaybackEngineLink ----
    void StopTimer() override;

private:
    // The song's automatic SysEx batches, each to its device's open port.
    void SendAutomaticSysEx(const SStart& start);
    void startTimer();
    void joinTimer();
    void timerLoop();

    CMidiPortManager* m_ports;
    const CClock& m_clock;
    std::unique_ptr<CPlaybackContext> m_context;
    CMidiDeviceConfig* m_config = nullptr;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_runOver{false};
    DWORD m_runStartTime = 0;
    bool m_useThread = true;

    std::thread m_timer;
    std::atomic<bool> m_timerRunning{false};
    std::mutex m_timerLock;
    std::condition_variable m_timerWake;
    bool m_timerStop = false;

    CRecordInputLink* m_recordInput = nullptr;
    bool m_keepRepeatState = false;
    CRecordingMaps m_maps;
    std::atomic<CMidiOutPort*> m_thruPort{nullptr};
    std::atomic<int> m_thruChannel{0};
    std::unique_ptr<CMidiInQueue> m_recordQueue;
    bool m_inputArmed = false;
    bool m_queueArmed = false;
    HWND m_notifyWindow = nullptr;
};

}  // namespace KE
