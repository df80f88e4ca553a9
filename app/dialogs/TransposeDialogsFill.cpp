#include <QDialog>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/PartPreparation.h"
#include "app/dialogs/PianoReduction.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RetranscribeDlg.h"
#include "app/dialogs/TranscriptionOptionsDlg.h"
#include "app/dialogs/TransposeWizard.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

#if __has_include("app/dialogs/PartWizard.h")
#include "app/dialogs/PartWizard.h"
#include "app/shell/AppSettings.h"
#include "platform/core/SettingsStore.h"
#define CANTRIX_HAVE_PART_WIZARD 1
#endif

namespace CX {

namespace {

constexpr int kCmdTranscriptionOptions = 42968;

#ifdef CANTRIX_HAVE_PART_WIZARD
// The part wizard's run, its settings handed to the preparation.
bool runPartWizard(CCantrixView& view, int type, bool karaoke, SPartPreparationChoices& choices) {
    CSettingsStore own;
    CAppSettings* settings = ProgramSettings();
    CSettingsStore& store = settings ? settings->Profile() : own;
    CPartWizard wizard(*view.GetSong(), &view, type, store, &view);
    if (karaoke)
        wizard.SetPrompt(QString::fromLatin1(CPartWizard::kKaraokePrompt));
    else if (type != SPartPreparationChoices::kLastUsed)
        wizard.SetPrompt(QString::fromLatin1(CPartWizard::kChosenPrompt));
    if (wizard.exec() != QDialog::Accepted) return false;
    wizard.SaveTypeSettings();
    const SPartWizardSettings& s = wizard.Settings();
    choices.type = s.type;
    choices.includeLyrics = s.includeLyrics;
    choices.lyricTrack = s.lyricTrack;
    choices.melodyOption = s.melodyOption;
    choices.melodyTrack = s.melodyTrack;
    choices.chordNameOption = s.chordNameOption;
    choices.chordStyle = s.chordStyle.toStdString();
    choices.analysedTracks = s.analysedTracks;
    choices.beat = s.beat;
    choices.fontNotes = s.fontNotes;
    choices.fontLyrics = s.fontLyrics;
    choices.fontChordNames = s.fontChordNames;
    choices.fontChordChart = s.fontChordChart;
    return s.type >= 0;
}
#endif

}  // namespace

void InstallTranscriptionCommands(CQVApp& app) {
    app.SetCommandStandIn(kCmdTranscriptionOptions, [] {
        CTranscriptionOptionsDlg dialog;
        dialog.exec();
    });
}

void FillTransposeDialogs(CViewCommandDialogs& dialogs) {
    CViewCommandDialogs* own = &dialogs;
#ifdef CANTRIX_HAVE_PART_WIZARD
    if (!CPartPreparation::Wizard()) CPartPreparation::Wizard() = runPartWizard;
#endif
    dialogs.transposeWizard = [own](bool actualPitches) {
        CCantrixView* view = ViewOfDialogs(*own);
        if (!view || !view->GetSong()) return;
        CTransposeWizard wizard(*view, actualPitches, view);
        wizard.exec();
    };
    dialogs.retranscribe = [own](std::vector<KE::CTrack*>& tracks, KE::CTranscriptionOptions& options) {
        CCantrixView* view = ViewOfDialogs(*own);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song) return false;
        CReTranscribeDlg dialog(song->GetCurrentStaffArrangement(), tracks.empty() ? nullptr : tracks.front(),
                                tracks.empty() ? nullptr : tracks.back(), nullptr, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        tracks = dialog.ChosenTracks();
        options = dialog.Options();
        return true;
    };
    dialogs.singAlongPart = [](CCantrixView& view, int mode) {
        CPartPreparation::PreparePart(view, SPartPreparationChoices::kSingAlong, mode == 1);
    };
    dialogs.preparePart = [](CCantrixView& view, int type) { CPartPreparation::PreparePart(view, type, false); };
    dialogs.pianoReduction = [](CCantrixView& view) { CPianoReduction::Run(view); };
}

}  // namespace CX
