#pragma once
// SMidiPortChange: a port of the computer that went away or came back, or
// the MIDI server itself gone, as the port system reports it.
#include <string>

namespace KE {

enum class EMidiPortChange { gone, back, serverGone };

struct SMidiPortChange {
    EMidiPortChange kind = EMidiPortChange::gone;
    // The port's name as the port system lists it; empty for serverGone.
    std::string name;
};

}  // namespace KE
