// The tie tool on a real score view: a click on a note head ties it to its
// adjacent note of the same pitch, commands tie, arc and delete the selected
// ties, each one undo step that undo takes back byte for byte; hovering in
// add mode previews the tie a click would add.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <vector>

#include "app/shell/CustomStatusBar.h"
#include "app/tools/TieTool.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/Tie.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// C C D E | G G G F | C
class TieToolTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        return signtest::WriteNotes(QStringLiteral("tie-tool"), {{60, 0, 480},
                                                                 {60, 480, 480},
                                                                 {62, 960, 480},
                                                                 {64, 1440, 480},
                                                                 {67, 1920, 480},
                                                                 {67, 2400, 480},
                                                                 {67, 2880, 480},
                                                                 {65, 3360, 480},
                                                                 {60, 3840, 480}});
    }
    CTieTool& Tool() { return ToolOf<CTieTool>(CToolMgr::kTie); }
    QString Status() { return m_frame.GetStatusBar()->BarText(); }
    // The mouse over the view without a button, as when it hovers.
    void Hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, m_view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &move);
    }
    // A view in a frame never shown gets the window's size when it is first
    // drawn, and lays out again then: a test reads the layout after that.
    void LayOutAtItsSize() {
        m_view->grab();
        Settle();
    }
    long CentreX(KE::CNoteHead* head) {
        auto dc = m_view->ClientContextForRegion();
        const KE::CRect r = head->GetAbsoluteBounds(dc.get());
        return (r.left + r.right) / 2;
    }
    // The preview curve over its view rectangle: shown, between the two heads'
    // centres, on the side the stem of the earlier one leaves free, drawn in
    // the preview colour. Saved as a PNG to look at.
    void ExpectPreviewBetween(KE::CNoteHead* earlier, KE::CNoteHead* later, const QString& png) {
        const QRect shown = Tool().FeedbackRect();
        ASSERT_FALSE(shown.isEmpty());
        const CTieTool::SPreview& preview = Tool().Preview();
        EXPECT_EQ(preview.origin.x + preview.x0, CentreX(earlier));
        EXPECT_EQ(preview.origin.x + preview.x1, CentreX(later));
        const bool below = earlier->GetChord()->GetStemDirection() == KE::kStemUp;
        EXPECT_EQ(preview.height > 0, below);
        const QPoint a = CentreOf(earlier), b = CentreOf(later);
        EXPECT_LT(shown.left(), a.x());
        EXPECT_GT(shown.right(), b.x());

        m_view->repaint();
        const QImage image = m_view->grab().toImage();
        const QImage part = image.copy(shown.adjusted(-60, -40, 60, 40));
        part.scaled(part.size() * 4, Qt::KeepAspectRatio).save(QCoreApplication::applicationDirPath() + "/" + png);
        int pinkAbove = 0, pinkBelow = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() > 60) (y < a.y() ? pinkAbove : pinkBelow)++;
            }
        EXPECT_GT(below ? pinkBelow : pinkAbove, 20) << "the curve on its side of the heads";
        EXPECT_LT(below ? pinkAbove : pinkBelow, 5);
    }
};

TEST_F(TieToolTest, ClickOnTheSecondOfTwoEqualNotesTiesTheFirstIntoIt) {
    Use(CToolMgr::kTie, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(CentreOf(Head(0, 480, 60)));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Tie");
    ASSERT_NE(Head(0, 0, 60), nullptr);
    KE::CTie* tie = Head(0, 0, 60)->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetEndHead(), Head(0, 480, 60));
    ExpectUndoRedoExact(before);
}

TEST_F(TieToolTest, AClefChangeBetweenTwoEqualNotesDoesNotHideThePartner) {
    ASSERT_TRUE(Score().BeginEdit("Set Clef", 0, false));
    KE::SetMidMeasureClef(Score(), Track(), 1, KE::CSlice::FromTicks(480), KE::kClefBass);
    Score().EndEdit(-1, true);
    Settle();
    KE::CTrackMeasure* measure = Track()->GetMeasure(1, nullptr, KE::CreateMissing::No);
    ASSERT_NE(measure, nullptr);
    ASSERT_EQ(measure->GetClefAt(KE::CSlice::FromTicks(480), true), KE::kClefBass);
    Use(CToolMgr::kTie, true);
    ASSERT_NE(Head(1, 480, 67), nullptr);
    Click(CentreOf(Head(1, 480, 67)));
    ASSERT_NE(Head(1, 0, 67), nullptr);
    KE::CTie* tie = Head(1, 0, 67)->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetEndHead(), Head(1, 480, 67));
}

TEST_F(TieToolTest, ClickOnTheFirstTiesItIntoTheSecond) {
    Use(CToolMgr::kTie, true);
    Click(CentreOf(Head(0, 0, 60)));
    ASSERT_NE(Head(0, 0, 60), nullptr);
    EXPECT_NE(Head(0, 0, 60)->GetTieOut(), nullptr);
}

TEST_F(TieToolTest, NoPartnerShowsTheTimedMessageAndChangesNothing) {
    Use(CToolMgr::kTie, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(CentreOf(Head(0, 960, 62)));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Status(), "There is not an adjacent note of same pitch for tie. (Hit Esc to clear message.)");
}

TEST_F(TieToolTest, ThreeSelectedEqualNotesAreAllTiedInOneStep) {
    Use(CToolMgr::kTie, false);
    SelectObjects({Head(1, 0, 67), Head(1, 480, 67), Head(1, 960, 67)});
    const Bytes before = SongBytes();
    const int steps = Steps();
    EXPECT_TRUE(Tool().OnToolCommand(CTieTool::kAddTie));
    Settle();
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Tie");
    ASSERT_NE(Head(1, 0, 67), nullptr);
    EXPECT_NE(Head(1, 0, 67)->GetTieOut(), nullptr);
    ASSERT_NE(Head(1, 480, 67), nullptr);
    EXPECT_NE(Head(1, 480, 67)->GetTieOut(), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(TieToolTest, ArcCommandsAndDeleteOnASelectedTie) {
    Use(CToolMgr::kTie, true);
    Click(CentreOf(Head(0, 480, 60)));
    ASSERT_NE(Head(0, 0, 60)->GetTieOut(), nullptr);
    Use(CToolMgr::kTie, false);
    SelectObjects({Head(0, 0, 60)->GetTieOut()});
    ASSERT_EQ(m_tools->GetActiveTool(), &Tool());
    const Bytes tied = SongBytes();

    Type("d");
    EXPECT_EQ(UndoName(), "Set Tie Arc Down");
    bool up = true;
    ASSERT_TRUE(Head(0, 0, 60)->GetTieOut()->GetStoredDirection(up));
    EXPECT_FALSE(up);
    ExpectUndoRedoExact(tied);
    SelectObjects({Head(0, 0, 60)->GetTieOut()});
    bool enabled = false;
    int checked = -1;
    Tool().UpdateCmdUI(CTieTool::kArcDown, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(checked, 1);
    Type("a");
    EXPECT_EQ(UndoName(), "Set Default Tie Arc Up or Down");
    EXPECT_FALSE(Head(0, 0, 60)->GetTieOut()->GetStoredDirection(up));

    const Bytes before = SongBytes();
    SelectObjects({Head(0, 0, 60)->GetTieOut()});
    Tool().DeleteSelection();
    Settle();
    EXPECT_EQ(UndoName(), "Delete Tie");
    ASSERT_NE(Head(0, 0, 60), nullptr);
    EXPECT_EQ(Head(0, 0, 60)->GetTieOut(), nullptr);
    ASSERT_NE(Head(0, 480, 60), nullptr) << "the second note is a note again";
    ExpectUndoRedoExact(before);
}

TEST_F(TieToolTest, HoveringANoteWithAPartnerPreviewsTheTieAClickWouldAdd) {
    Use(CToolMgr::kTie, true);
    LayOutAtItsSize();
    KE::CNoteHead* first = Head(0, 0, 60);
    KE::CNoteHead* second = Head(0, 480, 60);
    ASSERT_TRUE(first && second);
    // Either note of the pair shows the same curve, from the earlier note.
    Hover(CentreOf(second));
    ExpectPreviewBetween(first, second, QStringLiteral("tie-tool-preview-below.png"));
    Hover(CentreOf(first));
    ExpectPreviewBetween(first, second, QStringLiteral("tie-tool-preview-below.png"));
    const long previewHeight = Tool().Preview().height;

    // No partner: the preview goes.
    Hover(CentreOf(Head(0, 960, 62)));
    EXPECT_TRUE(Tool().FeedbackRect().isEmpty());

    // The click makes the previewed tie and takes the preview down.
    Hover(CentreOf(second));
    ASSERT_FALSE(Tool().FeedbackRect().isEmpty());
    Click(CentreOf(second));
    EXPECT_TRUE(Tool().FeedbackRect().isEmpty());
    ASSERT_NE(Head(0, 0, 60), nullptr);
    KE::CTie* tie = Head(0, 0, 60)->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetHeight() > 0, previewHeight > 0) << "the preview arcs as the tie does";
}

TEST_F(TieToolTest, NoPreviewInSelectModeOrWhileCollapsing) {
    Use(CToolMgr::kTie, false);
    Hover(CentreOf(Head(0, 480, 60)));
    EXPECT_TRUE(Tool().FeedbackRect().isEmpty()) << "select mode";

    Use(CToolMgr::kTie, true);
    Hover(CentreOf(Head(0, 480, 60)));
    ASSERT_FALSE(Tool().FeedbackRect().isEmpty());
    // Collapse mode adds no tie: the shown preview goes at once.
    EXPECT_TRUE(Tool().OnToolCommand(CTieTool::kCollapse));
    EXPECT_TRUE(Tool().FeedbackRect().isEmpty());
    Hover(CentreOf(Head(0, 480, 60)));
    EXPECT_TRUE(Tool().FeedbackRect().isEmpty()) << "collapse mode";
    EXPECT_TRUE(Tool().OnToolCommand(CTieTool::kAddTie));
    Hover(CentreOf(Head(0, 480, 60)));
    EXPECT_FALSE(Tool().FeedbackRect().isEmpty());
}

// Two high Cs: stems down, so the tie arcs above them.
class TieToolHighNotesTest : public TieToolTest {
protected:
    QString SongPath() override {
        return signtest::WriteNotes(QStringLiteral("tie-tool-high"), {{72, 0, 480}, {72, 480, 480}});
    }
};

TEST_F(TieToolHighNotesTest, StemsDownPreviewTheArcAbove) {
    Use(CToolMgr::kTie, true);
    KE::CNoteHead* first = Head(0, 0, 72);
    KE::CNoteHead* second = Head(0, 480, 72);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetChord()->GetStemDirection(), KE::kStemDown);
    Hover(CentreOf(second));
    ExpectPreviewBetween(first, second, QStringLiteral("tie-tool-preview-above.png"));
    EXPECT_LT(Tool().Preview().height, 0);
    Click(CentreOf(second));
    ASSERT_NE(Head(0, 0, 72), nullptr);
    ASSERT_NE(Head(0, 0, 72)->GetTieOut(), nullptr);
    EXPECT_LT(Head(0, 0, 72)->GetTieOut()->GetHeight(), 0);
}

// C D D C in each of twelve measures, so that a line breaks between two Cs
// and the C before the break has its partner only after it.
class TieToolLinesTest : public TieToolTest {
protected:
    QString SongPath() override {
        std::vector<signtest::SNote> notes;
        for (long t = 0; t < 12 * 1920; t += 480)
            notes.push_back({t % 1920 == 0 || t % 1920 == 1440 ? 60 : 62, t, 480});
        return signtest::WriteNotes(QStringLiteral("tie-tool-lines"), notes);
    }
};

TEST_F(TieToolLinesTest, PartnersOnTwoLinesPreviewOnlyTheHoveredPiece) {
    Use(CToolMgr::kTie, true);
    // Lines break for good once the page is shown.
    m_view->repaint();
    long next = 1;
    for (; next < 12; ++next) {
        KE::CNoteHead* a = Head(next - 1, 1440, 60);
        KE::CNoteHead* b = Head(next, 0, 60);
        ASSERT_TRUE(a && b);
        if (a->GetChord()->GetMeasure()->GetAbsoluteOrigin().y != b->GetChord()->GetMeasure()->GetAbsoluteOrigin().y)
            break;
    }
    ASSERT_LT(next, 12) << "no line break in twelve measures";
    KE::CNoteHead* last = Head(next - 1, 1440, 60);
    KE::CNoteHead* first = Head(next, 0, 60);
    KE::CMeasure* lastMeasure = last->GetChord()->GetMeasure();
    KE::CMeasure* firstMeasure = first->GetChord()->GetMeasure();

    // The earlier note: from its head to its measure's end, on its own line.
    Hover(CentreOf(last));
    ASSERT_FALSE(Tool().FeedbackRect().isEmpty());
    EXPECT_EQ(Tool().Preview().origin.y, lastMeasure->GetAbsoluteOrigin().y);
    EXPECT_EQ(Tool().Preview().origin.x + Tool().Preview().x0, CentreX(last));
    EXPECT_EQ(Tool().Preview().x1, lastMeasure->GetWidth());
    EXPECT_LT(Tool().FeedbackRect().bottom(), CentreOf(first).y());

    // The later note: from its measure's start to its head, on the next line.
    Hover(CentreOf(first));
    ASSERT_FALSE(Tool().FeedbackRect().isEmpty());
    EXPECT_EQ(Tool().Preview().origin.y, firstMeasure->GetAbsoluteOrigin().y);
    EXPECT_EQ(Tool().Preview().x0, 0);
    EXPECT_EQ(Tool().Preview().origin.x + Tool().Preview().x1, CentreX(first));
    EXPECT_GT(Tool().FeedbackRect().top(), CentreOf(last).y());
}

}  // namespace
}  // namespace CX
