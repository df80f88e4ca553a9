/*
 * Routes four file commands of the score view to the code that carries them out, each working on
 * the view through a CPrintViewAdapter that lives only for the call. A true result means the id
 * was recognised, even when the user cancelled or nothing was printed.
 */
#include "app/view/PrintCommands.h"

#include "app/shell/CommandId.h"
#include "app/view/ExportMusicXml.h"
#include "app/view/PrintController.h"
#include "app/view/PrintViewAdapter.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"

namespace CX {

bool CPrintCommands::OnCommand(CQVView& view, int id) {
    CPrintViewAdapter target(view);
    switch (id) {
    case CommandId::FilePageSetup:
        CPrinterPageSetupMgr::PageSetup(&target, false, false);
        return true;
    case CommandId::FilePrint: {
        CPrintController printer(target);
        printer.PrintAllPages();
        return true;
    }
    case CommandId::FilePrintParts: {
        CPrintController printer(target);
        printer.PrintParts();
        return true;
    }
    case CommandId::FileExportMusicXml:
        CExportMusicXml::Run(target);
        return true;
    default:
        return false;
    }
}

}  // namespace CX
