#pragma once
// CMidiInPort: an open MIDI input port. Each message that arrives goes to
// the callback given when it was opened, on the port system's own thread;
// the port system closes it when the port is destroyed.
#include <cstddef>
#include <functional>
#include <string>

namespace KE {

// One complete message (a short message or a whole SysEx).
using MidiInCallback = std::function<void(const unsigned char* bytes, std::size_t count)>;

class CMidiInPort {
public:
    virtual ~CMidiInPort() = default;
    virtual const std::string& GetName() const = 0;
};

}  // namespace KE
