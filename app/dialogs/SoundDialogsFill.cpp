// The staff, key, sound and metronome dialogs behind the view's and the key
// tool's seams.
#include <QPointer>

#include <algorithm>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/InstrumentNamesDlg.h"
#include "app/dialogs/KeySignatureDlg.h"
#include "app/dialogs/MetronomeSetupDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RepeatInstructionsDlg.h"
#include "app/dialogs/ShowHideStavesDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/QVApp.h"
#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace CX {

namespace {

QWidget* mainWindow() {
    CQVApp* app = GetQVApp();
    return app ? app->GetMainWindow() : nullptr;
}

CCantrixMainFrame* mainFrame() { return dynamic_cast<CCantrixMainFrame*>(mainWindow()); }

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

QWidget* makeMetronome(CCantrixView& view) {
    // The view's own ports (the program's unless a test gave it others).
    KE::CMidiPortManager* ports = view.PortManager();
    KE::CMidiDeviceConfig* config = ports ? ports->GetConfigManager().GetCurrentConfig() : nullptr;
    if (!config) return nullptr;
    QPointer<CCantrixView> target(&view);
    CMetronomeDlg::SServices services;
    services.songPlaying = [target] { return target && target->IsPlaying(); };
    services.startAudition = [target] {
        if (!target) return false;
        target->PlayOrStop(false);
        return target->IsPlaying();
    };
    services.stopAudition = [target] {
        if (target && target->IsPlaying()) target->StopPlayback(false, false);
    };
    services.auditionPlaying = [target] { return target && target->IsPlaying(); };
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
    return new CMetronomeDlg(*config, ProgramSettings(), std::move(services), mainWindow());
}

}  // namespace

void FillKeySignatureDialog(CBarToolDialogs& dialogs) { dialogs.keySignature = askKeySignature; }

void FillSoundDialogs(CViewCommandDialogs& dialogs) {
    FillKeySignatureDialog(CBarToolDialogs::Current());
    CViewCommandDialogs* own = &dialogs;
    dialogs.showAndHideStaves = [own](std::vector<KE::CTrack*>& shown) {
        CCantrixView* view = ViewOfDialogs(*own);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        if (!part) return false;
        CShowAndHideTracksDlg dialog(*part, view);
        if (dialog.exec() != QDialog::Accepted) return false;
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
