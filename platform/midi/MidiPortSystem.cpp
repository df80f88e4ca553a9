/*
 * Fallbacks for systems without kinds or inputs; one whose GetOutputPortNames calls GetOutputPorts
 * must override the latter, or the two recurse endlessly.
 */
#include "platform/midi/MidiPortSystem.h"

namespace KE {

std::vector<SMidiPortInfo> CMidiPortSystem::GetOutputPorts() {
    std::vector<SMidiPortInfo> ports;
    for (std::string& name : GetOutputPortNames()) ports.push_back({std::move(name), EMidiPortKind::external});
    return ports;
}

std::unique_ptr<CMidiInPort> CMidiPortSystem::OpenInput(const std::string&, MidiInCallback) {
    throw CMidiPortError("no MIDI input");
}

}  // namespace KE
