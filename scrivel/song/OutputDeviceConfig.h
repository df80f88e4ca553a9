#pragma once
// COutputDeviceConfig: what a track asks of the MIDI device configuration
// its song plays through: devices by name, the default output device and
// the output port of a device. The device configuration model implements it.
#include <string>

namespace KE {

class COutputDevice;

class COutputDeviceConfig {
public:
    virtual ~COutputDeviceConfig() = default;

    // The device of that exact name; with usableOnly only when a connection
    // gives it a usable output. Null when there is none.
    virtual COutputDevice* FindOutputDevice(const std::string& name, bool usableOnly) = 0;
    // The device staves without a device of their own play on, or null.
    virtual COutputDevice* GetDefaultOutputDevice() = 0;
    // Opens the device's output port (kept with the device); false when no
    // connection gives one or it cannot be opened.
    virtual bool OpenOutputPortOfDevice(COutputDevice& device) = 0;
};

}  // namespace KE
