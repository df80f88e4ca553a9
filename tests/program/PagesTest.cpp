// Pages as a newcomer meets them: margins of a new song, the page on the
// screen and on paper, the view after an edit, and going back to the start.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <vector>

#include "ProgramFixture.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/MainToolBar.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/NoteHead.h"

namespace CX {
namespace {

class PagesTest : public ProgramFixture {
public:
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }

    // The letters the shown page draws its note heads at, in page order.
    std::vector<char> ShownLetters() const {
        std::vector<char> letters;
        KE::CScorePage* page = View() ? View()->GetCurrentPage() : nullptr;
        if (!page) return letters;
        KE::CDescendentIterator it;
        for (KE::COndrel* o = page->GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true, 1, false); o;
             o = page->GetNextDescendent(it)) {
            char letter = ' ';
            LONG accidental = 0;
            static_cast<KE::CNoteHead*>(o)->GetLetterAndAccidental(letter, accidental);
            letters.push_back(letter);
        }
        return letters;
    }
};

TEST_F(PagesTest, AnEditShowsWhatItChangedAtOnce) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    CCantrixView* view = View();
    ASSERT_TRUE(view);
    const std::vector<char> before = ShownLetters();
    ASSERT_FALSE(before.empty());
    KE::CSong* song = view->GetSong();
    ASSERT_TRUE(view->BeginEdit(QStringLiteral("Transpose As-Heard Pitches")));
    song->TransposeMeasures(song->GetActiveUndoManager(), 10, 0, 100);
    view->EndEditAt(KE::kAllMeasures);
    Settle();
    const std::vector<char> shown = ShownLetters();
    // What the view shows after laying out every measure anew.
    song->MarkAllMeasuresDirty(true);
    view->EngraveAndLayout(KE::kAllMeasures, true);
    view->WaitForLayoutAndRefresh();
    const std::vector<char> fresh = ShownLetters();
    EXPECT_NE(fresh, before);
    EXPECT_EQ(shown, fresh);
}

// The printed page's ink, read back from the PDF at 144 dots per inch (two dots a point).
QRect inkOfFirstPage(const QString& pdf, QSize& paper) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {"-r", "144", "-gray", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, pdf + QStringLiteral(".page")});
    p.waitForFinished();
    const QImage page = QImage(pdf + QStringLiteral(".page.png")).convertToFormat(QImage::Format_Grayscale8);
    paper = page.size();
    QRect ink;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    return ink;
}

// Answers the print dialog as a user who keeps "Print to File (PDF)" and
// types the file's name.
void answerPrintDialog(const QString& pdf) {
    QTimer::singleShot(50, qApp, [pdf] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return answerPrintDialog(pdf);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->isVisible()) edit->setText(pdf);  // the output file's box
        dialog->accept();
    });
}

TEST_F(PagesTest, PrintingKeepsTheMusicOnThePaperFromEitherView) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "no pdftoppm";
    ASSERT_TRUE(StartOn(SmallSong(16)));
    watcher.reset();  // the print dialog is answered below, not closed
    SettleLayout();
    for (int id : {CommandId::ViewWindowView, CommandId::ViewPageView}) {
        ASSERT_TRUE(program->Frame()->OnCmdMsg(id));
        SettleLayout();
        const QString pdf = dir.filePath(QStringLiteral("print-%1.pdf").arg(id));
        answerPrintDialog(pdf);
        program->Frame()->OnCmdMsg(CommandId::FilePrint);
        SettleLayout();
        QSize paper;
        const QRect ink = inkOfFirstPage(pdf, paper);
        ASSERT_FALSE(ink.isEmpty()) << qPrintable(pdf);
        const KE::CPageOptions& page = View()->GetSong()->GetCurrentStaffArrangement()->GetPageOptions();
        // Margins in dots.
        const double unit = page.MarginUnits == 1 ? 144.0 / 1000 : 144.0 / 2540;
        EXPECT_GE(ink.left(), int(page.LeftMargin * unit) - 2) << id;
        EXPECT_LE(ink.right(), paper.width() - int(page.RightMargin * unit) + 2) << id;
        EXPECT_LE(ink.bottom(), paper.height() - int(page.BottomMargin * unit) + 2) << id;
        EXPECT_EQ(View()->IsPageView(), id == CommandId::ViewPageView) << "the view comes back as it was";
    }
}

TEST_F(PagesTest, GoToStartPutsTheCursorAndTheClockBackAtTheBeginning) {
    ASSERT_TRUE(StartOn(SmallSong(120)));
    SettleLayout();
    CCantrixView* view = View();
    ASSERT_TRUE(view && view->GetScore()->GetPageCount() > 1);
    auto* toolbar = program->Frame()->MainToolBar();
    ASSERT_TRUE(toolbar);
    for (int id : {CommandId::ToolbarGoToStart, CommandId::PlayRewind, CommandId::TransportRewind}) {
        // As a run that stopped on a later page leaves them.
        view->GoToPage(1, true, CQVView::kPageTop, false);
        view->OnSecondsElapsed(95);
        ASSERT_GT(view->PlaybackLocation().m_measure, 0);
        ASSERT_EQ(toolbar->SongTimeText(), QStringLiteral("1:35"));
        EXPECT_TRUE(program->Frame()->OnCmdMsg(id)) << id;
        Settle();
        EXPECT_EQ(view->GetCurrentPageIndex(), 0) << id;
        EXPECT_EQ(view->PlaybackLocation().m_measure, 0) << id << ": the next Space plays from here";
        EXPECT_TRUE(view->PlaybackLocation().m_slice.IsZero()) << id;
        EXPECT_EQ(view->SongTimeSeconds(), 0) << id;
        EXPECT_EQ(toolbar->SongTimeText(), QStringLiteral("0:00")) << id;
    }
}

}  // namespace
}  // namespace CX
