/*
 * Answers from the configuration and the General MIDI drum map alone, so a key gets the same name
 * for every track.
 */
#include "scrivel/devices/DeviceDrumKitLookup.h"

#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/Track.h"

namespace KE {

bool CDeviceDrumKitLookup::ResolveOutputDevice(CTrack* track) {
    return track && track->ResolveOutputDevice(m_config, false) != 0;
}

bool CDeviceDrumKitLookup::FindDrumNoteName(CTrack*, int key, std::string& name) {
    int low = 0, high = 0;
    GetGMDrumNoteRange(low, high);
    if (key < low || key > high) return false;
    // A key outside the range leaves name as it was.
    name = GetGMDrumName(key);
    return !name.empty();
}

}  // namespace KE
