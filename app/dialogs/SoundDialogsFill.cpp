// The staff, key, sound and metronome dialogs behind the view's and the key
// tool's seams, and the application's play-along and metronome commands.
#include <QPointer>

#include <algorithm>

#include "app/devicewindow/DevicePropertiesDlg.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/InstrumentNamesDlg.h"
#include "app/dialogs/KeySignatureDlg.h"
#include "app/dialogs/MetronomeSetupDlg.h"
#include "app/dialogs/PlayAlongSoundDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RepeatInstructionsDlg.h"
#include "app/dialogs/ShowHideStavesDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "app/view/DeviceTestSong.h"
#include "app/view/QVView.h"
#include "app/view/ViewCommandDialogs.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace CX {

namespace {

// Null until the application object and its main window exist.
QWidget* mainWindow() {
    CQVApp* app = GetQVApp();
    return app ? app->GetMainWindow() : nullptr;
}

// A dynamic_cast of null is null, so one test covers a missing application, a missing window and a
// window of another type.
CCantrixMainFrame* mainFrame() { return dynamic_cast<CCantrixMainFrame*>(mainWindow()); }

// The structure carries both the question and the answer. It is written after acceptance alone, so
// a cancelled dialog leaves the caller's values alone. The allStaves flag is not shown to the
// dialog as a starting value; it is purely an answer.
bool askKeySignature(CBarToolDialogs::SKeySignature& key) {
    CKeySigDialog dialog(key.count, key.kind, key.song, key.track, key.concertPitches, key.naturals, key.first,
                         key.last, mainWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    key.count = dialog.Count();
    key.kind = dialog.Kind();
    key.allStaves = dialog.AllStaves();
    key.naturals = dialog.Naturals();
    key.first = dialog.First();
    key.last = dialog.Last();
    return true;
}

// The main window's two metronome switches, as every metronome dialog uses them.
void addFrameSwitches(CMetronomeDlg::SServices& services) {
    // The frame is looked up at the time of the call instead of being captured. Without a frame
    // the switch reads as off and the two setters do nothing.
    services.playbackMetronome = [] {
        CCantrixMainFrame* frame = mainFrame();
        return frame && frame->PlaybackMetronome();
    };
    services.setPlaybackMetronome = [](bool on) {
        if (CCantrixMainFrame* frame = mainFrame()) frame->SetPlaybackMetronome(on);
    };
    services.setRecordingMetronome = [](bool on) {
        if (CCantrixMainFrame* frame = mainFrame()) frame->SetRecordingMetronome(on);
    };
}

// Returns null when no new window was made, either because an open one took the focus or because
// there is no device configuration. Otherwise the new dialog is a child of the main window, not of
// the view.
QWidget* makeMetronome(CCantrixView& view) {
    // One metronome window for the whole program, whoever opened it.
    if (CMetronomeDlg::FocusIfOpen()) return nullptr;
    // The view's own ports (the program's unless a test gave it others).
    KE::CMidiPortManager* ports = view.PortManager();
    KE::CMidiDeviceConfig* config = ports ? ports->GetConfigManager().GetCurrentConfig() : nullptr;
    if (!config) return nullptr;
    // The dialog can outlive the view, since its parent is the main window. The guarded pointer
    // turns null when the view is destroyed, and the services then report that nothing plays.
    QPointer<CCantrixView> target(&view);
    CMetronomeDlg::SServices services;
    services.songPlaying = [target] { return target && target->IsPlaying(); };
    services.startAudition = [target] {
        if (!target) return false;
        // PlayOrStop() gives no answer that is used here, so the playing state afterwards tells
        // whether the audition started.
        target->PlayOrStop(false);
        return target->IsPlaying();
    };
    services.stopAudition = [target] {
        // Testing first keeps a stop request from reaching a view that isn't playing.
        if (target && target->IsPlaying()) target->StopPlayback(false, false);
    };
    services.auditionPlaying = [target] { return target && target->IsPlaying(); };
    addFrameSwitches(services);
    return new CMetronomeDlg(*config, ProgramSettings(), std::move(services), mainWindow());
}

// Without a score view the audition plays the built-in test song on the
// configuration's default output device.
void openMetronome(CQVApp& app) {
    // Asked before anything is built, so a repeated command brings the existing window forward
    // instead of adding a second one.
    if (CMetronomeDlg::FocusIfOpen()) return;
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (!config) return;
    CMidiConfigService* midi = &app.GetMidiConfig();
    CMetronomeDlg::SServices services;
    // Two different questions are answered in this function: this one covers the sequencer as a
    // whole, while auditionPlaying below covers just the test song.
    services.songPlaying = [] { return CMidiConfigService::IsSequencerRunning(); };
    // The dialog doesn't exist yet when this lambda is made, so OpenDialog() is asked when the
    // audition starts. The captured configuration and service are plain pointers and must stay
    // alive as long as the window.
    services.startAudition = [midi, config] {
        return midi->PlayDeviceTestSongOnPort(config->GetDefaultOutputDevice(), CMetronomeDlg::OpenDialog());
    };
    services.stopAudition = [midi] {
        midi->StopDeviceTestSong();
        // The test song's window goes with the audition that opened it.
        if (CQVView* song = CDeviceTestSong::PlayingView())
            if (QWidget* window = song->parentWidget()) window->close();
    };
    services.auditionPlaying = [midi] { return midi->IsDeviceTestSongPlaying(); };
    addFrameSwitches(services);
    auto* dialog = new CMetronomeDlg(*config, app.GetSettings(), std::move(services), app.GetMainWindow());
    // The window is not run with exec() and no pointer to it is kept here, so it has to delete
    // itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->ShowAtLowerRightOf(app.GetMainWindow());
}

// Does nothing while the sequencer runs, or without a port manager or a current configuration.
// Otherwise it runs the dialog with the present sound as its starting point.
void openPlayAlongSound(CQVApp& app) {
    if (CMidiConfigService::IsSequencerRunning()) return;
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (!ports || !config) return;
    std::vector<KE::CMidiDevice*> devices;
    // A missing device list gives the dialog an empty vector instead of ending the command.
    if (KE::CListMidiDevice* all = ports->GetConfigManager().GetDevices()) devices.assign(all->begin(), all->end());
    const CMidiConfigService::SPlayAlong now = app.GetMidiConfig().GetPlayAlongSound();
    // The sound is filled by position as device, bank, channel, program, drum. Bank, channel and
    // program are easily swapped without a compile error, so keep this order in step with the
    // dialog's structure.
    CPlayAlongSoundDlg dialog({now.device, now.bank, now.channel, now.program, now.drum}, std::move(devices),
                              app.GetSettings(), config, app.GetMainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog applied it already; once more as the command's own answer.
    const CPlayAlongSoundDlg::SSound& chosen = dialog.Sound();
    // An installed hook takes the place of the application's own setter; the two are not both
    // called.
    if (auto& apply = CPlayAlongSoundDlg::Apply())
        apply(chosen);
    else
        app.SetPlayAlongSound(chosen.device, chosen.bank, chosen.channel, chosen.program, chosen.drum);
}

}  // namespace

// The handlers and the reassignment hook capture the application by reference, so it must outlive
// them.
void InstallSoundCommands(CQVApp& app) {
    app.SetCommandHandler(CommandId::PlayAlongSound, [&app] { openPlayAlongSound(app); });
    app.SetCommandHandler(CommandId::PlayMetronomeSetup, [&app] { openMetronome(app); });
    // Songs opened with staves on a former default device ask here.
    CViewDialogs::Current().reassignToNewDefaultDevice = [&app](KE::CSong& song, KE::CMidiDevice& oldDevice,
                                                                KE::CMidiDevice& newDevice) {
        CReassignTracksToNewDefaultDeviceDlg dialog(song, oldDevice, newDevice, app.GetMainWindow());
        // The result is dropped, so the code that calls this hook isn't told whether the user
        // accepted.
        dialog.exec();
    };
}

// Replaces whatever function was set before.
void FillKeySignatureDialog(CBarToolDialogs& dialogs) { dialogs.keySignature = askKeySignature; }

void FillSoundDialogs(CViewCommandDialogs& dialogs) {
    // The key signature question sits in the bar tool's current set, not in the one passed in, so
    // filling a second command set assigns the same function there again.
    FillKeySignatureDialog(CBarToolDialogs::Current());
    // The lambda keeps the address of the set and looks up its view when called. The set must
    // therefore stay at this address for as long as the hook can run.
    CViewCommandDialogs* own = &dialogs;
    dialogs.showAndHideStaves = [own](std::vector<KE::CTrack*>& shown) {
        CCantrixView* view = ViewOfDialogs(*own);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        // Without a view, song or current arrangement the answer is the same false as a cancelled
        // dialog.
        if (!part) return false;
        CShowAndHideTracksDlg dialog(*part, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The caller's list is replaced after acceptance alone, with the tracks in the order of
        // dialog.Chosen().
        shown.clear();
        for (KE::CStaffDescription* staff : dialog.Chosen()) shown.push_back(staff->GetTrack());
        return true;
    };
    dialogs.metronome = makeMetronome;
    dialogs.instrumentNameOptions = [](CCantrixView& view) {
        CInstrumentNamesDlg dialog(view, ProgramSettings(), &view);
        dialog.exec();
    };
    dialogs.repeatInstructions = [](CCantrixView& view) {
        CRepeatInstructionsDlg dialog(view, &view);
        dialog.exec();
    };
}

}  // namespace CX
