#pragma once
// CDeviceDrumKitLookup: what splitting a drum track asks of the MIDI set-up,
// answered from a device configuration: the track's output device is
// resolved there (without opening it), and a key is named from the General
// MIDI drum map, which stands in for the device's own kits.
#include "scrivel/song/DrumKitLookup.h"

namespace KE {

class CMidiDeviceConfig;

class CDeviceDrumKitLookup : public CDrumKitLookup {
public:
    explicit CDeviceDrumKitLookup(CMidiDeviceConfig& config) : m_config(config) {}
    bool ResolveOutputDevice(CTrack* track) override;
    bool FindDrumNoteName(CTrack* track, int key, std::string& name) override;

private:
    CMidiDeviceConfig& m_config;
};

}  // namespace KE
