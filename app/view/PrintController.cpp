/*
 * Runs print jobs on a CPrintTarget. PrintAllPages and PrintParts both lead to printRun, which
 * lends the target a printer, has the pages laid out for it, asks the print dialog when wanted,
 * draws the chosen pages and puts the target back. PrintParts goes through the chosen parts one by
 * one inside an undo transaction that is rolled back at the end. They share m_partsMode, which
 * makes printRun number pages from 1 and doubles as the cancel signal, and m_lastRequest, which
 * carries the odd/even choice from the first part's dialog to the later parts.
 */
#include "app/view/PrintController.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "app/shell/CustomStatusBar.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QVApp.h"
#include "app/view/PrintOptionsTab.h"
#include "app/view/PrintPageRange.h"
#include "app/view/PrintPartsDlg.h"
#include "app/view/PrintTarget.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// Null without an app, a CMainFrame as main window or a status bar, so callers test the result
// before using it.
CCustomStatusBar* statusBar() {
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr;
    return frame ? frame->GetStatusBar() : nullptr;
}

// The printer's page is the part's paper; the layout puts the margins inside it.
void setPaper(QPrinter& printer, const KE::CStaffArrangement* part) {
    // Without a part the printer keeps the paper it already has.
    if (!part) return;
    const KE::CPageOptions& options = part->GetPageOptions();
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(CPrinterPageSetupMgr::PageSizeOfPaperCode(options.DevModePaperSize),
                                      options.PortraitOrientation ? QPageLayout::Portrait : QPageLayout::Landscape,
                                      QMarginsF(0, 0, 0, 0)));
}

}  // namespace

CPrintController::CPrintController(CPrintTarget& target) : m_target(target) {}

bool CPrintController::RunPrintDialog(QPrinter& printer, SPrintRequest& request) {
    QPrintDialog dialog(&printer);
    dialog.setMinMax(request.minPage, request.maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The dialog takes ownership of the tab through setOptionTabs, so the choice has to be read
    // before the dialog goes out of scope.
    auto* tab = new CPrintOptionsTab;
    tab->SetChoice(request.choice);
    dialog.setOptionTabs({tab});
    if (dialog.exec() != QDialog::Accepted) return false;
    request.choice = tab->Choice();
    if (printer.printRange() == QPrinter::PageRange) {
        request.fromPage = printer.fromPage();
        request.toPage = printer.toPage();
    } else {
        // Zero in both fields means no explicit range; printRun then falls back to minPage and
        // maxPage.
        request.fromPage = request.toPage = 0;
    }
    return true;
}

bool CPrintController::PrintAllPages() {
    if (m_target.IsPlaying()) return false;
    m_partsMode = false;
    return printRun(true);
}

// False when song or score is missing, the dialog is cancelled, the painter cannot start, a new
// page fails or no page was drawn. Once UsePrinter has lent out the printer, a way out has to pass
// through restore().
bool CPrintController::printRun(bool showDialog) {
    m_printed.clear();
    KE::CScore* score = m_target.PrintScore();
    KE::CSong* song = m_target.PrintSong();
    if (!score || !song) return false;

    // Owns the printer when none was set. It lives until the function returns, after restore() has
    // taken the printer away from the target.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = m_printer;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    setPaper(*printer, song->GetCurrentStaffArrangement());

    // Whatever the view shows, the pages printed are laid out on the
    // printer's page at its resolution; the view comes back as it was.
    const bool wasPageView = m_target.IsPageView();
    const int shownMeasure = m_target.ShownFirstMeasure();
    // In window view UsePrinter skips the layout because the switch out of page view follows at
    // once. ShowMeasure comes last, since the layout changes before it can move what is shown.
    auto restore = [&] {
        m_printing = false;
        m_target.UsePrinter(nullptr, wasPageView);
        if (!wasPageView) m_target.SetPageView(false);
        m_target.ShowMeasure(shownMeasure);
    };
    // The printer goes in before the switch to page view, so that the switch already lays out on
    // the printer's page. A target that is in page view is laid out anew by this call instead.
    m_target.UsePrinter(printer, wasPageView);
    if (!wasPageView) m_target.SetPageView(true);

    LONG first = 1, last = 1;
    score->GetPageNumberRange(first, last);
    SPrintRequest request = m_lastRequest;
    request.minPage = int(first);
    request.maxPage = int(last);
    if (m_partsMode) {
        // Every part prints all of its pages.
        request.minPage = 1;
        request.maxPage = int(score->GetPageCount());
        request.fromPage = request.toPage = 0;
    }

    if (showDialog) {
        // Kept to tell below whether the dialog changed the sheet or its orientation; if neither
        // changed, the layout is not made a second time.
        const QPageLayout before = printer->pageLayout();
        ++m_dialogsShown;
        const bool accepted = m_dialog ? m_dialog(*printer, request) : RunPrintDialog(*printer, request);
        if (!accepted) {
            restore();
            m_partsMode = false;
            return false;
        }
        m_lastRequest = request;
        // The dialog may choose other paper, and leaves the printer's margins
        // to the painter: the layout's own margins lie on the whole sheet.
        printer->setFullPage(true);
        if (!printer->pageLayout().fullRect().isNull() &&
            !(printer->pageLayout().fullRect() == before.fullRect() &&
              printer->pageLayout().orientation() == before.orientation()))
            m_target.UsePrinter(printer, true);
    }

    int from = request.fromPage > 0 ? request.fromPage : request.minPage;
    int to = request.toPage > 0 ? request.toPage : request.maxPage;
    // Turns page numbers into zero-based indices: if the score's numbers start at 5, page 7 is
    // index 2.
    const int firstNumber = m_partsMode ? 1 : int(first);
    // For example, 2 to 7 with the odd choice gives 3, 5 and 7.
    std::vector<int> pages = CPrintPageRange::PagesToPrint(from, to, request.maxPage, request.choice);

    m_printing = true;
    QPainter painter;
    bool ok = painter.begin(printer);
    if (ok) {
        const QRectF paper = printer->pageLayout().fullRectPixels(printer->resolution());
        bool firstPage = true;
        for (int number : pages) {
            const int index = number - firstNumber;
            // The numbers ascend, so the first index past the end finishes the loop. The count is
            // read afresh because other paper chosen in the dialog may have changed it.
            if (index < 0 || index >= int(score->GetPageCount())) break;
            // begin() has already opened the first page, so newPage() is needed just before the
            // later ones.
            if (!firstPage && !printer->newPage()) {
                ok = false;
                break;
            }
            firstPage = false;
            m_target.DrawPrintedPage(index, painter, QRectF(QPointF(0, 0), paper.size()));
            m_printed.push_back(number);
        }
        painter.end();
    }
    restore();
    return ok && !m_printed.empty();
}

int CPrintController::PrintParts() {
    if (m_target.IsPlaying()) return 0;
    KE::CSong* song = m_target.PrintSong();
    if (!song || !song->GetPartList()) return 0;
    KE::CListStaffArrangement* list = song->GetPartList();
    if (list->GetCount() <= 1) return PrintAllPages() ? 1 : 0;

    std::vector<KE::CStaffArrangement*> parts;
    std::vector<QString> names;
    for (KE::CStaffArrangement* part = list->GetHead(); part; part = part->GetNext()) {
        parts.push_back(part);
        names.push_back(QString::fromStdString(part->GetName()));
    }
    std::vector<int> chosen;
    if (m_parts) {
        chosen = m_parts(names);
    } else {
        CPrintPartsDlg dialog(QStringList(names.begin(), names.end()), m_target.PrintWidget());
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.ChosenParts();
    }
    if (chosen.empty()) return 0;

    KE::CUndoManager* undo = m_target.PrintUndoManager();
    m_partsMode = true;
    m_firstPart = true;
    int printed = 0;
    // The part switches are taken back at the end, so the song shows the
    // part it showed before.
    if (undo) undo->BeginTransaction("Print Parts");
    for (int index : chosen) {
        // printRun clears m_partsMode when its dialog is cancelled. Leaving by break still reaches
        // the rollback and the final layout below.
        if (!m_partsMode) break;
        // Skipped entries leave m_firstPart set, so the dialog still appears for the first part
        // that is really run.
        if (index < 0 || index >= int(parts.size()) || names[size_t(index)].isEmpty()) continue;
        if (CCustomStatusBar* bar = statusBar())
            bar->SetMessage(QStringLiteral("Printing %1...").arg(names[size_t(index)]));
        if (undo) undo->BeginTransaction("nested SetStaffArrangement");
        song->SetCurrentStaffArrangement(undo, parts[size_t(index)]);
        if (undo) undo->EndTransaction();
        // The layout still belongs to the part shown before, and has to be redone before printRun
        // reads the page count.
        song->MarkAllMeasuresDirty(true);
        m_target.ReEngraveAndLayOut();
        if (printRun(m_firstPart)) ++printed;
        m_firstPart = false;
    }
    if (undo) undo->RollBackTransaction();
    m_partsMode = false;
    // The layout was last made for a printed part, so it is redone for the part the rollback
    // brought back.
    song->MarkAllMeasuresDirty(true);
    m_target.ReEngraveAndLayOut();
    if (CCustomStatusBar* bar = statusBar()) bar->ClearTimedMessage();
    return printed;
}

}  // namespace CX
