#pragma once
// A MIDI set-up of one synthesizer device on the output port of the given
// name, the device the configuration's default output. The configuration is
// made current unless a test wants the paths that run without one.
#include <memory>
#include <string>

#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace KE::test {

inline std::unique_ptr<CMidiDeviceConfigManager> OneSynthSetup(const std::string& portName, bool current = true) {
    auto setup = CMidiDeviceConfigManager::CreateEmpty();
    CWindowsMidiPort* port = CWindowsMidiPort::Create(nullptr, portName);
    port->SetHasOutput(true);
    port->SetDetected(true);
    port->SetNew(false);
    port->SetExternal(true);
    setup->GetPorts()->Add(port);
    CMidiDevice* synth = CMidiDevice::Create(setup->GetDevices(), "Synth", false);
    synth->SetHasOutput(true);
    synth->SetDrumChannels({});
    CMidiDeviceConfig* config = CMidiDeviceConfig::Create(setup->GetConfigs(), "Config", false);
    config->GetConnections()->Connect(port, synth);
    config->SetDefaultOutputDevice(synth);
    if (current) setup->SetCurrentConfig(config);
    return setup;
}

}  // namespace KE::test
