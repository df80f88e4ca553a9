// A page set-up undone, or the pages laid out again at the same size, give
// the very page the song showed when it was opened.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>

#include "app/shell/StandInSongDocument.h"
#include "app/view/EditCycle.h"
#include "app/view/PageSetupDlg.h"
#include "app/view/PrintViewAdapter.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

struct SDocUndoView {
    CStandInSongDocument doc;
    std::unique_ptr<CQVView> view;
    std::unique_ptr<CViewEditLink> link;

    explicit SDocUndoView(const QString& path) {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        EXPECT_TRUE(doc.Load(path));
        view = std::make_unique<CQVView>(nullptr, doc.GetSong());
        view->resize(900, 600);
        view->SetWindowView();
        view->show();
        view->OnInitialUpdate();
        link = std::make_unique<CViewEditLink>(*view);
    }
    QImage Picture() {
        view->GetScore()->WaitForLayout();
        view->GoToPage(0);
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST(DocUndoPage, UndoAndARepeatedLayoutGiveThePageAsOpened) {
    // Numbered systems of plain quarter notes: the measures that begin a
    // system in one layout must not be wider in the next.
    const QString path = test::WriteLongSong(60);
    SDocUndoView view(path);
    const QImage opened = view.Picture();

    view.view->OnWindowSizeChanged(false);
    EXPECT_EQ(view.Picture(), opened) << "laid out again at the same size";

    CPrintViewAdapter target(*view.view);
    CPrinterPageSetupMgr::SetDialogHook([](CPageSetupDlg& dialog) {
        dialog.Box(CPageSetupDlg::kLeft)->setText("30");
        return dialog.Validate();
    });
    ASSERT_TRUE(CPrinterPageSetupMgr::PageSetup(&target, false, false));
    CPrinterPageSetupMgr::SetDialogHook({});
    ASSERT_NE(view.Picture(), opened);

    ASSERT_TRUE(view.link->Cycle().OnUndoRedoCommand(CEditCycle::kUndoCommand));
    const QImage undone = view.Picture();
    if (undone != opened) undone.save(test::OutputPath("doc_undo_page_undone.png"));
    EXPECT_EQ(undone, opened) << "after undo";
}

}  // namespace
}  // namespace CX
