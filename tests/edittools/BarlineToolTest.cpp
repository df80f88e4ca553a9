// The barline tool on a real score view: styles and repeats by click,
// splitting a measure by a new barline, joining by deleting one.
#include <gtest/gtest.h>

#include "app/shell/CustomStatusBar.h"
#include "app/tools/BarlineTool.h"
#include "app/tools/BracketTool.h"
#include "app/tools/ClefTool.h"
#include "app/tools/DynamicMarkTool.h"
#include "app/tools/KeySigTool.h"
#include "app/tools/MeterTool.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

// Drives the barline tool over twelve 4/4 measures, counted from 0, with 1920 ticks each. A test
// chooses the tool either for clicking (true) or for working on a selection (false), sends it a
// command, then clicks or acts on the selected barline. The result is read from the conductor's
// measures, the undo list and the song's bytes. Those bytes must be taken just before the edit,
// because the undo check compares against them.
class BarlineToolTest : public bartest::BarToolFixture {
protected:
    // A measure without a barline object counts as single, so a plain barline and a missing one
    // look the same to the tests.
    int EndStyle(long measure) {
        KE::CConductorMeasure* cm = Conductor().GetMeasureAt(int(measure));
        return cm && cm->GetBarline() ? cm->GetBarline()->GetStyle() : KE::kBarlineSingle;
    }
};

TEST_F(BarlineToolTest, StartStyleClickedInAMeasureSetsTheEndBarlineBefore) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    // In click mode the command only sets what the next clicks will apply. The setting stays, so
    // the second click below needs no new command.
    tool.OnToolCommand(CBarlineTool::kCmdStart);
    Bytes before = SongBytes();
    ClickAt(4, 480);
    EXPECT_EQ(UndoName(), "Set Barline");
    // The click was in measure 4, but a start repeat belongs at its left edge, which is the end
    // barline of measure 3. Measure 4's own end must stay single.
    EXPECT_EQ(EndStyle(3), KE::kBarlineRepeatStart);
    EXPECT_EQ(EndStyle(4), KE::kBarlineSingle);
    ExpectUndoRedoExact(before);

    // In the first measure there is no barline before: its own end takes it.
    before = SongBytes();
    ClickAt(0, 480);
    EXPECT_EQ(EndStyle(0), KE::kBarlineRepeatStart);
    ExpectUndoRedoExact(before);
}

TEST_F(BarlineToolTest, AClickWhereEverythingMatchesOpensNoStep) {
    // No command is sent, so the tool still holds its initial settings, which already match the
    // plain barline in measure 2.
    Choose<CBarlineTool>(CToolMgr::kBarline, true);
    const int steps = Steps();
    ClickAt(2, 960);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(BarlineToolTest, EndRepeatAndEndingByClick) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    tool.OnToolCommand(CBarlineTool::kCmdEndRepeat);
    const Bytes before = SongBytes();
    ClickAt(3, 0);
    EXPECT_EQ(UndoName(), "Add Ending Repeat");
    EXPECT_TRUE(Conductor().GetMeasureAt(3)->IsRepeatEnd());
    ExpectUndoRedoExact(before);

    // An ending: a cancelled dialog leaves no step, OK stores the numbers.
    tool.OnToolCommand(CBarlineTool::kCmdEndRepeat);
    // The end repeat command switches its setting on and off. Sent a second time just above, it is
    // off again, and the next click is about the ending alone.
    tool.OnToolCommand(CBarlineTool::kCmdEnding);
    const int steps = Steps();
    // No ending dialog is scripted yet, which counts as cancelled, so neither the undo list nor
    // the mask may change.
    ClickAt(5, 0);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Conductor().GetMeasureAt(5)->GetEndingMask(), 0);
    // The script checks that the dialog was opened for the clicked measure, then returns true,
    // which stands for OK.
    m_dialogs.ending = [](CBarToolDialogs::SEnding& e) {
        EXPECT_EQ(e.measure, 5);
        e.numbers = 1;
        return true;
    };
    ClickAt(5, 0);
    EXPECT_EQ(UndoName(), "Add Ending Number");
    EXPECT_EQ(Conductor().GetMeasureAt(5)->GetEndingMask(), 1);
}

TEST_F(BarlineToolTest, SplitInsideAMeasureAddsOneMeasure) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    tool.OnToolCommand(CBarlineTool::kCmdInsertBarline);
    ASSERT_TRUE(tool.splitMode);
    const int count = MeasureCount();
    const Bytes before = SongBytes();
    ClickAt(1, 960);
    EXPECT_EQ(UndoName(), "Split Measure");
    EXPECT_EQ(MeasureCount(), count + 1);
    // A successful split ends the mode, so another split needs the command again.
    EXPECT_FALSE(tool.splitMode);
    // The click at 960 cuts the 1920 ticks of measure 1 in half, so its first part holds 960.
    EXPECT_EQ(Conductor().GetMeter(1).GetMeasureTicks(), 960);
    ExpectUndoRedoExact(before);
}

TEST_F(BarlineToolTest, SplitInsideATripletIsRefused) {
    // Three triplet eighths at the start of the second measure.
    AddNote(1, 0, 76, 160);
    // Three notes of 160 ticks fill one quarter of 480. The click at 160 falls between the first
    // two, inside the triplet.
    AddNote(1, 160, 77, 160);
    AddNote(1, 320, 79, 160);
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    tool.OnToolCommand(CBarlineTool::kCmdInsertBarline);
    const int count = MeasureCount();
    const int steps = Steps();
    ClickAt(1, 160);
    EXPECT_EQ(MeasureCount(), count);
    EXPECT_EQ(Steps(), steps);
    // A refusal is shown as a timed message in the status bar, with no undo step.
    EXPECT_TRUE(m_frame.GetStatusBar()->IsTimedMessageUp());
    EXPECT_TRUE(tool.splitMode) << "the mode stays for another try";
}

TEST_F(BarlineToolTest, ShiftBarlinesMovesEveryLaterBarline) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    tool.OnToolCommand(CBarlineTool::kCmdShiftBarlines);
    // Measure 2 starts at 3840 here. Once measure 1 is cut to 960 it must start at 2880, which is
    // why the old start is kept for comparison.
    const long secondStart = Conductor().GetMeasureStartTick(2);
    const Bytes before = SongBytes();
    ClickAt(1, 960);
    EXPECT_EQ(UndoName(), "Shift Barlines");
    EXPECT_EQ(Conductor().GetMeter(1).GetMeasureTicks(), 960);
    // Every later barline moved back by the half measure, the meter kept.
    EXPECT_EQ(Conductor().GetMeasureStartTick(2), secondStart - 960);
    // Only measure 1 is shortened. The later ones keep their full 1920 ticks and just start
    // earlier.
    EXPECT_EQ(Conductor().GetMeter(2).GetMeasureTicks(), 1920);
    EXPECT_EQ(Conductor().GetMeter(5).GetMeasureTicks(), 1920);
    EXPECT_FALSE(tool.shiftMode);
    ExpectUndoRedoExact(before);
}

TEST_F(BarlineToolTest, EscLeavesSplitAndShiftMode) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    tool.OnToolCommand(CBarlineTool::kCmdShiftBarlines);
    ASSERT_TRUE(tool.shiftMode);
    // The key is handled only while there is a mode to leave. The second Escape returns false
    // because nothing is left to cancel.
    EXPECT_TRUE(tool.OnKeyDown(m_view, Qt::Key_Escape, false, false, false));
    EXPECT_FALSE(tool.shiftMode);
    EXPECT_FALSE(tool.OnKeyDown(m_view, Qt::Key_Escape, false, false, false));
}

TEST_F(BarlineToolTest, DeletingAPlainBarlineJoinsTheMeasures) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, false);
    // A position after the end of measure 2 finds the barline at its right edge, the one between
    // measures 2 and 3. Deleting it therefore joins those two.
    KE::CBarline* barline = KE::FindBarline(Score(), 2, KE::CSlice(KE::kSliceAfterEnd, 90));
    ASSERT_NE(barline, nullptr);
    Score().SelectObject(barline, 1);
    const int count = MeasureCount();
    const Bytes before = SongBytes();
    tool.DeleteSelection();
    Settle();
    EXPECT_EQ(UndoName(), "Join Measure With Next");
    EXPECT_EQ(MeasureCount(), count - 1);
    // Two measures of 1920 ticks become one of 3840, and the count drops from 12 to 11.
    EXPECT_EQ(Conductor().GetMeter(2).GetMeasureTicks(), 3840);
    ExpectUndoRedoExact(before);
}

TEST_F(BarlineToolTest, StyleOnSelectedBarlineDropsItsRepeats) {
    Prepare([&] {
        // The end of measure 3 and the start of measure 4 are two sides of the same barline, so a
        // new style on that barline has to clear both repeats.
        Conductor().SetRepeatEndAt(3, true, true);
        Conductor().SetRepeatStartAt(4, true, true);
    });
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, false);
    KE::CBarline* barline = KE::FindBarline(Score(), 3, KE::CSlice(KE::kSliceAfterEnd, 90));
    ASSERT_NE(barline, nullptr);
    Score().SelectObject(barline, 1);
    // Taken after the repeats are set, so undo must bring both of them back.
    const Bytes before = SongBytes();
    // With a barline selected, the command changes it at once and no click is needed.
    tool.OnToolCommand(CBarlineTool::kCmdDouble);
    EXPECT_EQ(UndoName(), "Set Barline Style");
    EXPECT_EQ(Conductor().GetMeasureAt(3)->GetBarline()->GetStyle(), KE::kBarlineDouble);
    EXPECT_FALSE(Conductor().GetMeasureAt(3)->IsRepeatEnd());
    EXPECT_FALSE(Conductor().GetMeasureAt(4)->IsRepeatStart());
    ExpectUndoRedoExact(before);
}

}  // namespace
}  // namespace CX

namespace CX {
namespace {

// The signs the bar tools add, drawn on a page for a look (written to
// bar-tools-signs.png next to the test program).
TEST_F(BarlineToolTest, SignsOfTheBarToolsOnAPage) {
    CBarlineTool& barline = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    barline.OnToolCommand(CBarlineTool::kCmdEndRepeat);
    ClickAt(1, 0);
    // Switches the end repeat off again, so that measure 3 gets only the double barline.
    barline.OnToolCommand(CBarlineTool::kCmdEndRepeat);
    barline.OnToolCommand(CBarlineTool::kCmdDouble);
    ClickAt(3, 0);

    CClefTool& clef = Choose<CClefTool>(CToolMgr::kClef, true);
    clef.OnToolCommand(9001);
    ClickAt(4, 0);

    // The dialog must be scripted before the click that opens it, since an unset one counts as
    // cancelled and no key signature would be added.
    m_dialogs.keySignature = [](CBarToolDialogs::SKeySignature& key) {
        key.count = 3;
        key.kind = KE::kKeyFlats;
        return true;
    };
    Choose<CKeySigTool>(CToolMgr::kKeySig, true);
    ClickAt(6, 0);

    m_dialogs.meter = [](CBarToolDialogs::SMeter& m) {
        m.meter = KE::CMeterDef(3, 4);
        // Read from the new meter, so it has to follow the line that sets 3/4.
        m.grouping = m.meter.GetDefaultBeatGrouping();
        return true;
    };
    Choose<CMeterTool>(CToolMgr::kMeter, true);
    ClickAt(8, 0);

    CDynamicMarkTool& dynamic = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    dynamic.OnToolCommand(34753);  // ppp
    ClickAt(0, 0);
    dynamic.OnToolCommand(34770);  // sfz
    ClickAt(2, 480);

    Choose<CBracketTool>(CToolMgr::kBracket, true).OnToolCommand(CBracketTool::kCmdBrace);
    ClickAt(0, 480);
    m_tools->MouseModes().OnSelectMode();
    Score().ClearSelection(false);
    Settle();
    m_view->update();
    // Lets the pending repaint run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage image = m_view->grab().toImage();
    // Only the saving is tested. Whether the signs look right is left to whoever opens the
    // picture.
    EXPECT_TRUE(image.save(test::OutputPath(QStringLiteral("bar-tools-signs.png"))));
}

}  // namespace
}  // namespace CX

namespace CX {
namespace {

// In split mode the pointer shows the barline a click would insert.
TEST_F(BarlineToolTest, SplitModeShowsTheBarlineToInsert) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    EXPECT_TRUE(tool.MeasureFeedback(m_view, At(1, 960, 1)).isEmpty()) << "no preview outside split mode";
    tool.OnToolCommand(CBarlineTool::kCmdInsertBarline);
    tool.OnToolCommand(CBarlineTool::kCmdDouble);
    // What the pointer's move shows (the view gets moves only while tracking).
    ASSERT_TRUE(tool.ShowFeedback(m_view, At(1, 960, 1)));
    // Unlike update(), repaint() draws at once, so the preview is painted before its place is read
    // and the picture taken.
    m_view->repaint();
    const QRect shown = tool.FeedbackRect();
    ASSERT_FALSE(shown.isEmpty());
    const QPoint at = At(1, 960, 1);
    // The line may stand up to 8 pixels from the pointer. The height check then makes sure it is a
    // line of some length and not a mere dot.
    EXPECT_LE(std::abs(shown.center().x() - at.x()), 8);
    EXPECT_GT(shown.height(), 20);
    const QImage image = m_view->grab().toImage();
    // The cut-out adds 80 pixels left and right and 30 above and below, so it is 160 wider and 60
    // higher than the preview. Enlarged four times, these margins give the 640 and 240, which
    // keeps the proportions.
    EXPECT_TRUE(image.copy(shown.adjusted(-80, -30, 80, 30))
                    .scaled(shown.width() * 4 + 640, shown.height() * 4 + 240)
                    .save(test::OutputPath(QStringLiteral("bar-tools-split-preview.png"))));
}

}  // namespace
}  // namespace CX
