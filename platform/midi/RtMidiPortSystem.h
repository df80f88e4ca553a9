#pragma once
// CRtMidiPortSystem: the computer's MIDI output ports through RtMidi (ALSA
// sequencer on Linux).
#include "platform/midi/MidiPortSystem.h"

namespace KE {

class CRtMidiPortSystem : public CMidiPortSystem {
public:
    std::vector<std::string> GetOutputPortNames() override;
    std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) override;
};

}  // namespace KE
