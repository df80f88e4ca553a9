#include "scrivel/devices/MidiDeviceConfig.h"

#include <algorithm>

#include "platform/midi/MidiPortSystem.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

// Devices forget their ports before the ports close.
CMidiDeviceConfig::~CMidiDeviceConfig() {
    for (auto& device : m_devices) device->SetOutputPort(nullptr);
}

CMidiDevice* CMidiDeviceConfig::AddDevice(const std::string& name) {
    m_devices.push_back(std::make_unique<CMidiDevice>(name));
    return m_devices.back().get();
}

void CMidiDeviceConfig::Connect(CMidiDevice* device, const std::string& portName, bool useOutput) {
    if (!device) KE_INTERNAL_ERROR();
    m_connections.push_back({device, portName, useOutput});
}

CMidiDevice* CMidiDeviceConfig::FindDevice(const std::string& name) const {
    for (const auto& device : m_devices)
        if (device->GetName() == name) return device.get();
    return nullptr;
}

bool CMidiDeviceConfig::HasConnectionForDevice(const CMidiDevice* device, bool usableOutput) const {
    return std::any_of(m_connections.begin(), m_connections.end(), [&](const SConnection& c) {
        return c.device == device && (!usableOutput || (c.useOutput && !c.port.empty()));
    });
}

CMidiDevice* CMidiDeviceConfig::GetDefaultOutputDevice() {
    if (m_default) return m_default;
    for (const SConnection& c : m_connections) {
        if (!c.useOutput || c.port.empty()) continue;
        if (OpenOutputPortOfDevice(*c.device)) return m_default = c.device;
    }
    return nullptr;
}

CMidiOutPort* CMidiDeviceConfig::GetOutputPortOfDevice(CMidiDevice& device) {
    auto found = std::find_if(m_connections.begin(), m_connections.end(), [&](const SConnection& c) {
        return c.device == &device && c.useOutput && !c.port.empty();
    });
    if (found == m_connections.end()) return nullptr;
    std::unique_ptr<CMidiOutPort>& port = m_open[found->port];
    if (!port) {
        if (!m_ports)
            RaiseEngineError(kMidiPortError, "Error opening MIDI output device: " + found->port + ": no MIDI output");
        try {
            port = m_ports->OpenOutput(found->port);
        } catch (const CMidiPortError& e) {
            RaiseEngineError(kMidiPortError, e.what());
        }
        if (!port) RaiseEngineError(kMidiPortError, "Error opening MIDI output device: " + found->port);
    }
    device.SetOutputPort(port.get());
    return port.get();
}

COutputDevice* CMidiDeviceConfig::FindOutputDevice(const std::string& name, bool usableOnly) {
    CMidiDevice* device = FindDevice(name);
    if (device && usableOnly && !HasConnectionForDevice(device, true)) return nullptr;
    return device;
}

bool CMidiDeviceConfig::OpenOutputPortOfDevice(COutputDevice& device) {
    auto* midi = dynamic_cast<CMidiDevice*>(&device);
    const bool mine = std::any_of(m_devices.begin(), m_devices.end(), [&](const auto& d) { return d.get() == midi; });
    if (!midi || !mine) return false;
    try {
        return GetOutputPortOfDevice(*midi) != nullptr;
    } catch (const COndrelException&) {
        return false;
    }
}

}  // namespace KE
