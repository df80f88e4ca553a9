#pragma once
// CMidiPortSystem: the MIDI ports the computer offers, by name and kind, and
// the opening of them. RtMidi provides the real one, a loopback one serves
// the tests; the set-up is handed the one to use.
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiInPort.h"
#include "platform/midi/MidiOutPort.h"
#include "platform/midi/MidiPortChange.h"
#include "platform/midi/MidiPortInfo.h"

namespace KE {

class CMidiPortSystem {
public:
    virtual ~CMidiPortSystem() = default;
    // The names of GetOutputPorts, in its order.
    virtual std::vector<std::string> GetOutputPortNames() = 0;
    // Output ports with their kinds; without kinds every port is external.
    // CMidiPortError when they cannot be listed.
    virtual std::vector<SMidiPortInfo> GetOutputPorts();
    virtual std::vector<SMidiPortInfo> GetInputPorts() { return {}; }
    // The output port of exactly that name, opened; CMidiPortError when there
    // is none or it cannot be opened.
    virtual std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) = 0;
    // The input port of exactly that name, opened, handing what arrives to
    // the callback; CMidiPortError as for outputs.
    virtual std::unique_ptr<CMidiInPort> OpenInput(const std::string& name, MidiInCallback callback);
    // The input ports of other programs that went away or came back, and a
    // lost server, since the last call, oldest first. Asked on the main
    // thread at idle turns; none where the system cannot tell.
    virtual std::vector<SMidiPortChange> TakePortChanges() { return {}; }
};

}  // namespace KE
