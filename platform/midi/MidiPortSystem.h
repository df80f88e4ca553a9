#pragma once
// CMidiPortSystem: the MIDI ports the computer offers, by name, and the
// opening of an output port. RtMidi (ALSA) provides the real one; tests
// give a fake.
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiOutPort.h"

namespace KE {

class CMidiPortSystem {
public:
    virtual ~CMidiPortSystem() = default;
    virtual std::vector<std::string> GetOutputPortNames() = 0;
    // The output port of exactly that name, opened; CMidiPortError when there
    // is none or it cannot be opened.
    virtual std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) = 0;
};

}  // namespace KE
