/*
 * Edits a part's paper, margins and first page number and converts between paper codes and Qt page
 * sizes. PageSetup fills the dialog from the current part or the stored defaults, then hands the
 * accepted values to ApplyPageSetup, which changes the song under one undo transaction and lays it
 * out again. ApplyPageSetup can also be called directly with ready values.
 */
#include "app/view/PrinterPageSetupMgr.h"

#include <cmath>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/PageSetupDlg.h"
#include "app/view/PrintTarget.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// A function-local static, made on first use and shared by all page setups until SetDialogHook
// replaces it.
CPrinterPageSetupMgr::DialogHook& dialogHook() {
    static CPrinterPageSetupMgr::DialogHook hook;
    return hook;
}

// Without an app or settings the options keep their constructed values.
KE::CPageOptions storedDefaults() {
    KE::CPageOptions options;
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    if (settings) settings->ApplyPageSetupDefaults(options);
    return options;
}

}  // namespace

QPageSize CPrinterPageSetupMgr::PageSizeOfPaperCode(int code) {
    // Codes follow the Windows paper numbering, where 9 is A4. A code Qt does not know comes back
    // as Custom, which has no fixed size, so Letter stands in.
    const QPageSize::PageSizeId id = QPageSize::id(code);
    return QPageSize(id == QPageSize::Custom ? QPageSize::Letter : id);
}

int CPrinterPageSetupMgr::PaperCodeOfPageSize(const QPageSize& size) {
    const int code = size.windowsId();
    // Sizes without a Windows code give no positive number; they fall back to 1, which is Letter.
    return code > 0 ? code : 1;
}

QSize CPrinterPageSetupMgr::GetPartPageSize(const KE::CStaffArrangement* part) {
    if (!part) return {};
    double w = 0, h = 0;
    KE::GetPaperInches(part->GetPageOptions(), w, h);
    // Inches times dots per inch, rounded to the nearest pixel; an empty size is returned when
    // there is no part.
    return QSize(int(std::lround(w * kPdfResolution)), int(std::lround(h * kPdfResolution)));
}

void CPrinterPageSetupMgr::SetDialogHook(DialogHook hook) { dialogHook() = std::move(hook); }

bool CPrinterPageSetupMgr::PageSetup(CPrintTarget* target, bool useDefaults, bool applyToAll) {
    KE::CSong* song = target ? target->PrintSong() : nullptr;
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) {
        CPromptService::Current().Ask(
            QStringLiteral("Setup for the printed page cannot be established. CPrinterPageSetupMgr Error 4782."),
            EPromptButtons::Ok, EPromptIcon::Error);
        return false;
    }
    KE::CPageOptions options = part->GetPageOptions();
    // The defaults only replace the dialog's starting values; the part itself is untouched until
    // the dialog is accepted.
    if (useDefaults) options = storedDefaults();
    const int partCount = song->GetPartList() ? song->GetPartList()->GetCount() : 1;
    CPageSetupDlg dialog(options, part->GetFirstPageNumber(), applyToAll, partCount, target->PrintWidget());
    const bool accepted = dialogHook() ? dialogHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return false;
    SResult result;
    result.options = dialog.Options();
    result.firstPageNumber = dialog.FirstPageNumber();
    result.applyToAll = dialog.ApplyToAll();
    return ApplyPageSetup(*target, result);
}

bool CPrinterPageSetupMgr::ApplyPageSetup(CPrintTarget& target, const SResult& result) {
    if (target.IsPlaying()) return false;
    KE::CSong* song = target.PrintSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return false;
    KE::CUndoManager* undo = target.PrintUndoManager();
    // Page numbers start at 1 or higher: a result of 0 or -3 is stored as 1.
    const int firstPage = std::max(1, result.firstPageNumber);
    // Groups options, page number and layout invalidation, so that a single undo takes them back
    // together.
    if (undo) undo->BeginTransaction("Page Setup");
    if (result.applyToAll && song->GetPartList()) {
        song->GetPartList()->ApplyPageOptionsToParts(undo, nullptr, result.options);
        song->GetPartList()->ApplyFirstPageNumberToParts(undo, nullptr, firstPage);
    } else {
        part->SetPageOptions(undo, result.options);
        part->SetFirstPageNumber(undo, firstPage);
    }
    // Laid-out measures keep their old widths and pages otherwise.
    song->InvalidateMeasureLayouts(undo);
    if (undo) undo->EndTransaction();
    song->MarkAllMeasuresDirty(true);
    // Done after the transaction is closed, and blocks until the new pages are ready.
    target.ReEngraveAndLayOut();
    return true;
}

}  // namespace CX
