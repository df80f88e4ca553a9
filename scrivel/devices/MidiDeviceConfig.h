#pragma once
// CMidiDeviceConfig: one arrangement of the MIDI set-up: its devices, which
// output port each is played through (its connections), and the default
// output device that tracks without a device of their own play on. It opens
// the output ports through the port system it is given and keeps them open
// while it lives.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"

namespace KE {

class CMidiPortSystem;

class CMidiDeviceConfig : public COutputDeviceConfig {
public:
    // Without a port system no port ever opens.
    CMidiDeviceConfig(std::string name, CMidiPortSystem* ports) : m_name(std::move(name)), m_ports(ports) {}
    ~CMidiDeviceConfig() override;
    CMidiDeviceConfig(const CMidiDeviceConfig&) = delete;
    CMidiDeviceConfig& operator=(const CMidiDeviceConfig&) = delete;

    const std::string& GetName() const { return m_name; }
    // A new device of the configuration, with no connection yet.
    CMidiDevice* AddDevice(const std::string& name);
    // Plays the device through the output port of that name; with
    // useOutput false the connection links the device but passes nothing out.
    void Connect(CMidiDevice* device, const std::string& portName, bool useOutput = true);

    // The device of that exact name, or null.
    CMidiDevice* FindDevice(const std::string& name) const;
    // A connection links the device; with usableOutput only one that passes output.
    bool HasConnectionForDevice(const CMidiDevice* device, bool usableOutput) const;
    // The default when set, else the first device whose output port opens.
    CMidiDevice* GetDefaultOutputDevice() override;
    void SetDefaultOutputDevice(CMidiDevice* device) { m_default = device; }
    // Opens the port of the device's first connection that passes output,
    // stores it in the device and returns it; null without such a
    // connection. A port that is missing or does not open is engine error
    // kMidiPortError.
    CMidiOutPort* GetOutputPortOfDevice(CMidiDevice& device);

    // ---- COutputDeviceConfig ----
    COutputDevice* FindOutputDevice(const std::string& name, bool usableOnly) override;
    // GetOutputPortOfDevice; false where it finds no port or raises.
    bool OpenOutputPortOfDevice(COutputDevice& device) override;

private:
    struct SConnection {
        CMidiDevice* device;
        std::string port;
        bool useOutput;
    };

    std::string m_name;
    CMidiPortSystem* m_ports;
    std::vector<std::unique_ptr<CMidiDevice>> m_devices;
    std::vector<SConnection> m_connections;
    CMidiDevice* m_default = nullptr;
    std::map<std::string, std::unique_ptr<CMidiOutPort>> m_open;
};

}  // namespace KE
