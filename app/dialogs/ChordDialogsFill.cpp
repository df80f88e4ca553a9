/*
 * Fills two entries of a command table with lambdas: chord name styles run as a modal dialog,
 * chord transcription as a window that stays open while its view is used.
 */
#include <QPointer>

#include <map>
#include <string>

#include "app/dialogs/ChordNameStyleDlg.h"
#include "app/dialogs/ChordTranscriptionDlg.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"

namespace CX {

void FillChordDialogs(CViewCommandDialogs& dialogs) {
    dialogs.chordNameStyles = [](CCantrixView& view) {
        CChordNameStyleDlg dialog(view, ProgramSettings(), &view);
        dialog.exec();
    };
    dialogs.chordTranscription = [](CCantrixView& view, int first, int last) {
        // One window per view: a new command replaces the open one.
        static std::map<const CCantrixView*, QPointer<CChordTranscriptionDlg>> open;
        // The QPointer turns null once a closed dialog has deleted itself, so a stale entry reads
        // as no window. While a transcription runs, the new command is dropped.
        if (QPointer<CChordTranscriptionDlg>& old = open[&view]; old) {
            if (old->IsRunning()) return;
            old->close();
        }
        auto* dialog = new CChordTranscriptionDlg(view, first, last, ProgramChordStyleFile(), ProgramSettings(), &view);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        open[&view] = dialog;
        dialog->show();
    };
}

}  // namespace CX
