#pragma once
// Paper sizes and page setup per part. Songs and settings keep Windows
// paper codes; Qt works with QPageSize.
#include <QPageSize>
#include <QSize>
#include <functional>

#include "scrivel/foundation/PageOptions.h"

namespace KE {
class CStaffArrangement;
}

namespace CX {

class CPrintTarget;
class CPageSetupDlg;

class CPrinterPageSetupMgr {
public:
    // Resolution of the stand-in PDF printer that page view lays out on
    // when no printer exists.
    static constexpr int kPdfResolution = 600;

    // A stored paper code as a Qt page size; an unknown code is Letter.
    static QPageSize PageSizeOfPaperCode(int code);
    static int PaperCodeOfPageSize(const QPageSize& size);

    // The printable page of a part in device pixels at kPdfResolution;
    // empty with no part.
    static QSize GetPartPageSize(const KE::CStaffArrangement* part);

    // What the page setup dialog returned.
    struct SResult {
        KE::CPageOptions options;
        int firstPageNumber = 1;
        bool applyToAll = false;
    };
    // Runs the dialog (or the hook); tests replace it.
    using DialogHook = std::function<bool(CPageSetupDlg& dialog)>;
    static void SetDialogHook(DialogHook hook);

    // The page setup command: false when nothing changed.
    static bool PageSetup(CPrintTarget* target, bool useDefaults, bool applyToAll);
    // Gives the options to the current part (or every part) in one undo step.
    static bool ApplyPageSetup(CPrintTarget& target, const SResult& result);
};

}  // namespace CX
