#pragma once
// CMidiOutPort: an open MIDI output port. Devices send short messages
// through it; the port system that opened it closes it when the port is
// destroyed. A failure to send throws CMidiPortError.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace KE {

// A MIDI port that cannot be found, opened or written; busy when another
// program holds it.
class CMidiPortError : public std::runtime_error {
public:
    explicit CMidiPortError(const std::string& what, bool busy = false) : std::runtime_error(what), m_busy(busy) {}
    bool IsBusy() const { return m_busy; }

private:
    bool m_busy;
};

class CMidiOutPort {
public:
    virtual ~CMidiOutPort() = default;
    virtual const std::string& GetName() const = 0;
    // One complete short message (status byte and its data bytes).
    virtual void Send(const unsigned char* bytes, std::size_t count) = 0;
    void Send(unsigned char status, unsigned char data1, unsigned char data2) {
        const unsigned char message[3] = {status, data1, data2};
        Send(message, 3);
    }
};

}  // namespace KE
