/*
 * Walks the staves of an opened song and compares each one's output device with the
 * configuration's default. Staves are moved or their device is collected according to that
 * device's policy. OnSongOpened runs this pass first, so the dialogs that follow concern only the
 * devices AutoAssign returned.
 */
#include "app/view/DeviceReassignment.h"

#include <algorithm>
#include <string>

#include "app/shell/MidiConfigService.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

std::vector<KE::CMidiDevice*> CDeviceReassignment::AutoAssign(KE::CSong& song, KE::CMidiDeviceConfig& config) {
    std::vector<KE::CMidiDevice*> ask;
    KE::CMidiDevice* current = config.GetDefaultOutputDevice();
    if (!current) return ask;
    bool open = false;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos)) {
        const std::string& name = track->GetOutputDeviceName();
        KE::CMidiDevice* device = config.FindDevice(name);
        // A name the configuration doesn't know leaves the staff as it is: without a device there
        // is no policy to read.
        if (!device || name == current->GetName()) continue;
        if (device->GetReassignPolicy() == 1) {
            // The undo step opens at the first staff that moves, so a song with nothing to move
            // gets no empty step.
            if (!open) open = song.BeginTransaction(kAutoAssignStep, 0) != 0;
            track->SetOutputDeviceName(song.GetUndoManager(), current->GetName());
        } else if (device->GetReassignPolicy() == 2 && std::find(ask.begin(), ask.end(), device) == ask.end()) {
            ask.push_back(device);
        }
    }
    if (open) song.EndTransaction(0, true);
    return ask;
}

void CDeviceReassignment::OnSongOpened(KE::CSong& song) {
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (!config || !config->GetDefaultOutputDevice()) return;
    const std::vector<KE::CMidiDevice*> ask = AutoAssign(song, *config);
    CViewDialogs& dialogs = CViewDialogs::Current();
    // The default is fetched anew for each question, so a change made during one dialog counts in
    // the next.
    for (KE::CMidiDevice* device : ask)
        if (dialogs.reassignToNewDefaultDevice)
            if (KE::CMidiDevice* current = config->GetDefaultOutputDevice())
                dialogs.reassignToNewDefaultDevice(song, *device, *current);
}

}  // namespace CX
