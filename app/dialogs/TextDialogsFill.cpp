// The text tools' dialog seam answered by the program's dialogs: the object
// font, mixed-text, default-font and instrument sound change dialogs. The
// song's parts and the MIDI set-up come from the tools' view.
#include <QApplication>
#include <QDialog>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/FontsDlg.h"
#include "app/dialogs/MixedTextDlg.h"
#include "app/dialogs/ObjectFontDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/SoundChangeDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MidiConfigService.h"
#include "app/tools/TextToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

// Only empty slots are filled, so a handler installed earlier stays and a second call changes
// nothing. The lambdas capture nothing; each asks ToolDialogView() for its view when it runs, so
// none holds on to a view that was current at filling time.
void FillTextToolDialogs(CTextToolDialogs& dialogs) {
    if (!dialogs.objectFont)
        dialogs.objectFont = [](SObjectFont& request) {
            // A request without a song ends here with false, the same answer as Cancel. The check
            // also covers the uses of request.song below, since a non-null font manager can only
            // have come from a song.
            KE::CSongFontManager* fonts = request.song ? request.song->GetSongFontManager() : nullptr;
            if (!fonts) return false;
            CObjectFontDlg dialog(*fonts, request.song->GetCurrentStaffArrangement(), request.font, request.purpose,
                                  request.caption, ToolDialogView());
            if (dialog.exec() != QDialog::Accepted) return false;
            request.usePurposeFont = dialog.UsePurposeFont();
            return true;
        };
    if (!dialogs.mixedText)
        dialogs.mixedText = [](KE::CSong& song, QString& text, const KE::CFontDescription& font) {
            CMixedTextDlg dialog(text, song.GetSongFontManager(), song.GetCurrentStaffArrangement(), font,
                                 ToolDialogView());
            // The caller's text is assigned only after OK; false tells the caller that the dialog
            // was not accepted.
            if (dialog.exec() != QDialog::Accepted) return false;
            text = dialog.Text();
            return true;
        };
    if (!dialogs.defaultFonts)
        dialogs.defaultFonts = [](int purpose) {
            CCantrixView* view = ToolDialogView();
            // CFontsDlg takes the view by reference, so a missing view, song or font manager has
            // to end the call first. This slot returns nothing, so the caller can't tell that case
            // from a closed dialog.
            if (!view || !view->GetSong() || !view->GetSong()->GetSongFontManager()) return;
            CFontsDlg dialog(*view, purpose, ProgramSettings(), view);
            dialog.exec();
        };
    if (!dialogs.soundChange)
        dialogs.soundChange = [](SSoundChangeRequest& request) {
            CInstrumentSoundChangeDlg dialog(request.bank, request.program, request.text, request.song, request.track,
                                             request.device, CMidiConfigService::GetCurrentMidiDeviceConfig(),
                                             ToolDialogView());
            // Bank, program and text are copied back together after OK, so the request never
            // receives half of a new sound from here.
            if (dialog.exec() != QDialog::Accepted) return false;
            request.bank = dialog.BankValue();
            request.program = dialog.Program();
            request.text = dialog.DisplayText();
            return true;
        };
}

}  // namespace CX
