/*
 * Connects the clean-up commands to their dialogs by filling function slots that the commands
 * call. Two slots belong to one view's command set and are assigned on each call, while two lie in
 * the global set shared by the views and are filled only when empty. Each function creates its
 * dialog on the stack, runs it modally and returns true only after OK. For the lyrics, inaudible
 * notes and copy formatting dialogs, the caller's data is overwritten only in that case, so a
 * cancel leaves it as it was.
 */
#include <QApplication>

#include "app/dialogs/CopyFormattingDlg.h"
#include "app/dialogs/CopyObjectForRangeDlg.h"
#include "app/dialogs/ImportMidiFileFixUpDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RemoveInaudibleNotesDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"
#include "app/view/ViewDialogs.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The view whose command set this is: the slots are asked by that view's commands.
CCantrixView* viewOfCleanUpDialogs(const CViewCommandDialogs& dialogs) {
    // The command set is recognised by its address, not by its content. Views of other kinds are
    // skipped by the cast, and null is returned when no open score view owns the set.
    for (CQVView* view : CQVView::AllViews())
        if (auto* score = dynamic_cast<CCantrixView*>(view); score && &score->CommandDialogs() == &dialogs)
            return score;
    return nullptr;
}

// The global dialogs of the score view's commands; a slot something else
// already filled (a test's scripted answer) is left alone.
void fillCleanUpViewDialogs(CViewDialogs& global) {
    if (!global.removeInaudibleNotes)
        global.removeInaudibleNotes = [](CViewDialogs::SInaudibleChoice& choice) {
            // The application's profile; without the application, the program's own store.
            CSettingsStore own;
            // The fallback store is declared before the dialog so that it outlives it, since the
            // dialog may be working on it. It is used when there is no application object or when
            // that has no settings.
            CQVApp* app = GetQVApp();
            CSettingsStore& profile = app && app->GetSettings() ? app->GetSettings()->Profile() : own;
            CRemoveInaudibleNotesDlg dialog(profile, QApplication::activeWindow());
            if (dialog.exec() != QDialog::Accepted) return false;
            choice = dialog.Choice();
            return true;
        };
    if (!global.copyLyricsBetweenStaves)
        global.copyLyricsBetweenStaves = [](CViewDialogs::SLyricsCopyChoice& choice) {
            // The song is reached through the source staff, so without a source there is nothing
            // to ask about and the answer is the same as for a cancel. A song without a conductor
            // is refused too.
            KE::CSong* song = choice.source ? choice.source->GetSong() : nullptr;
            if (!song || !song->GetConductor()) return false;
            CCopyObjectForRangeDlg dialog(QStringLiteral("Copy Lyrics Between Staves"), 0, *song, choice.source,
                                          choice.target, choice.from, choice.to, QApplication::activeWindow());
            if (dialog.exec() != QDialog::Accepted) return false;
            // The choice supplies the dialog's starting values and now takes its results, so one
            // structure serves both directions.
            choice.source = dialog.FromStaff();
            choice.target = dialog.ToStaff();
            choice.from = dialog.FromLocation();
            choice.to = dialog.ToLocation();
            return true;
        };
}

}  // namespace

void FillCleanUpDialogs(CViewCommandDialogs& dialogs) {
    // The functions keep a reference to the command set, so the set must exist as long as its
    // slots can be called. The view is looked up at each call, not once here.
    dialogs.importFixUps = [&dialogs](std::vector<KE::CImportFixUp>& list) {
        CImportMidiFileFixUpDlg dialog(list, viewOfCleanUpDialogs(dialogs));
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.copyFormatting = [&dialogs](std::vector<KE::CStaffArrangement*>& parts) {
        CCantrixView* view = viewOfCleanUpDialogs(dialogs);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        // Unlike the import dialog above, which can open without a view as its parent, this one
        // needs the view's song and gives up without it.
        if (!song) return false;
        CCopyFormattingDlg dialog(*song, song->GetCurrentStaffArrangement(), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        parts = dialog.Parts();
        return true;
    };
    fillCleanUpViewDialogs(CViewDialogs::Current());
}

}  // namespace CX
