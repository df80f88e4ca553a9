#pragma once
// The host's MIDI procedures: what the MIDI input threads hand in passes the
// pitch-to-command keys first, then the note map, the thru echo, the
// recording input and the live-note window; every note sent out is shown to
// the live-note window too. Input procedures run on the ports' threads and
// only post and send.
#include <array>
#include <atomic>
#include <cstddef>

#include "platform/core/MessageTarget.h"
#include "platform/core/Types.h"

namespace KE {
class CMidiOutPort;
class CMidiPortManager;
class CRecPlayEngine;
class CRecordInput;
}  // namespace KE

namespace CX {

// Live notes: a note that arrived (wParam the input) or was sent (wParam the output port).
constexpr UINT kMsgLiveNoteIn = 1131;
constexpr UINT kMsgLiveNoteOut = 1132;
constexpr UINT kMsgCommand = 0x0111;

class CHostMidiProcedures {
public:
    struct SPitchCommand {
        int pitch;
        int command;
    };
    static constexpr int kDefaultCommandKey = 108;
    static const SPitchCommand kPitchCommands[13];

    // Either may be null (no engine: nothing is recorded or mapped; no
    // manager: nothing is sent).
    CHostMidiProcedures(KE::CRecPlayEngine* engine, KE::CMidiPortManager* ports);

    void SetPitchToCommand(bool enabled, int commandKey);
    bool IsPitchToCommandEnabled() const { return m_enabled.load(); }
    int GetCommandKey() const { return m_commandKey.load(); }
    void SetMainWindow(HWND window) { m_mainWindow.store(window); }
    void SetLiveNoteWindow(HWND window) { m_liveNoteWindow.store(window); }
    HWND GetLiveNoteWindow() const { return m_liveNoteWindow.load(); }
    // The recording input that hears what is not taken as a command (null:
    // the record/play engine's, when it is one).
    void SetRecordInput(KE::CRecordInput* input) { m_recordInput.store(input); }
    // The thru switch of an input (on until said otherwise): what it hands in
    // is echoed to the engine's thru destination, take or no take.
    void SetInputThru(WPARAM port, bool on);
    bool IsInputThru(WPARAM port) const;

    // Input thread: one message of the input `port`. Exceptions stay here:
    // an input thread must never unwind into the port's library.
    void OnMidiIn(WPARAM port, const unsigned char* bytes, std::size_t count);
    // One short message out (a null port: nothing), shown to the live-note window when a note.
    void SendOut(KE::CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2);
    // Shows a note that was sent some other way (a playback run's timer
    // thread) to the live-note window: it only posts.
    void PostLiveNoteOut(KE::CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2);

private:
    void handleIn(WPARAM port, const unsigned char* bytes, std::size_t count);

    KE::CRecPlayEngine* m_engine;
    KE::CMidiPortManager* m_ports;
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_commandKey{kDefaultCommandKey};
    // Written on the input thread only; the key held down arms the table.
    std::atomic<bool> m_armed{false};
    std::atomic<HWND> m_mainWindow{nullptr};
    std::atomic<HWND> m_liveNoteWindow{nullptr};
    std::atomic<KE::CRecordInput*> m_recordInput{nullptr};
    static constexpr std::size_t kThruSwitches = 64;
    std::array<std::atomic<bool>, kThruSwitches> m_inputThru;
};

}  // namespace CX
