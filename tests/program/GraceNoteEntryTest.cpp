// Grace notes entered as a user enters them: Shift+G chooses the grace-note
// palette in add mode, the ghost follows the mouse, and a click or the
// Insert key adds a grace note in front of the note after it, as one
// "Add Grace Note" step; the slur command then slurs it to that note.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ProgramFixture.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/CommandId.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteTool.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

class GraceNoteEntryTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(StartOn(SmallSong(4)));
        program->App().GetMainWindow()->resize(1600, 1000);
        SettleLayout();
        melody = Head(1, 480).track;
        ASSERT_NE(melody, nullptr);
    }

    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    KE::CScore* Score() const { return View()->GetScore(); }
    CToolMgr& Tools() const { return *program->Tools(); }
    CTool* GraceTool() const { return Tools().Tool(CToolMgr::kGraceNote); }
    CNoteTool* NoteTool() const { return dynamic_cast<CNoteTool*>(Tools().NoteTool()); }

    std::string UndoName() const {
        char name[256] = {};
        return View()->GetSong()->GetUndoManager()->GetUndoName(name, sizeof name) < 0 ? std::string() : name;
    }
    int UndoCount() const { return int(View()->GetSong()->GetUndoManager()->GetCount()); }

    // The melody's note head the engine laid out at a place.
    CToolGeometryFile::SNoteHead Head(long measure, long ticks) const {
        for (const auto& h : CToolGeometryFile::NoteHeads(*View()))
            if (h.trackIndex == 0 && h.measure == measure && h.ticks == ticks) return h;
        ADD_FAILURE() << "no note head at " << measure << ":" << ticks;
        return {};
    }
    // The melody's chord at a place, in any voice.
    KE::CChord* ChordAt(long measure, long ticks) const {
        Score()->WaitForLayout();
        for (int voice = 0; voice < 3; ++voice)
            if (KE::CChord* chord = KE::FindChordAt(*Score(), melody, measure, KE::CSlice::FromTicks(ticks), voice))
                return chord;
        return nullptr;
    }
    // The melody's chords in a measure: their ticks and written lengths.
    std::vector<std::pair<long, long>> Chords(long measure) const {
        std::vector<std::pair<long, long>> chords;
        for (long t = 0; t < 1920; t += 15)
            if (KE::CChord* chord = ChordAt(measure, t)) chords.emplace_back(t, long(chord->GetWrittenLength()));
        return chords;
    }
    // The grace chords of a measure of the melody, by their ticks.
    std::vector<long> GraceTicks(long measure) const {
        std::vector<long> ticks;
        for (long t = 0; t < 1920; t += 15)
            if (KE::CChord* chord = ChordAt(measure, t); chord && chord->IsSmall()) ticks.push_back(t);
        return ticks;
    }

    // Keys go where the program has put the keyboard focus, as a user's do.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        Settle();
    }
    void Hover(QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, View()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
        Settle();
    }
    // Enter (add mode), then Shift+G: the grace-note palette with its tool current.
    void ChooseGracePalette() {
        View()->setFocus();
        Settle();
        Key(Qt::Key_Return);
        Key(Qt::Key_G, Qt::ShiftModifier);
        ASSERT_EQ(program->Frame()->PaletteManager()->CurrentTool(), CNoteTool::kGraceToolbar);
        ASSERT_TRUE(Tools().MouseModes().IsAddMode());
        ASSERT_EQ(Tools().GetActiveTool(), GraceTool());
    }
    // A little left of the note at beat two of measure two.
    QPoint BeforeSecondBeat() const { return Head(1, 480).center - QPoint(12, 0); }

    void ExpectGraceBeforeSecondBeat() {
        EXPECT_EQ(UndoName(), "Add Grace Note");
        EXPECT_EQ(GraceTicks(1), std::vector<long>{420}) << "one grace note, in front of the note at 480";
        KE::CChord* main = ChordAt(1, 480);
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(main->IsSmall()) << "the note clicked at keeps its place";
    }

    KE::CTrack* melody = nullptr;
};

TEST_F(GraceNoteEntryTest, ClickAddsAGraceNoteAfterItsGhostShowedAndUndoRemovesIt) {
    ChooseGracePalette();
    const int steps = UndoCount();
    const auto before = Chords(1);
    const QPoint point = BeforeSecondBeat();
    Hover(point);
    // The ghost is the note tool's cue-size grace note, painted as the current tool's feedback.
    EXPECT_FALSE(GraceTool()->FeedbackRect().isEmpty());
    EXPECT_TRUE(NoteTool()->Ghost().grace);
    EXPECT_TRUE(GraceTool()->FeedbackRect().intersects(QRect(point - QPoint(20, 20), QSize(40, 40))));

    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, point);
    SettleLayout();
    ASSERT_EQ(UndoCount(), steps + 1);
    ExpectGraceBeforeSecondBeat();

    program->Frame()->OnCmdMsg(CommandId::ToolbarUndo);
    SettleLayout();
    EXPECT_TRUE(GraceTicks(1).empty());
    EXPECT_EQ(Chords(1), before);
}

TEST_F(GraceNoteEntryTest, InsertAddsAGraceNoteAtTheInsertionPoint) {
    ChooseGracePalette();
    const int steps = UndoCount();
    // The ghost under the mouse is the insertion point the key adds at.
    Hover(BeforeSecondBeat());
    Key(Qt::Key_Insert);
    SettleLayout();
    ASSERT_EQ(UndoCount(), steps + 1);
    ExpectGraceBeforeSecondBeat();
}

TEST_F(GraceNoteEntryTest, WithTheSlurSettingAGraceNoteAndItsSlurAreOneStep) {
    ChooseGracePalette();
    // In add mode the slur command turns the setting on for new grace notes.
    program->Frame()->OnCmdMsg(CommandId::GraceSlurToggle);
    Settle();
    const auto before = Chords(1);
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Insert" : "click");
        const std::string lastStep = UndoName();
        if (byKey) {
            Hover(BeforeSecondBeat());
            Key(Qt::Key_Insert);
        } else {
            QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, BeforeSecondBeat());
        }
        SettleLayout();
        EXPECT_EQ(UndoName(), "Add Grace Note and Slur");
        ASSERT_EQ(GraceTicks(1), std::vector<long>{420});
        KE::CSlur* slur = KE::FindSlurAt(*Score(), melody, 1, KE::CSlice::FromTicks(420), 0);
        ASSERT_NE(slur, nullptr);
        KE::CChord* from = nullptr;
        KE::CChord* to = nullptr;
        slur->GetEndChords(from, to);
        EXPECT_EQ(from, ChordAt(1, 420));
        EXPECT_EQ(to, ChordAt(1, 480));

        // One undo takes the grace note and its slur away together.
        program->Frame()->OnCmdMsg(CommandId::ToolbarUndo);
        SettleLayout();
        EXPECT_EQ(UndoName(), lastStep);
        EXPECT_TRUE(GraceTicks(1).empty());
        EXPECT_EQ(KE::FindSlurAt(*Score(), melody, 1, KE::CSlice::FromTicks(420), 0), nullptr);
        EXPECT_EQ(Chords(1), before);
    }
}

TEST_F(GraceNoteEntryTest, TheSlurCommandSlursASelectedGraceNoteToTheNextNote) {
    ChooseGracePalette();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, BeforeSecondBeat());
    SettleLayout();
    ASSERT_EQ(GraceTicks(1), std::vector<long>{420});

    // The grace tool's menu offers the slur and the ornament commands.
    auto* bar = dynamic_cast<CCantrixMenuBar*>(program->Frame()->GetMenuBarMenu());
    ASSERT_NE(bar, nullptr);
    for (int id : {CommandId::GraceSlurToggle, CommandId::OrnamentToNormalNotes, CommandId::OrnamentDeletePerformance})
        EXPECT_NE(bar->FindAction(id), nullptr) << id;

    // Select mode (a right click), then the grace note is clicked and slurred.
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    Settle();
    ASSERT_TRUE(Tools().MouseModes().IsSelectMode());
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, Head(1, 420).center);
    Settle();
    ASSERT_GT(Score()->GetSelectionCount(), 0);
    ASSERT_EQ(Tools().GetActiveTool(), GraceTool());
    const int steps = UndoCount();
    program->Frame()->OnCmdMsg(CommandId::GraceSlurToggle);
    SettleLayout();
    ASSERT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Slur to Grace Note");
    KE::CSlur* slur = KE::FindSlurAt(*Score(), melody, 1, KE::CSlice::FromTicks(420), 0);
    ASSERT_NE(slur, nullptr);
    KE::CChord* from = nullptr;
    KE::CChord* to = nullptr;
    slur->GetEndChords(from, to);
    EXPECT_EQ(from, ChordAt(1, 420));
    EXPECT_EQ(to, ChordAt(1, 480));
}

}  // namespace
}  // namespace CX
