/*
 * Takes MIDI bytes from the input threads and decides whether a note is a command or music.
 * OnMidiIn hands each message to handleIn, which first swallows the command key and the keys
 * pressed under it; the rest is mapped, echoed through SendOut, given to the recording input and,
 * for notes, posted to the live-note window. The switches and window handles are atomics because
 * setters and input threads may touch them at the same time. Windows are reached only by
 * PostMessage, so no input thread waits on them.
 */
#include "app/shell/HostMidiProcedures.h"

#include "app/shell/CommandId.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordInput.h"

namespace CX {

const CHostMidiProcedures::SPitchCommand CHostMidiProcedures::kPitchCommands[13] = {
    {61, CommandId::PlayVolumeDecrease},       {62, CommandId::PlayVolumeReset},
    {63, CommandId::PlayVolumeIncrease},       {66, CommandId::TransportPlayOrStop},
    {67, CommandId::TransportRecord},          {68, CommandId::TransportRewind},
    {70, CommandId::TransportFastForward},     {73, CommandId::PlayTempoDecrease},
    {74, CommandId::PlayTempoReset},           {75, CommandId::PlayTempoIncrease},
    {78, CommandId::PlayPracticeStart},        {80, CommandId::PlayPracticeLoopPreviousMark},
    {82, CommandId::PlayPracticeLoopNextMark},
};

namespace {

// Packs up to three bytes, status lowest: 0x90, 60, 100 gives 0x643C90. The caller must pass at
// least one byte.
LPARAM packShort(const unsigned char* bytes, std::size_t count) {
    LPARAM message = bytes[0];
    if (count > 1) message |= LPARAM(bytes[1]) << 8;
    if (count > 2) message |= LPARAM(bytes[2]) << 16;
    return message;
}

}  // namespace

CHostMidiProcedures::CHostMidiProcedures(KE::CRecPlayEngine* engine, KE::CMidiPortManager* ports)
    : m_engine(engine), m_ports(ports) {
    for (std::atomic<bool>& on : m_inputThru) on.store(true);
}

void CHostMidiProcedures::SetInputThru(WPARAM port, bool on) {
    if (port < kThruSwitches) m_inputThru[port].store(on);
}

// Ports from 64 up have no switch of their own: setting them does nothing and they read as on.
bool CHostMidiProcedures::IsInputThru(WPARAM port) const { return port >= kThruSwitches || m_inputThru[port].load(); }

void CHostMidiProcedures::SetPitchToCommand(bool enabled, int commandKey) {
    m_enabled.store(enabled);
    m_commandKey.store(commandKey);
    // Once disabled, handleIn no longer looks at the command key, so its release could not clear
    // the flag later.
    if (!enabled) m_armed.store(false);
}

void CHostMidiProcedures::OnMidiIn(WPARAM port, const unsigned char* bytes, std::size_t count) {
    try {
        handleIn(port, bytes, count);
    } catch (...) {
        // A damaged message or a failing listener loses that message only.
    }
}

void CHostMidiProcedures::handleIn(WPARAM port, const unsigned char* bytes, std::size_t count) {
    if (!bytes || count == 0 || bytes[0] == 0xFE) return;  // active sensing says nothing
    const unsigned char type = bytes[0] & 0xF0;
    // A note-on with velocity 0 counts as a release, as MIDI defines it.
    const bool noteOn = type == 0x90 && count >= 3 && bytes[2] != 0;
    const bool noteOff = type == 0x80 || (type == 0x90 && !noteOn);
    const bool isNote = (noteOn || noteOff) && count >= 3;

    if (isNote && m_enabled.load()) {
        const int key = bytes[1];
        if (noteOn && key == m_commandKey.load()) {
            m_armed.store(true);
            return;
        }
        if (noteOn && m_armed.load()) {
            for (const SPitchCommand& entry : kPitchCommands) {
                if (entry.pitch != key) continue;
                if (HWND main = m_mainWindow.load()) ::PostMessage(main, kMsgCommand, WPARAM(entry.command), 0);
                break;
            }
            // While armed, a note-on ends here whether the table has it or not: 66 posts play or
            // stop, 65 posts nothing, and neither is echoed or recorded.
            return;
        }
        if (noteOff && key == m_commandKey.load()) {
            m_armed.store(false);
            return;
        }
        if (noteOff && m_armed.load()) return;
    }

    unsigned char message[3] = {bytes[0], count > 1 ? bytes[1] : BYTE(0), count > 2 ? bytes[2] : BYTE(0)};
    const unsigned char* forward = bytes;
    // Only notes are copied and remapped; a map result outside 0 to 127 leaves the pitch alone.
    if (isNote) {
        if (m_engine) {
            const int mapped = m_engine->GetRecordingMaps().MapNote(bytes[1]);
            if (mapped >= 0 && mapped < 128) message[1] = static_cast<unsigned char>(mapped);
        }
        forward = message;
    }
    if (m_engine && m_ports && count >= 2 && bytes[0] >= 0x80 && bytes[0] < 0xF0 && IsInputThru(port))
        if (KE::CMidiOutPort* thru = m_engine->GetThruPort()) {
            // A channel outside 0 to 15 keeps the sender's: status 0x93 goes out as 0x95 with thru
            // channel 5, and as 0x93 with -1.
            const int channel = m_engine->GetThruChannel();
            const BYTE status = BYTE((forward[0] & 0xF0) |
                                     (channel >= 0 && channel < 16 ? channel : forward[0] & 0x0F));
            SendOut(thru, status, forward[1], count > 2 ? forward[2] : BYTE(0));
        }
    KE::CRecordInput* input = m_recordInput.load();
    if (!input && m_engine) input = dynamic_cast<KE::CRecordInput*>(m_engine->GetRecordInput());
    if (input) input->OnMessage(forward, count);
    if (isNote)
        if (HWND live = m_liveNoteWindow.load()) ::PostMessage(live, kMsgLiveNoteIn, port, packShort(forward, count));
}

void CHostMidiProcedures::SendOut(KE::CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2) {
    if (!port) return;
    if (m_ports) m_ports->Send(port, status, data1, data2);
    PostLiveNoteOut(port, status, data1, data2);
}

void CHostMidiProcedures::PostLiveNoteOut(KE::CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2) {
    if (!port) return;
    const BYTE type = status & 0xF0;
    if (type == 0x80 || type == 0x90)
        if (HWND live = m_liveNoteWindow.load())
            ::PostMessage(live, kMsgLiveNoteOut, WPARAM(reinterpret_cast<std::uintptr_t>(port)),
                          LPARAM(status) | LPARAM(data1) << 8 | LPARAM(data2) << 16);
}

}  // namespace CX
