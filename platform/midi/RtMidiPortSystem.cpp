#include "platform/midi/RtMidiPortSystem.h"

#include <RtMidi.h>

namespace KE {

namespace {

constexpr const char* kClientName = "Ondrel";

class CRtMidiOutPort : public CMidiOutPort {
public:
    CRtMidiOutPort(std::unique_ptr<RtMidiOut> out, std::string name) : m_out(std::move(out)), m_name(std::move(name)) {}
    ~CRtMidiOutPort() override { m_out->closePort(); }
    const std::string& GetName() const override { return m_name; }
    void Send(const unsigned char* bytes, std::size_t count) override {
        try {
            m_out->sendMessage(bytes, count);
        } catch (const RtMidiError& e) {
            throw CMidiPortError(m_name + ": " + e.getMessage());
        }
    }

private:
    std::unique_ptr<RtMidiOut> m_out;
    std::string m_name;
};

std::unique_ptr<RtMidiOut> NewClient() {
    try {
        return std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, kClientName);
    } catch (const RtMidiError& e) {
        throw CMidiPortError("MIDI output is not available: " + e.getMessage());
    }
}

}  // namespace

std::vector<std::string> CRtMidiPortSystem::GetOutputPortNames() {
    std::unique_ptr<RtMidiOut> out = NewClient();
    std::vector<std::string> names;
    try {
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(out->getPortName(i));
    } catch (const RtMidiError& e) {
        throw CMidiPortError("MIDI output ports cannot be listed: " + e.getMessage());
    }
    return names;
}

std::unique_ptr<CMidiOutPort> CRtMidiPortSystem::OpenOutput(const std::string& name) {
    std::unique_ptr<RtMidiOut> out = NewClient();
    try {
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (out->getPortName(i) != name) continue;
            out->openPort(i, kClientName);
            return std::make_unique<CRtMidiOutPort>(std::move(out), name);
        }
    } catch (const RtMidiError& e) {
        throw CMidiPortError("Error opening MIDI output device: " + name + ": " + e.getMessage());
    }
    throw CMidiPortError("Error opening MIDI output device: " + name + ": no such port");
}

}  // namespace KE
