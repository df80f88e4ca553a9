#pragma once
// The MIDI input of a recording run. Its ports hand each message over on
// their own thread: it is echoed, its drum note mapped, and while the run
// records it goes into the record queue, timed from the run's start, and
// the notification window is told (24026). The run's engine tells it when
// the run is prepared, starts and stops.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Types.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/RecordInputLink.h"

namespace KE {

class CMidiInPort;
class CMidiPortSystem;
class CPlaybackContext;
class CTrack;

// MIDI input arrived, for the notification window.
constexpr UINT kMsgMidiInput = 24026;

class CRecordInput : public CRecordInputLink {
public:
    struct SProcedures {
        // The message as it arrived, to the thru destination (may be empty).
        std::function<void(const unsigned char* bytes, std::size_t count)> echo;
        // The note recorded for an incoming note (may be empty: the same).
        std::function<int(int note)> mapNote;
        // Posts kMsgMidiInput to the notification window.
        std::function<void(UINT message)> notify;
    };

    // Times are converted over the conductor's tempo map.
    CRecordInput(const CTrack* conductor, SProcedures procedures, const CClock& clock = CClock::System());
    ~CRecordInput() override;
    CRecordInput(const CRecordInput&) = delete;
    CRecordInput& operator=(const CRecordInput&) = delete;

    // Opens the input port of that name; CMidiPortError when it cannot.
    void OpenPort(CMidiPortSystem& ports, const std::string& name);
    void ClosePorts();

    // ---- from the run's engine ----
    // The queue takes the run's tempo scale and largest delay; with record
    // set it is attached to the run and counts from its start.
    void OnRunPrepared(CPlaybackContext& context, bool record) override;
    // The run's clock starts at the system time: recording begins.
    void OnRunStarted(DWORD systemTime) override;
    void OnRunStopped() override;
    // Input armed by the engine, with the engine's record queue or none;
    // without one the input's own queue serves a run.
    void RestartInputs(CMidiInQueue* queue) override;
    void StopInputs() override;
    bool IsListening() const { return m_listening.load(std::memory_order_acquire); }

    // Input thread: one complete message. Whether the queue took it.
    bool OnMessage(const unsigned char* bytes, std::size_t count);

    // The queue a run records into.
    CMidiInQueue& GetQueue();
    bool IsRecording() const { return m_recording.load(std::memory_order_acquire); }

private:
    const CTrack* m_conductor;
    SProcedures m_procs;
    const CClock& m_clock;
    CMidiInQueue m_queue;
    // Where recorded input goes: the engine's queue when it armed one.
    // Guarded, because the engine deletes its queue while input may arrive.
    std::mutex m_targetLock;
    CMidiInQueue* m_target = &m_queue;
    std::atomic<bool> m_listening{false};
    std::vector<std::unique_ptr<CMidiInPort>> m_ports;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_recording{false};
    std::atomic<DWORD> m_runStart{0};
};

}  // namespace KE
