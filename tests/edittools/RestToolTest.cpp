// The rest tool on a real score view: clicks in add mode enter rests of the
// entry value where the engine's layout puts the staff, typed and menu
// commands change the selected rests, and every edit is one undo step that
// undo takes back byte for byte.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "app/shell/CustomStatusBar.h"
#include "app/tools/NoteToolEntry.h"
#include "app/tools/RestTool.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// A measure of eighths, one of quarters, and a quarter note followed by rests.
class RestToolTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        std::vector<signtest::SNote> notes;
        for (int i = 0; i < 8; ++i) notes.push_back({60 + i, 240L * i, 240});
        for (int i = 0; i < 4; ++i) notes.push_back({67, 1920 + 480L * i, 480});
        notes.push_back({60, 3840, 480});
        return signtest::WriteNotes(QStringLiteral("rest-tool"), notes);
    }
    void SetUp() override {
        SignToolFixture::SetUp();
        CNoteToolEntry::CurrentVoice() = 0;
    }
    CRestTool& Tool() { return ToolOf<CRestTool>(CToolMgr::kRest); }
    // The point of a staff place in the first measure's rest area.
    QPoint RestPoint(long measure, long ticks) { return At(measure, ticks, 4); }
    // A view in a frame never shown gets the window's size when it is first
    // drawn, and lays out again then: a test reads the layout after that.
    void LayOutAtItsSize() {
        m_view->grab();
        Settle();
    }
};

TEST_F(RestToolTest, EntryDurationFollowsValueDotAndTuplet) {
    struct Case {
        int value, dot, tuplet;
        long ticks;
    } cases[] = {{240, 0, 3, 160}, {120, 0, 5, 96}, {480, 1, 0, 720}, {240, 0, 0, 240}, {480, 1, 3, 480}};
    for (const Case& c : cases) {
        Tool().entryValue = c.value, Tool().entryDot = c.dot, Tool().entryTuplet = c.tuplet;
        EXPECT_EQ(Tool().EntryDuration(), c.ticks) << c.value << " " << c.dot << " " << c.tuplet;
    }
}

TEST_F(RestToolTest, QuarterAtTheLastEighthIsRefusedSilentlyAndAnEighthIsAdded) {
    Use(CToolMgr::kRest, true);
    Type("4");
    EXPECT_EQ(Tool().entryValue, 480);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(RestPoint(0, 1680));
    EXPECT_EQ(Steps(), steps) << "no step for a rest crossing the barline";
    EXPECT_EQ(SongBytes(), before);
    EXPECT_TRUE(m_prompt->Prompts().empty());

    Type("8");
    Click(RestPoint(0, 1680));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Rest");
    KE::CRest* rest = RestAt(0, 1680);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetWrittenLength(), 240);
    ExpectUndoRedoExact(before);
}

TEST_F(RestToolTest, TripletAndDottedEntryEnterTheirLengths) {
    Use(CToolMgr::kRest, true);
    Type("8");
    Type("33");
    EXPECT_EQ(Tool().entryTuplet, 3);
    // Among eighth notes the triplet's zone would overlap them: refused with the engine's message.
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(RestPoint(0, 960));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_TRUE(m_frame.GetStatusBar()->BarText().startsWith("This tuplet would overlap"))
        << m_frame.GetStatusBar()->BarText().toStdString();

    Click(RestPoint(2, 480));
    ASSERT_EQ(Steps(), steps + 1);
    KE::CRest* rest = RestAt(2, 480);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetWrittenLength(), 160);
    EXPECT_NE(rest->GetTuplet(), nullptr);
    ExpectUndoRedoExact(before);

    Type("00");
    Type("4");
    Type("1d");
    EXPECT_EQ(Tool().entryDot, 1);
    Type("0d");
    EXPECT_EQ(Tool().entryDot, 0) << "both dot commands toggle the entry dot";
    Type("0d");
    Click(RestPoint(1, 0));
    // The engraving writes the dotted quarter rest as quarter and eighth.
    long rested = 0;
    for (long t = 0; t < 720; t += 240)
        if (KE::CRest* r = RestAt(1, t)) rested += r->GetWrittenLength();
    EXPECT_EQ(rested, 720);
    ASSERT_NE(ChordAt(1, 720), nullptr);
    EXPECT_FALSE(ChordAt(1, 720)->IsRest());
}

TEST_F(RestToolTest, EighthMadeTripletLeavesThreeRestsAndBack) {
    Use(CToolMgr::kRest, true);
    Type("8");
    Click(RestPoint(0, 1680));
    ASSERT_NE(RestAt(0, 1680), nullptr);
    Use(CToolMgr::kRest, false);
    SelectObjects({RestAt(0, 1680)});
    ASSERT_EQ(m_tools->GetActiveTool(), &Tool());
    const Bytes before = SongBytes();
    Type("33");
    EXPECT_EQ(UndoName(), "Change Rest");
    // The first of the triplet is 80 ticks; triplet rests fill the rest of the eighth.
    ASSERT_NE(RestAt(0, 1680), nullptr);
    EXPECT_EQ(RestAt(0, 1680)->GetWrittenLength(), 80);
    long filled = 0;
    for (long t = 1680; t < 1920; t += 20)
        if (KE::CChord* c = ChordAt(0, t)) {
            ASSERT_TRUE(c->IsRest()) << t;
            EXPECT_NE(c->GetTuplet(), nullptr) << t;
            filled += c->GetWrittenLength();
        }
    EXPECT_EQ(filled, 240);
    ExpectUndoRedoExact(before);

    // A 160-tick triplet rest made plain is an eighth again.
    SelectObjects({RestAt(0, 1680)});
    Command(CRestTool::kNoTuplet);
    ASSERT_NE(RestAt(0, 1680), nullptr);
    EXPECT_EQ(RestAt(0, 1680)->GetWrittenLength(), 240);
}

TEST_F(RestToolTest, HidingAMixShowsThemAll) {
    KE::CRest* first = RestAt(2, 480);
    ASSERT_NE(first, nullptr) << "the transcribed rest after the last note";
    Use(CToolMgr::kRest, false);
    SelectObjects({first});
    const Bytes before = SongBytes();
    Type("h");
    EXPECT_EQ(UndoName(), "Hide Rest");
    ASSERT_NE(RestAt(2, 480), nullptr);
    EXPECT_GT(RestAt(2, 480)->GetHiddenValue(), 0);
    ExpectUndoRedoExact(before);
    Type("h");
    EXPECT_EQ(UndoName(), "Unhide Rest");
    EXPECT_EQ(RestAt(2, 480)->GetHiddenValue(), 0);

    // The engine moves notes between voices, not rests: no empty step.
    SelectObjects({RestAt(2, 480)});
    const int steps = Steps();
    Type("uv");
    EXPECT_EQ(Steps(), steps);
}

TEST_F(RestToolTest, ARestWithANoteHeadIsNotTheRestToolsSelection) {
    SelectObjects({RestAt(2, 480), Head(1, 0, 67)});
    EXPECT_EQ(Tool().AcceptsSelection(0), nullptr);
    SelectObjects({RestAt(2, 480)});
    EXPECT_NE(Tool().AcceptsSelection(0), nullptr);
}

TEST_F(RestToolTest, AddModeShowsTheRestAClickWouldAdd) {
    Use(CToolMgr::kRest, true);
    Type("4");
    LayOutAtItsSize();
    // A move without a button, as the mouse hovers over the view.
    const QPoint at = RestPoint(2, 960);
    QMouseEvent move(QEvent::MouseMove, at, m_view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &move);
    const QRect ghost = Tool().FeedbackRect();
    ASSERT_FALSE(ghost.isEmpty());
    m_view->repaint();
    const QImage image = m_view->grab().toImage();
    const QImage part = image.copy(ghost.adjusted(-80, -40, 80, 40));
    part.scaled(part.size() * 4, Qt::KeepAspectRatio)
        .save(QCoreApplication::applicationDirPath() + "/rest-tool-ghost.png");
    int red = 0;
    for (int y = ghost.top(); y <= ghost.bottom(); ++y)
        for (int x = ghost.left(); x <= ghost.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100;
        }
    EXPECT_GT(red, 5) << "the ghost rest is drawn in colour";
}

}  // namespace
}  // namespace CX
