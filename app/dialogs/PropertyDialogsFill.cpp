/*
 * Fills the view command slots for display, hiding, song information, zoom and navigation with
 * functions that each run a modal dialog. The slots that take values by reference pass them in as
 * the starting state or set them from the result, and write them back only after the dialog is
 * accepted; on a cancel they return false and leave the caller's values alone. Slots that need a
 * song, part or score also return false, without opening anything, when it cannot be found. The
 * highlighting command at the end goes to the application instead of the set.
 */
#include <QApplication>
#include <QDialog>

#include <algorithm>

#include "app/dialogs/ActiveHighlightingDlg.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/FontSizeAndSpacingDlg.h"
#include "app/dialogs/FontsDlg.h"
#include "app/dialogs/GoToRehearsalMarkDlg.h"
#include "app/dialogs/HideEmptyStavesDlg.h"
#include "app/dialogs/HideLyricsDlg.h"
#include "app/dialogs/HideTypesOfObjectsDlg.h"
#include "app/dialogs/IntegerValueDlg.h"
#include "app/dialogs/MeasureNumbersDlg.h"
#include "app/dialogs/PitchNamesInNoteheadsDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ShowWindowComponentsDlg.h"
#include "app/dialogs/SongInfoDlg.h"
#include "app/dialogs/ViewMeasureRangeDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

// The slots hold the set they belong to; each finds its view when asked, as
// the set lives inside the view.
void FillPropertyDialogs(CViewCommandDialogs& dialogs) {
    // The slots copy this pointer, so the set must stay at its address: slots copied into another
    // set would still look up the view of this one.
    CViewCommandDialogs* set = &dialogs;

    // The window components dialog belongs to the main frame's bar manager,
    // which has no seam of a view's: the frame that is to hold the view gets it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* frame = dynamic_cast<CCantrixMainFrame*>(top)) CShowWindowComponentsDlg::Install(*frame);

    dialogs.viewMeasureRange = [set](int& first, int& last) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song || !song->GetConductor()) return false;
        const int f = song->GetFirstMeasureNumber();
        // The limits are shown measure numbers, not indexes: a song that starts at number 5 and
        // has 10 measures allows 5 to 5 + 10 - 1 = 14.
        CViewMeasureRangeDlg dialog(f, f + song->GetConductor()->GetMeasureCount() - 1, first, last, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        first = dialog.FirstNumber();
        last = dialog.LastNumber();
        return true;
    };

    dialogs.fontSizeAndSpacing = [set](SFontSizeAndSpacing& values) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song) return false;
        int staffMax = 0, systemMax = 0;
        KE::CStaffArrangement::GetVerticalSpacingLimits(&staffMax, &systemMax);
        CFontSizeAndSpacingDlg dialog(*song, values.fontSize, values.stretch, values.staffGap, values.systemGap,
                                      staffMax, systemMax, ProgramSettings(), view);
        const int result = dialog.exec();
        // Two results count as acceptance: the plain OK and the one that goes on to font setup.
        // Both take over the values below, and fontSetup tells the caller which of the two it was.
        if (result != QDialog::Accepted && result != CFontSizeAndSpacingDlg::kFontSetupResult) return false;
        values.fontSize = dialog.FontSize();
        values.stretch = dialog.Stretch();
        values.staffGap = dialog.StaffGap();
        values.systemGap = dialog.SystemGap();
        values.parts = dialog.Parts();
        values.fontSetup = result == CFontSizeAndSpacingDlg::kFontSetupResult;
        values.scaleOthers = dialog.ScaleOthers();
        return true;
    };

    dialogs.fontStyles = [set] {
        CCantrixView* view = ViewOfDialogs(*set);
        // The fonts dialog is opened only for a song that has a font manager; otherwise the
        // command quietly does nothing.
        if (!view || !view->GetSong() || !view->GetSong()->GetSongFontManager()) return;
        CFontsDlg dialog(*view, 0, ProgramSettings(), view);
        dialog.exec();
    };

    dialogs.hideLyrics = [set](std::vector<KE::CTrack*>& tracks) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CStaffArrangement* part = view && view->GetSong() ? view->GetSong()->GetCurrentStaffArrangement() : nullptr;
        if (!part) return false;
        const CRangeSelection& region = view->Region();
        // The dialog gets the track range of the view's selected region, while the list that the
        // caller passes in becomes its initial choice through SetTracks, which therefore has to
        // come before exec.
        CHideLyricsDlg dialog(QStringLiteral("Hide Lyrics in Selected Staves"), *part, true, region.FromTrack,
                              region.ToTrack, view);
        dialog.SetTracks(tracks);
        if (dialog.exec() != QDialog::Accepted) return false;
        tracks = dialog.Tracks();
        return true;
    };

    dialogs.easyNotes = [set](SEasyNotes& values) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CStaffArrangement* part = view && view->GetSong() ? view->GetSong()->GetCurrentStaffArrangement() : nullptr;
        if (!part) return false;
        CPitchNamesInNoteheadsDlg dialog(*part, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        values.tracks = dialog.Tracks();
        // The style is not read from the dialog, only raised to at least 1: an incoming 0 becomes
        // 1, while a 3 stays 3.
        values.style = std::max(1, values.style);
        values.parenthesizedAccidentals = dialog.ParenthesizedAccidentals();
        return true;
    };

    // ---- dialogs that make their own step ----
    dialogs.hideTypesOfObjects = [](CCantrixView& view) {
        // This slot and the next two are handed their view, so they need no lookup through the
        // set; the view is both what the dialog works on and its parent.
        CHideTypesOfObjectsDlg dialog(view, &view);
        // The result of exec goes straight back to the caller, so a cancel arrives as
        // QDialog::Rejected, which is 0.
        return dialog.exec();
    };
    dialogs.measureNumbers = [](CCantrixView& view) {
        CMeasureNumbersDlg dialog(view, ProgramSettings(), &view);
        dialog.exec();
    };
    dialogs.songInfo = [](CCantrixView& view) {
        CSongInfoDlg dialog(view, &view);
        dialog.exec();
    };
    // The staves' flags change inside the view's open edit.
    dialogs.restingStavesOptions = [set](SRestingStavesOptions& options) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        if (!part) return false;
        // The dialog gets the active undo manager along with the part, so it has to run while the
        // caller's edit is open. The two integer options go in as booleans and come back as 1 or
        // 0, so an incoming 2 that is left switched on returns as 1.
        CHideEmptyStavesDlg dialog(song->GetActiveUndoManager(), *part, options.hide, options.autoShowNewMeasures != 0,
                                   options.option2 != 0, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        options.hide = dialog.HideResting();
        options.autoShowNewMeasures = dialog.AutoShow() ? 1 : 0;
        options.option2 = dialog.KeepWhenControls() ? 1 : 0;
        // Passes on whether the dialog reports a change, separately from the options themselves.
        options.relayout = dialog.Changed();
        return true;
    };

    // ---- navigation and zoom ----
    dialogs.zoomPercent = [set](int& percent) {
        // The view serves only as the parent window here and in the ruler slot below, and a Qt
        // dialog may have none, so a missing view does not stop either of them.
        CZoomDlg dialog(percent, ProgramSettings(), ViewOfDialogs(*set));
        if (dialog.exec() != QDialog::Accepted) return false;
        percent = dialog.Value();
        return true;
    };
    dialogs.stretchRuler = [set](int& pixels) {
        CStretchRulerDlg dialog(pixels, ProgramSettings(), ViewOfDialogs(*set));
        if (dialog.exec() != QDialog::Accepted) return false;
        pixels = dialog.Value();
        return true;
    };
    dialogs.goToPage = [set](int& pageIndex) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CScore* score = view ? view->GetScore() : nullptr;
        if (!score) return false;
        LONG first = 1, last = 1;
        score->GetPageNumberRange(first, last);
        CGoToPageDlg dialog(int(first), int(last), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The dialog counts pages from 1 and the caller wants an index from 0, so the third page
        // comes back as 2.
        pageIndex = dialog.PageOrdinal() - 1;
        return true;
    };
    dialogs.goToMeasure = [set](int& measure) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CScore* score = view ? view->GetScore() : nullptr;
        if (!score) return false;
        LONG first = 1, last = 1;
        score->GetMeasureNumberRange(first, last);
        CGoToMeasureDlg dialog(int(first), int(last), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        // Unlike the page above, this is already an index and needs no shift, although the dialog
        // was given its limits as measure numbers.
        measure = dialog.MeasureIndex();
        return true;
    };
    dialogs.goToRehearsalMark = [set](KE::CLocation& location) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CScore* score = view ? view->GetScore() : nullptr;
        if (!score) return false;
        CGoToRehearsalMarkDlg dialog(*score, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        location = dialog.Location();
        return true;
    };

    // "Highlighting options..." is the application's command (stopped only).
    if (CQVApp* app = GetQVApp())
        app->SetCommandHandler(CommandId::PlayHighlightingOptions, [app] {
            // The settings are fetched each time the command runs, not when the handler is set.
            // The handler holds the application alone and neither the set nor its view, so it
            // still works after that view has closed.
            CAppSettings* settings = app->GetSettings();
            if (!settings) return;
            CActiveHighlightingDlg dialog(*settings, app->GetMainWindow());
            dialog.exec();
        });
}

}  // namespace CX
