/*
 * Carries MIDI messages from the input ports' callback into a record queue, or only announces them
 * while no run records. A run passes through OnRunPrepared, which sets the queue's timing and
 * notes whether to record, then OnRunStarted, which sets the time origin and lets messages in,
 * then OnRunStopped. The flags and the start time are atomics shared with the callback, while
 * m_target is read and changed under m_targetLock.
 */
#include "scrivel/sequencer/RecordInput.h"

#include "platform/midi/MidiPortSystem.h"
#include "scrivel/sequencer/PlaybackContext.h"

namespace KE {

CRecordInput::CRecordInput(const CTrack* conductor, SProcedures procedures, const CClock& clock)
    : m_conductor(conductor), m_procs(std::move(procedures)), m_clock(clock) {
    m_queue.SetTiming(conductor, 1.0, 0);
}

CRecordInput::~CRecordInput() { ClosePorts(); }

void CRecordInput::OpenPort(CMidiPortSystem& ports, const std::string& name) {
    m_ports.push_back(
        ports.OpenInput(name, [this](const unsigned char* bytes, std::size_t count) { OnMessage(bytes, count); }));
}

void CRecordInput::ClosePorts() {
    // Closing a port ends its callbacks before the input goes.
    m_ports.clear();
}

CMidiInQueue& CRecordInput::GetQueue() {
    std::lock_guard guard(m_targetLock);
    return *m_target;
}

void CRecordInput::OnRunPrepared(CPlaybackContext& context, bool record) {
    m_recording.store(false, std::memory_order_release);
    CMidiInQueue& queue = GetQueue();
    queue.SetTiming(m_conductor, context.GetTempoScale(), context.GetLargestDelay());
    m_armed.store(record, std::memory_order_release);
    if (record) context.AttachMidiInQueue(&queue);
}

void CRecordInput::OnRunStarted(DWORD systemTime) {
    // The start time is stored before the flag: a callback that sees recording on also sees this
    // run's start, not the previous one's.
    m_runStart.store(systemTime, std::memory_order_release);
    m_recording.store(m_armed.load(std::memory_order_acquire), std::memory_order_release);
}

void CRecordInput::OnRunStopped() { m_recording.store(false, std::memory_order_release); }

void CRecordInput::RestartInputs(CMidiInQueue* queue) {
    std::lock_guard guard(m_targetLock);
    // Recording begins only with the next run's start.
    m_recording.store(false, std::memory_order_release);
    // Null falls back to the input's own queue, so m_target always points at a queue.
    m_target = queue ? queue : &m_queue;
    m_listening.store(true, std::memory_order_release);
}

void CRecordInput::StopInputs() {
    std::lock_guard guard(m_targetLock);
    m_recording.store(false, std::memory_order_release);
    m_target = &m_queue;
    m_listening.store(false, std::memory_order_release);
}

bool CRecordInput::OnMessage(const unsigned char* bytes, std::size_t count) {
    if (!bytes || count == 0) return false;
    if (m_procs.echo) m_procs.echo(bytes, count);
    if (!IsRecording()) {
        // Step-time entry and dialogs that listen hear of input outside a run.
        if (IsListening() && m_procs.notify) m_procs.notify(kMsgMidiInput);
        return false;
    }
    unsigned char mapped[3] = {};
    // Note-offs are mapped like note-ons, so both halves of a note reach the queue with the same
    // pitch. The echo above has already had the unmapped bytes.
    if (count == 3 && m_procs.mapNote && ((bytes[0] & 0xf0) == 0x80 || (bytes[0] & 0xf0) == 0x90)) {
        const int note = m_procs.mapNote(bytes[1]);
        mapped[0] = bytes[0];
        // A mapping outside 0..127, such as -1, keeps the incoming note.
        mapped[1] = static_cast<unsigned char>(note >= 0 && note < 128 ? note : bytes[1]);
        mapped[2] = bytes[2];
        bytes = mapped;
    }
    // A 32-bit difference: right across the wrap of the millisecond clock.
    const auto time = std::int32_t(m_clock.Now() - m_runStart.load(std::memory_order_acquire));
    {
        std::lock_guard guard(m_targetLock);
        if (!m_target->AddInputMessage(bytes, count, time)) return false;
    }
    // Called after the lock is released, so a handler may call GetQueue without deadlocking.
    if (m_procs.notify) m_procs.notify(kMsgMidiInput);
    return true;
}

}  // namespace KE
