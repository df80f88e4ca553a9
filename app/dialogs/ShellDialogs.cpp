/*
 * Hands the application and the main frame callbacks that open dialogs later, when a command or
 * hook fires. The callbacks built here hold both by reference, so the two objects must outlive
 * them.
 */
#include "app/dialogs/ShellDialogs.h"

#include "app/dialogs/HtmlLinkCommands.h"
#include "app/dialogs/NoteDurationAdjustmentDlg.h"
#include "app/dialogs/PlayListProgram.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/SplashWnd.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"

namespace CX {

void InstallShellDialogs(CQVApp& app, CCantrixMainFrame& frame) {
    // Every About makes its own window, which closes itself.
    app.SetCommandHandler(CommandId::HelpAbout, [&frame] { CSplashWnd::Create(0, &frame); });
    // The offsets are edited in a local table and copied back only after OK, so Cancel leaves the
    // caller's array and flag untouched. Writing goes through ClassBound(i), reading by the plain
    // index i.
    frame.LaterParts().noteDurationDialog = [&app, &frame](std::array<int, 13>& offsets, bool& applyNow) {
        KE::CNoteDurationAdjustmentTable table;
        for (int i = 0; i < int(offsets.size()); ++i)
            table.SetOffset(KE::CNoteDurationAdjustmentTable::ClassBound(i), offsets[size_t(i)]);
        CNoteDurationAdjustmentDlg dialog(table, app.GetSettings(), &frame);
        if (dialog.exec() != QDialog::Accepted) return false;
        for (int i = 0; i < int(offsets.size()); ++i) offsets[size_t(i)] = table.GetClassOffset(i);
        applyNow = dialog.ApplyFlag();
        return true;
    };
    CHtmlLinkCommands::AttachToEveryView();
    InstallPlayListBar(app, frame);
    InstallSoundCommands(app);
    InstallTranscriptionCommands(app);
}

}  // namespace CX
