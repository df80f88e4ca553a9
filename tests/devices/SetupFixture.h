#pragma once
// A small MIDI set-up for the device tests: output ports "Port A" and
// "Port B" that the fake port system offers, devices "Synth" and "Other"
// played through them in the configuration "Config", which is current.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakePortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE::test {

inline CWindowsMidiPort* AddPort(CMidiDeviceConfigManager& manager, const std::string& name, bool input, bool output,
                                 bool external = true) {
    // Classified before it joins the set-up, so that no device comes with it.
    CWindowsMidiPort* port = CWindowsMidiPort::Create(nullptr, name);
    port->SetHasInput(input);
    port->SetHasOutput(output);
    port->SetDetected(true);
    port->SetNew(false);
    port->SetExternal(external);
    return manager.GetPorts()->Add(port);
}

class SetupFixture : public ::testing::Test {
protected:
    SetupFixture() {
        portA = AddPort(*manager, "Port A", false, true);
        portB = AddPort(*manager, "Port B", true, true);
        synth = AddDevice("Synth");
        other = AddDevice("Other");
        config = CMidiDeviceConfig::Create(manager->GetConfigs(), "Config", false);
        config->SetPortSystem(&ports);
        config->GetConnections()->Connect(portA, synth);
        config->GetConnections()->Connect(portB, other);
        manager->SetCurrentConfig(config);
    }
    CMidiDevice* AddDevice(const std::string& name) {
        CMidiDevice* device = CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetHasOutput(true);
        return device;
    }

    FakePortSystem ports{{"Port A", "Port B"}};
    std::unique_ptr<CMidiDeviceConfigManager> manager = CMidiDeviceConfigManager::CreateEmpty();
    CWindowsMidiPort* portA;
    CWindowsMidiPort* portB;
    CMidiDevice* synth;
    CMidiDevice* other;
    CMidiDeviceConfig* config;
};

}  // namespace KE::test
