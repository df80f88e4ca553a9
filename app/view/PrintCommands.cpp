#include "app/view/PrintCommands.h"

#include "app/view/ExportMusicXml.h"
#include "app/view/PrintController.h"
#include "app/view/PrintViewAdapter.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"

namespace CX {

bool CPrintCommands::OnCommand(CQVView& view, int id) {
    CPrintViewAdapter target(view);
    switch (id) {
    case kCmdPageSetup:
        CPrinterPageSetupMgr::PageSetup(&target, false, false);
        return true;
    case kCmdPrint: {
        CPrintController printer(target);
        printer.PrintAllPages();
        return true;
    }
    case kCmdPrintParts: {
        CPrintController printer(target);
        printer.PrintParts();
        return true;
    }
    case kCmdExportMusicXml:
        CExportMusicXml::Run(target);
        return true;
    default:
        return false;
    }
}

}  // namespace CX
