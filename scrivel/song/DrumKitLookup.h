#pragma once
// What splitting a drum track asks of the MIDI device configuration: whether
// the track has an output device, and the name its drum kit gives a key (the
// General MIDI drum map standing in where the kit has none).
#include <string>

namespace KE {

class CTrack;

class CDrumKitLookup {
public:
    virtual ~CDrumKitLookup() = default;
    // Resolves the track's output device without opening it; false without one.
    virtual bool ResolveOutputDevice(CTrack* track) = 0;
    // The drum map's name for the key in the track's kit; false when there is none.
    virtual bool FindDrumNoteName(CTrack* track, int key, std::string& name) = 0;
};

}  // namespace KE
