// The hairpin, octave and pedal tools on a real score view: a click adds a
// mark whose end follows the mouse until the release, kinds switch in one
// step, ends move by measures, and undo takes each step back byte for byte.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/HairpinTool.h"
#include "app/tools/OctaveLineTool.h"
#include "app/tools/PedalTool.h"
#include "app/view/RangeSelection.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/EngraveCrescendoLink.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/symbols/Pedal.h"
#include "scrivel/symbols/SpanningEdits.h"
#include "tests/edittools/SpanToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// Tests pass true to Use before dragging out new marks, and false before working on selected marks
// or sending a menu command.
class HairpinToolTest : public spantest::SpanToolFixture {
protected:
    // Below the staff, where hairpins go.
    QPoint Under(long measure, long ticks) { return At(measure, ticks, 12); }
};

TEST_F(HairpinToolTest, AClickAddsAHairpinWhoseEndFollowsTheMouseUntilRelease) {
    Use(CToolMgr::kCrescendo, true);
    // Taken before the mark exists, so the comparison after the second undo proves that both the
    // add and the drag are gone.
    const Bytes before = SongBytes();
    const int steps = Steps();
    // The press lands at the start of measure 0 and the last move at the start of measure 1, which
    // is why the end is later expected in measure 1 while the start stays in measure 0.
    Drag(Under(0, 0), {Under(0, 480), Under(0, 960), Under(1, 0)});
    EXPECT_TRUE(m_dragging);
    EXPECT_FALSE(m_view->IsHandleDragging());
    // The add and the drag are two steps.
    EXPECT_EQ(Steps(), steps + 2);
    const std::vector<KE::CCrescendo*> hairpins = Marks<KE::CCrescendo>();
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_FALSE(hairpins[0]->Hairpin().IsDiminuendo());
    EXPECT_EQ(hairpins[0]->GetStartLocation().m_measure, 0);
    EXPECT_EQ(hairpins[0]->GetEndLocation().m_measure, 1);
    m_view->grab().toImage().save(test::OutputPath("hairpin-tool-drag.png"));
    // The first undo takes back only the drag, so the hairpin remains with its end in measure 0
    // and the add becomes the next step to undo. Marks are looked up again after each undo instead
    // of relying on the earlier pointers.
    UndoOnce();
    ASSERT_EQ(Marks<KE::CCrescendo>().size(), 1u);
    EXPECT_EQ(Marks<KE::CCrescendo>()[0]->GetEndLocation().m_measure, 0);
    EXPECT_EQ(UndoName(), "Add Hairpin");
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_TRUE(Marks<KE::CCrescendo>().empty());
}

TEST_F(HairpinToolTest, TypedGreaterThanAddsADecrescendoDraggedByItsStart) {
    Use(CToolMgr::kCrescendo, true);
    // The kind is typed while no hairpin exists, so it sets what the next drag will add rather
    // than changing a mark.
    Type(">");
    EXPECT_EQ(ToolOf<CCrescendoTool>(CToolMgr::kCrescendo).kind, CCrescendoTool::kDecrescendo);
    // The mouse moves left within measure 1, from tick 960 to 480 to 0. A start that had stopped
    // following after the first move would sit at about 480, so the check below asks for one
    // strictly before it.
    Drag(Under(1, 960), {Under(1, 480), Under(1, 0)});
    const std::vector<KE::CCrescendo*> hairpins = Marks<KE::CCrescendo>();
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_TRUE(hairpins[0]->Hairpin().IsDiminuendo());
    // The open start went left with the mouse; the point stayed at the click.
    EXPECT_LT(hairpins[0]->GetStartLocation(), KE::CLocation(1, KE::CSlice::FromTicks(480)));
    EXPECT_EQ(hairpins[0]->GetEndLocation().m_measure, 1);
}

TEST_F(HairpinToolTest, KindButtonsShowAMixedSelectionAndSwitchItInOneStep) {
    Use(CToolMgr::kCrescendo, true);
    Drag(Under(0, 0), {Under(0, 960)});
    Drag(Under(1, 0), {Under(1, 960)});
    Drag(Under(2, 0), {Under(2, 960)});
    std::vector<KE::CCrescendo*> hairpins = Marks<KE::CCrescendo>();
    ASSERT_EQ(hairpins.size(), 3u);
    // The third becomes a decrescendo.
    Use(CToolMgr::kCrescendo, false);
    SelectMarks({hairpins[2]});
    CCrescendoTool& tool = ToolOf<CCrescendoTool>(CToolMgr::kCrescendo);
    // With a mark selected, SetKind changes that mark, not just the kind of the next one. The undo
    // name confirms that a step was made.
    tool.SetKind(CCrescendoTool::kDecrescendo);
    Settle();
    EXPECT_EQ(UndoName(), "Change Cresc or Decresc");
    // The list is fetched again after the edit, then all three are selected: two crescendos and
    // one decrescendo.
    hairpins = Marks<KE::CCrescendo>();
    SelectMarks({hairpins[0], hairpins[1], hairpins[2]});
    // For this mixed selection the crescendo button reports 2, neither off nor plainly on, and the
    // decrescendo button reports 0, so the mixture shows on one button only.
    EXPECT_EQ(tool.UpdateKind(CCrescendoTool::kCrescendo), 2);
    EXPECT_EQ(tool.UpdateKind(CCrescendoTool::kDecrescendo), 0);
    // Taken after the third hairpin was switched, so the undo check at the end covers just the
    // typed change to the whole selection.
    const Bytes before = SongBytes();
    const int steps = Steps();
    Type(">");
    EXPECT_EQ(Steps(), steps + 1);
    for (KE::CCrescendo* h : Marks<KE::CCrescendo>()) EXPECT_TRUE(h->Hairpin().IsDiminuendo());
    ExpectUndoRedoExact(before);
}

TEST_F(HairpinToolTest, MeasureMovesActOnTheFirstSelectedAndRefuseAtTheSongStart) {
    Use(CToolMgr::kCrescendo, true);
    Drag(Under(0, 0), {Under(0, 960)});
    Drag(Under(1, 0), {Under(1, 960)});
    std::vector<KE::CCrescendo*> hairpins = Marks<KE::CCrescendo>();
    ASSERT_EQ(hairpins.size(), 2u);
    Use(CToolMgr::kCrescendo, false);
    // With no key held an arrow is not the tool's.
    SelectMarks({hairpins[1], hairpins[0]});
    EXPECT_FALSE(m_tools->GetActiveTool()->OnKeyDown(m_view, Qt::Key_Left, false, false, false));

    // "s + Left" on the first measure's hairpin changes nothing.
    SelectMarks({hairpins[0]});
    // Both the step count and the bytes are compared, because a refused move that still recorded
    // an empty undo step would leave the bytes equal.
    const Bytes before = SongBytes();
    const int steps = Steps();
    ASSERT_EQ(hairpins[0]->GetStartLocation().m_measure, 0);
    HeldKeyAndArrow(Qt::Key_S, Qt::Key_Left);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);

    // The end menu item moves only the first of two selected.
    hairpins = Marks<KE::CCrescendo>();
    // Selected in the reverse of score order, so that "first" is shown to mean first selected and
    // not leftmost.
    SelectMarks({hairpins[1], hairpins[0]});
    m_frame.OnCmdMsg(CCrescendoTool::kEndNext);
    Settle();
    EXPECT_EQ(UndoName(), "Move Cresc End to Next Measure");
    hairpins = Marks<KE::CCrescendo>();
    ASSERT_EQ(hairpins.size(), 2u);
    // Marks lists the hairpins in score order, so index 1 is the one selected first. Its end
    // started in measure 1 and must now be in measure 2 or later, while the other still ends in
    // measure 0.
    EXPECT_EQ(hairpins[0]->GetEndLocation().m_measure, 0);
    EXPECT_GE(hairpins[1]->GetEndLocation().m_measure, 2);
    // The bytes saved ahead of the refused move still serve here, since that move was shown to
    // change nothing.
    ExpectUndoRedoExact(before);
}

TEST_F(HairpinToolTest, FifteenMaTypedOnSelectedOctaveLinesIsOneStep) {
    Use(CToolMgr::kOctave, true);
    Drag(At(0, 0, -6), {At(0, 960, -6)});
    Drag(At(2, 0, -6), {At(2, 960, -6)});
    std::vector<KE::COctave*> lines = Marks<KE::COctave>();
    ASSERT_EQ(lines.size(), 2u);
    // The newest step is the drag of the second line's end, recorded apart from the step that
    // added the line.
    EXPECT_EQ(UndoName(), "Move Object");
    Use(CToolMgr::kOctave, false);
    SelectMarks({lines[0], lines[1]});
    const Bytes before = SongBytes();
    const int steps = Steps();
    // Four characters are typed on two selected lines, yet only one step may result: neither the
    // single keys nor the separate lines get their own.
    Type("15ma");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Change 8va Type");
    for (KE::COctave* line : Marks<KE::COctave>()) EXPECT_EQ(line->GetOctaveKind(), 2);
    m_view->grab().toImage().save(test::OutputPath("octave-tool-15ma.png"));
    ExpectUndoRedoExact(before);
}

TEST_F(HairpinToolTest, ASecondPedalAtTheSamePlaceLeavesNoStep) {
    Use(CToolMgr::kPedal, true);
    Drag(At(1, 0, 14), {At(1, 480, 14), At(1, 1440, 14)});
    ASSERT_EQ(Marks<KE::CPedal>().size(), 1u);
    m_view->grab().toImage().save(test::OutputPath("pedal-tool-mark.png"));
    const Bytes before = SongBytes();
    const int steps = Steps();
    // This click repeats the place where the first pedal was started. The refused add must not
    // leave even an empty step, hence the step count next to the byte comparison.
    Click(At(1, 0, 14));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Marks<KE::CPedal>().size(), 1u);
}

TEST_F(HairpinToolTest, PedalConversionWantsTheGraphAndARange) {
    // Neither the graph nor a range is set up here, so the command has to stop with a prompt and
    // leave the undo list alone.
    Use(CToolMgr::kPedal, false);
    const int steps = Steps();
    m_frame.OnCmdMsg(CPedalTool::kConvertToMarks);
    Settle();
    // An assertion rather than an expectation, because the next check indexes the first prompt.
    ASSERT_EQ(m_prompt->Prompts().size(), 1u);
    EXPECT_TRUE(
        m_prompt->Prompts()[0].text.startsWith("In order to use this command, turn on viewing of the pedal marks "
                                               "graph; and select a range (see Range menu) of the song  for"));
    EXPECT_EQ(Steps(), steps);
}

}  // namespace
}  // namespace CX

namespace CX {
namespace {

// Quarter notes C D E F over four measures, with the sustain pedal pressed
// 121 ticks in measure 1 and 120 ticks in measure 2.
QString WritePedalledSong() {
    const QString path = QCoreApplication::applicationDirPath() + "/pedal-tool-performance.mid";
    QByteArray track;
    // The length is given explicitly because the data begins with a zero byte, where a plain C
    // string would end.
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    struct SEvent {
        long tick;
        QByteArray bytes;
    };
    std::vector<SEvent> events;
    const int pitches[] = {60, 62, 64, 65};
    for (int i = 0; i < 16; ++i) {
        const char pitch = char(pitches[i % 4]);
        events.push_back({i * 480L, QByteArray("\x90", 1).append(pitch).append('\x50')});
        // Each note ends one tick before the next begins: the first lasts from 0 to 479 and the
        // second starts at 480. Sixteen of them at 480 ticks fill four measures of 1920.
        events.push_back({i * 480L + 479, QByteArray("\x80", 1).append(pitch).append('\x40')});
    }
    events.push_back({1920, QByteArray("\xB0\x40\x7F", 3)});
    events.push_back({1920 + 121, QByteArray("\xB0\x40\x00", 3)});
    events.push_back({3840, QByteArray("\xB0\x40\x7F", 3)});
    events.push_back({3840 + 120, QByteArray("\xB0\x40\x00", 3)});
    // The pedal events were appended after all the notes, so without sorting the difference from
    // the previous tick would turn negative and wrap to a huge unsigned value. The stable sort
    // keeps insertion order at equal ticks: at 1920 the note is written before the pedal press.
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) { return a.tick < b.tick; });
    long now = 0;
    for (const SEvent& e : events) {
        // Times are stored as distances from the previous event, so the ticks 0, 479 and 480 are
        // written as 0, 479 and 1.
        test::AppendVarLen(track, quint32(e.tick - now));
        track.append(e.bytes);
        now = e.tick;
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

class PedalPerformanceTest : public spantest::SpanToolFixture {
protected:
    // Replaces the fixture's song with one that contains recorded pedal presses.
    QString SongPath() override { return WritePedalledSong(); }
};

TEST_F(PedalPerformanceTest, OnlyAPressHeldLongerThan120TicksBecomesAMark) {
    Use(CToolMgr::kPedal, false);
    m_frame.OnCmdMsg(CPedalTool::kShowGraph);
    ASSERT_TRUE(ToolOf<CPedalTool>(CToolMgr::kPedal).IsPedalGraphShown());
    // A range over the whole staff, dragged with Ctrl.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::ControlModifier, At(0, 0, 4));
    // The range runs from the start of measure 0 to tick 1440 of measure 3, so it holds both
    // presses, at ticks 1920 to 2041 and 3840 to 3960. Length alone then decides which one becomes
    // a mark.
    QTest::mouseMove(m_view, At(3, 1440, 4));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::ControlModifier, At(3, 1440, 4));
    ASSERT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kComplete);
    const Bytes before = SongBytes();
    const int steps = Steps();
    m_frame.OnCmdMsg(CPedalTool::kConvertToMarks);
    Settle();
    EXPECT_TRUE(m_prompt->Prompts().empty());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Convert Pedal Performance to Marks");
    const std::vector<KE::CPedal*> pedals = Marks<KE::CPedal>();
    ASSERT_EQ(pedals.size(), 1u);
    // Tick 1920 is the start of measure 1, which identifies the surviving mark as the press of 121
    // ticks. The one of exactly 120 is left out.
    EXPECT_EQ(pedals[0]->GetStartLocation(), KE::CLocation(1, KE::CSlice::FromTicks(0)));
    ExpectUndoRedoExact(before);
}

}  // namespace
}  // namespace CX
