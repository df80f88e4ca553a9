#include <QApplication>
#include <QDialog>

#include <algorithm>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/FontSizeAndSpacingDlg.h"
#include "app/dialogs/FontsDlg.h"
#include "app/dialogs/HideLyricsDlg.h"
#include "app/dialogs/PitchNamesInNoteheadsDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ShowWindowComponentsDlg.h"
#include "app/dialogs/ViewMeasureRangeDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

// The slots hold the set they belong to; each finds its view when asked, as
// the set lives inside the view.
void FillPropertyDialogs(CViewCommandDialogs& dialogs) {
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
        if (result != QDialog::Accepted && result != CFontSizeAndSpacingDlg::kFontSetupResult) return false;
        values.fontSize = dialog.FontSize();
        values.stretch = dialog.Stretch();
        values.staffGap = dialog.StaffGap();
        values.systemGap = dialog.SystemGap();
        values.parts = dialog.Parts();
        values.fontSetup = result == CFontSizeAndSpacingDlg::kFontSetupResult;
        return true;
    };

    dialogs.fontStyles = [set] {
        CCantrixView* view = ViewOfDialogs(*set);
        if (!view || !view->GetSong() || !view->GetSong()->GetSongFontManager()) return;
        CFontsDlg dialog(*view, 0, ProgramSettings(), view);
        dialog.exec();
    };

    dialogs.hideLyrics = [set](std::vector<KE::CTrack*>& tracks) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CStaffArrangement* part = view && view->GetSong() ? view->GetSong()->GetCurrentStaffArrangement() : nullptr;
        if (!part) return false;
        const CRangeSelection& region = view->Region();
        CHideLyricsDlg dialog(QStringLiteral("Hide Lyrics in Selected Staves"), *part, true, region.FromTrack,
                              region.ToTrack, view);
        dialog.SetTracks(tracks);
        if (dialog.exec() != QDialog::Accepted) return false;
        tracks = dialog.Tracks();
        return true;
    };

    dialogs.easyNotes = [set](std::vector<KE::CTrack*>& tracks, int& style) {
        CCantrixView* view = ViewOfDialogs(*set);
        KE::CStaffArrangement* part = view && view->GetSong() ? view->GetSong()->GetCurrentStaffArrangement() : nullptr;
        if (!part) return false;
        CPitchNamesInNoteheadsDlg dialog(*part, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        tracks = dialog.Tracks();
        style = std::max(1, style);
        return true;
    };
}

}  // namespace CX
