#pragma once
// SMidiPortInfo: one MIDI port as the port system lists it.
#include <string>

namespace KE {

// What plays behind a port: an instrument or interface outside the computer,
// or a synthesizer that runs on it.
enum class EMidiPortKind { external, softwareSynth };

struct SMidiPortInfo {
    // The name the set-up keeps: free of what changes from one start to the
    // next (client and port numbers, process numbers).
    std::string name;
    EMidiPortKind kind = EMidiPortKind::external;
};

}  // namespace KE
