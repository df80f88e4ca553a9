/*
 * The constructor sets up the devices first, then the song with its staves, and last hooks itself
 * into the set-up dialog's audition function. Tests reach devices and tracks through the raw
 * pointers and read sent to see what would have been played. The hook lives outside the struct, so
 * the destructor must clear it, and a world has to outlive the dialogs opened on it.
 */
#pragma once
// A song of a few staves and a MIDI set-up of one synthesizer for the staff
// setup dialogs' tests; the audition is recorded instead of sent.
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/StaffSetupDlg.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX::staffsetuptest {

// "Synth" with a "General MIDI" bank (value 0) and a "Kits" bank (value 5)
// whose program 10 has a drum map; "Other" is known but not connected.
struct SStaffSetupWorld {
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CMidiDevice* synth = nullptr;
    KE::CMidiBank* gm = nullptr;
    KE::CMidiBank* kits = nullptr;
    KE::CMidiDevice* other = nullptr;
    std::unique_ptr<KE::CSong> song;
    // In order of creation and without the conductor, so tracks[0] is TrackAt(1) at first. Moving
    // staves in the song does not change this list.
    std::vector<KE::CTrack*> tracks;
    std::vector<SStaffAudition> sent;

    explicit SStaffSetupWorld(int staves = 3, int measures = 4) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, "Synth Port");
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        manager->GetPorts()->Add(port);
        synth = KE::CMidiDevice::Create(manager->GetDevices(), "Synth", false);
        synth->SetHasOutput(true);
        gm = synth->AddBank(0, "General MIDI");
        gm->FillGeneralMidi();
        kits = synth->AddBank(5, "Kits");
        KE::CMidiProgram::Create(kits->GetPrograms(), 3, "Strings");
        KE::CMidiProgram::Create(kits->GetPrograms(), 10, "Power Kit")->FillGeneralMidiDrums();
        other = KE::CMidiDevice::Create(manager->GetDevices(), "Other", false);
        other->SetHasOutput(true);
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        config->GetConnections()->Connect(port, synth);
        config->SetDefaultOutputDevice(synth);
        manager->SetCurrentConfig(config);

        song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
        const KE::CMeterDef meter(4, 4);
        song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), measures,
                                          KE::FinalBarline::Stays);
        KE::CTrack* before = nullptr;
        // Each track goes after the one before it, so the song's order follows i. Staff i + 1 gets
        // channel i and program i of bank 0, which lets a test tell the staves apart; more than
        // sixteen staves would go past channel 15.
        for (int i = 0; i < staves; ++i) {
            KE::CTrack* track = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, before);
            track->SetName(nullptr, ("Staff " + std::to_string(i + 1)).c_str());
            track->EnsureMeasureCount(nullptr, measures);
            track->SetOutputDeviceName(nullptr, "Synth");
            track->SetMidiChannel(nullptr, i);
            track->SetInstrumentSound(nullptr, 0, i, false);
            song->GetCurrentStaffArrangement()->AddStaffDescription(nullptr, track, KE::Placement::After, nullptr);
            tracks.push_back(track);
            before = track;
        }
        // The function holds this, which is why the struct cannot be copied. The worlds share one
        // slot, so with two of them alive the one built last does the recording.
        COneTrackSetupDlg::Audition() = [this](const SStaffAudition& sound) { sent.push_back(sound); };
    }
    ~SStaffSetupWorld() { COneTrackSetupDlg::Audition() = nullptr; }
    SStaffSetupWorld(const SStaffSetupWorld&) = delete;
    SStaffSetupWorld& operator=(const SStaffSetupWorld&) = delete;

    KE::CUndoManager* Undo() { return song->GetActiveUndoManager(); }
    KE::CStaffArrangement* Part() { return song->GetCurrentStaffArrangement(); }
    // The song's track at an index (0: the conductor).
    KE::CTrack* TrackAt(int index) const {
        KE::CTrackList* list = song->GetTrackList();
        // index drops by one per track, so TrackAt(2) returns the third track of the list. An
        // index past the end, or a negative one, gives null.
        for (KE::POSITION position = list->GetHeadPosition(); position; --index) {
            KE::CTrack* track = list->GetNext(position);
            if (index == 0) return track;
        }
        return nullptr;
    }
};

}  // namespace CX::staffsetuptest
