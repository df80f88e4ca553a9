// The part dialogs behind the view's seams, and File > New with its wizard.
#include <QPointer>
#include <QTimer>

#include "app/dialogs/ChordStyleDlg.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/ExtractPartDlg.h"
#include "app/dialogs/NewSongWizard.h"
#include "app/dialogs/PartSelector.h"
#include "app/dialogs/PartWizard.h"
#include "app/dialogs/PartsDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/document/CantrixDoc.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/song/Song.h"

#include "app/dialogs/PartPreparation.h"

namespace CX {

namespace {

// The part wizard as the preparation runs it; the type's settings are
// stored after Finish.
bool runPartWizard(CCantrixView& view, int type, bool karaoke, SPartPreparationChoices& choices) {
    // Without a song or settings there is nothing to build the wizard on, and the caller sees the
    // same false as for a cancel.
    KE::CSong* song = view.GetSong();
    CAppSettings* settings = ProgramSettings();
    if (!song || !settings) return false;
    CPartWizard wizard(*song, &view, type, settings->Profile(), &view);
    // A karaoke file takes precedence over the type, so its prompt shows even when a type is
    // given. With the last-used type and no karaoke file, no prompt is set here.
    if (karaoke)
        wizard.SetPrompt(QString::fromLatin1(CPartWizard::kKaraokePrompt));
    else if (type != SPartWizardSettings::kLastUsed)
        wizard.SetPrompt(QString::fromLatin1(CPartWizard::kChosenPrompt));
    CCantrixView* owner = &view;
    // Hands back the name of the chosen style, or an empty string when the style dialog is
    // cancelled. The captured view pointer is good for as long as the wizard runs, since exec()
    // blocks inside this call.
    wizard.editChordStyle = [owner](const QString& current) {
        CChordStyleDlg dialog(owner, owner->GetScore(), owner->GetSong(), ProgramChordStyleFile(), current, owner);
        return dialog.exec() == QDialog::Accepted ? dialog.ChosenName() : QString();
    };
    // A cancel leaves `choices` untouched and stores no settings; PreparePart stops on the false.
    if (wizard.exec() != QDialog::Accepted) return false;
    wizard.SaveTypeSettings();
    const SPartWizardSettings& chosen = wizard.Settings();
    // The type is read back from the wizard because the one passed in may be the last-used marker.
    // PreparePart chooses between chart and part by this value.
    choices.type = chosen.type;
    choices.includeLyrics = chosen.includeLyrics;
    choices.lyricTrack = chosen.lyricTrack;
    choices.melodyOption = chosen.melodyOption;
    choices.melodyTrack = chosen.melodyTrack;
    choices.chordNameOption = chosen.chordNameOption;
    choices.chordStyle = chosen.chordStyle.toStdString();
    choices.analysedTracks = chosen.analysedTracks;
    choices.beat = chosen.beat;
    choices.fontNotes = chosen.fontNotes;
    choices.fontLyrics = chosen.fontLyrics;
    choices.fontChordNames = chosen.fontChordNames;
    choices.fontChordChart = chosen.fontChordChart;
    return true;
}

}  // namespace

void FillPartDialogs(CViewCommandDialogs& dialogs) {
    // Set only while empty, so a runner installed earlier stays and a second call changes nothing.
    if (!CPartPreparation::Wizard()) CPartPreparation::Wizard() = &runPartWizard;
    dialogs.partsDialog = [](CCantrixView& view, int /*mode*/) {
        KE::CSong* song = view.GetSong();
        if (!song || view.IsPlaying()) return;
        // Layout must not run while the dialog can change the parts under it. The result of exec()
        // is ignored: every measure is marked dirty and laid out again however the dialog was
        // closed.
        view.StopLayout();
        CPartsDlg dialog(*song, &view);
        dialog.exec();
        song->MarkAllMeasuresDirty(true);
        view.EngraveAndLayout(0, true);
    };
    dialogs.listedParts = [](KE::CSong& song) { return CPartListing::ListedParts(song.GetPartList()); };
    dialogs.addPart = [](CCantrixView& view) {
        KE::CSong* song = view.GetSong();
        if (!song) return false;
        CRangeSelection* region = &view.Region();
        // The predicate lets the dialog ask which tracks lie in the view's selection. It holds a
        // bare pointer into the view, which is enough for a modal dialog that ends before this
        // call does.
        CAddPartDlg dialog(*song, &view, [region](const KE::CTrack* track) { return region->IsTrackInRange(track); });
        return dialog.exec() == QDialog::Accepted;
    };
}

void StartNewSongWizard(CCantrixView& view) {
    auto* document = dynamic_cast<CCantrixDoc*>(view.Document());
    if (!document) return;
    view.SetPageView(false);
    // Takes the zoom down to four fifths of what it was, so 100 percent becomes 80. Each call
    // shrinks it again, as the factor applies to the current zoom.
    view.SetZoomPercent(view.ZoomPercent() * 80 / 100);
    // show() returns at once, so the wizard has to outlive this function and cannot be a local as
    // the modal dialogs are.
    auto* wizard = new CNewSongWizard(view, *document, ProgramSettings());
    wizard->show();
}

CShellView* NewSongWizardView() {
    auto document = std::make_unique<CCantrixDoc>();
    // The document still belongs to the unique_ptr here, so a failed one is freed on return. After
    // the next line the view holds it.
    if (!document->OnNewDocument()) return nullptr;
    auto* view = new CCantrixView(std::move(document));
    // The wizard opens over the view once the frame has sized it.
    QPointer<CCantrixView> guard(view);
    // A zero timer fires from the event loop, after this function has returned the view to its
    // caller. With the view as context object, the call is dropped if the view is destroyed first;
    // if the initial update fails, no wizard opens.
    QTimer::singleShot(0, view, [guard] {
        if (!guard || !guard->SafeInitialUpdate()) return;
        StartNewSongWizard(*guard);
    });
    return view;
}

}  // namespace CX
