// The clef tool on a real score view: a clef added at a measure's start runs
// on over the measures that showed the same clef; a clef already in force
// offers the dialog; the clef commands change the selected clefs.
#include <gtest/gtest.h>

#include "app/tools/ClefTool.h"
#include "app/tools/ToolMenu.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

// Checks which measures a clef reaches when it is added by a click, by a command on selected clefs
// or through a dialog. ClefOf gives the clef a measure starts with, so a change inside a measure
// has to be read with GetClefAt instead. Several tests first lay out runs of treble and bass
// measures, then act and compare the clefs on both sides of each border. Dialogs are replaced by
// functions in m_dialogs that must be set before the action that opens them; they receive the
// preset values by reference and return true to accept.
class ClefToolTest : public bartest::BarToolFixture {
protected:
    int ClefOf(long measure) { return TrackMeasure(measure)->GetClef(); }
};

TEST_F(ClefToolTest, BassAtAMeasureStartChangesTheRunOfTrebleMeasures) {
    Prepare([&] { KE::ChangeClefOfMeasures(Score(), Track(), 9, 11, KE::kClefBass); });
    ASSERT_EQ(ClefOf(9), KE::kClefBass);
    CClefTool& tool = Choose<CClefTool>(CToolMgr::kClef, true);
    tool.OnToolCommand(9001);
    const Bytes before = SongBytes();
    ClickAt(4, 0);
    EXPECT_EQ(UndoName(), "Set Clef");
    EXPECT_EQ(ClefOf(3), KE::kClefTreble);
    // Before the click the treble run is measures 0 to 8. The bass clef set at 4 fills 4 to 8 and
    // meets the bass already in 9 to 11, so the whole stretch reads as bass.
    for (long m = 4; m <= 11; ++m) EXPECT_EQ(ClefOf(m), KE::kClefBass) << m;
    auto* selected = dynamic_cast<KE::CClef*>(Score().GetSelection() ? tool.FirstSelectedOf<KE::CClef>() : nullptr);
    ASSERT_NE(selected, nullptr) << "the new clef is selected";
    EXPECT_EQ(selected->GetClefCode(), KE::kClefBass);
    ExpectUndoRedoExact(before);
}

TEST_F(ClefToolTest, TheClefInForceOffersTheDialog) {
    Choose<CClefTool>(CToolMgr::kClef, true);
    long preset = 0;
    m_dialogs.clef = [&](long& clef) {
        preset = clef;
        return true;  // treble again
    };
    // Accepting the dialog with the clef left unchanged must take no undo step, so the count is
    // compared after the click.
    const int steps = Steps();
    ClickAt(2, 480);
    EXPECT_EQ(preset, KE::kClefTreble);
    EXPECT_EQ(Steps(), steps);

    // Another choice in the dialog is added as a change inside the measure.
    m_dialogs.clef = [](long& clef) {
        clef = KE::kClefAlto;
        return true;
    };
    ClickAt(2, 480);
    EXPECT_EQ(UndoName(), "Set Clef");
    EXPECT_EQ(TrackMeasure(2)->GetClefAt(KE::CSlice::FromTicks(480), true), KE::kClefAlto);
    // The alto clef starts at tick 480, so the measure itself still opens in treble.
    EXPECT_EQ(ClefOf(2), KE::kClefTreble);
}

TEST_F(ClefToolTest, CommandsChangeSelectedClefsAndShowTheirState) {
    Prepare([&] { KE::ChangeClefOfMeasures(Score(), Track(), 6, 11, KE::kClefBass); });
    CClefTool& tool = Choose<CClefTool>(CToolMgr::kClef, false);
    // The clef at a measure's start sits at a slice before the first tick, so it is looked up
    // there and not at tick 0.
    KE::CClef* treble = KE::FindClef(Score(), Track(), 0, KE::CSlice(KE::kSliceBeforeStart, 20));
    KE::CClef* bass = KE::FindClef(Score(), Track(), 6, KE::CSlice(KE::kSliceBeforeStart, 20));
    ASSERT_NE(treble, nullptr);
    ASSERT_NE(bass, nullptr);
    Score().SelectObject(treble, 1);
    Score().SelectObject(bass, 1);
    bool enabled = false;
    int checked = -1;
    tool.UpdateCmdUI(9000, enabled, checked);
    // With a treble and a bass clef selected, command 9000 shows the mixed mark, while 9001, the
    // bass command, shows unchecked.
    EXPECT_EQ(checked, CToolMenu::kIndeterminate);
    tool.UpdateCmdUI(9001, enabled, checked);
    EXPECT_EQ(checked, CToolMenu::kUnchecked);

    // The percussion clef only goes on a one-line drum staff.
    const int steps = Steps();
    tool.OnToolCommand(CClefTool::kCmdPercussion);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(ClefOf(0), KE::kClefTreble);

    const Bytes before = SongBytes();
    tool.OnToolCommand(9002);
    EXPECT_EQ(UndoName(), "Set Clef");
    // Both selected clefs change in one step, although they stand at measures 0 and 6.
    EXPECT_EQ(ClefOf(0), KE::kClefAlto);
    EXPECT_EQ(ClefOf(6), KE::kClefAlto);
    ExpectUndoRedoExact(before);
}

TEST_F(ClefToolTest, ClefInARangeOfMeasures) {
    CClefTool& tool = Choose<CClefTool>(CToolMgr::kClef, false);
    m_dialogs.clefInRange = [&](KE::CTrack*& track, long& from, long& to, long& clef) {
        EXPECT_EQ(track, Track());
        EXPECT_EQ(from, 0);
        from = 2;
        to = 4;
        clef = KE::kClefTenor;
        return true;
    };
    const Bytes before = SongBytes();
    ASSERT_TRUE(tool.SetClefInRange());
    EXPECT_EQ(UndoName(), "Set Clef in Range");
    EXPECT_EQ(ClefOf(1), KE::kClefTreble);
    for (long m = 2; m <= 4; ++m) EXPECT_EQ(ClefOf(m), KE::kClefTenor) << m;
    // The range includes its last measure, 4, and the old clef comes back in the measure after it.
    EXPECT_EQ(ClefOf(5), KE::kClefTreble);
    ExpectUndoRedoExact(before);
}

TEST_F(ClefToolTest, DialogCommandAsksForASelectionFirst) {
    CClefTool& tool = Choose<CClefTool>(CToolMgr::kClef, true);
    tool.EditSelection();
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts().back().text,
              "Click location in score where you wish to add currently selected type of clef.");
    m_tools->MouseModes().OnSelectMode();
    tool.EditSelection();
    // Nothing is selected in either call; the mode alone decides the text, and back() reads the
    // newer of the prompts.
    EXPECT_EQ(m_prompt.Prompts().back().text, "Select clef in score to change it.");
}

}  // namespace
}  // namespace CX
