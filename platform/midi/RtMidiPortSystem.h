#pragma once
// CRtMidiPortSystem: the computer's MIDI ports through RtMidi: the ALSA
// sequencer when there is one, else a running JACK server (the one that
// JACK_DEFAULT_SERVER names). ALSA's and JACK's own complaints about a
// missing sequencer or server stay off the terminal. ALSA's "Midi Through"
// and this program's own ports are not listed.
#include <memory>
#include <string>

#include "platform/midi/MidiPortSystem.h"

namespace KE {

class CAlsaPortWatch;

class CRtMidiPortSystem : public CMidiPortSystem {
public:
    CRtMidiPortSystem();
    ~CRtMidiPortSystem() override;
    std::vector<std::string> GetOutputPortNames() override;
    std::vector<SMidiPortInfo> GetOutputPorts() override;
    std::vector<SMidiPortInfo> GetInputPorts() override;
    std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) override;
    std::unique_ptr<CMidiInPort> OpenInput(const std::string& name, MidiInCallback callback) override;
    // RtMidi says nothing of a lost port: a client of its own hears of ports
    // coming and going, from the first output opened on.
    std::vector<SMidiPortChange> TakePortChanges() override;

    // "ALSA", "JACK", or empty when neither is there (asked again at the next call then).
    std::string GetApiName();

    // The name the set-up keeps for a port RtMidi names so: without ALSA's
    // trailing client and port numbers nor numbers in parentheses, such as
    // the process number in FluidSynth's ALSA names.
    static std::string StablePortName(const std::string& systemName);
    // ALSA's "Midi Through" port, which only passes on what it gets, directly
    // or through the a2j bridge.
    static bool IsMidiThrough(const std::string& systemName);
    // Under JACK the "system" and "a2j" clients lead outside the computer;
    // every other client is a program, taken as a software synthesizer.
    static EMidiPortKind JackPortKind(const std::string& systemName);

private:
    enum class EApi { undecided, none, alsa, jack };
    EApi chooseApi();
    EApi m_api = EApi::undecided;
    // A JACK client without ports that hears of ports and of the server's end.
    struct SJackWatch;
    void watchJack();
    std::unique_ptr<SJackWatch> m_watch;
    // The ALSA sequencer's announcements, heard by a client of its own.
    void watchAlsa();
    std::unique_ptr<CAlsaPortWatch> m_alsaWatch;
    bool m_alsaWatchTried = false;
};

}  // namespace KE
