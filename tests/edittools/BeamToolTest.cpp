// The beam tool on a real score view: beam commands on a clicked chord or on
// the selected chords change how the engraving joins chords, each one undo
// step; Del breaks beams into flags instead of deleting notes.
#include <gtest/gtest.h>

#include "app/tools/BeamTool.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// Eight eighths | two eighths, an eighth rest, eighths | C
class BeamToolTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        std::vector<signtest::SNote> notes;
        // Chord i starts at tick 240 * i with key 60 + i, so the place gives the key: the chord at
        // tick 240 is key 61, the head the click test aims at.
        for (int i = 0; i < 8; ++i) notes.push_back({60 + i, 240L * i, 240});
        // Measure 1 starts at tick 1920. The note at 240 ends at 480 and the next one starts at
        // 720, which leaves the eighth rest that a beam cannot cross.
        for (long t : {0L, 240L, 720L, 960L, 1200L, 1440L, 1680L}) notes.push_back({67, 1920 + t, 240});
        notes.push_back({60, 3840, 480});
        return signtest::WriteNotes(QStringLiteral("beam-tool"), notes);
    }
    CBeamTool& Tool() { return ToolOf<CBeamTool>(CToolMgr::kBeam); }
    CBeamTool::SBeamState State(long measure, long ticks) {
        KE::CChord* chord = ChordAt(measure, ticks);
        EXPECT_NE(chord, nullptr);
        // EXPECT_NE does not end the test, so a missing chord must not be dereferenced here. It
        // gives a default state, and the test has already failed by then.
        return chord ? CBeamTool::StateOf(*chord) : CBeamTool::SBeamState();
    }
    void SelectChords(std::initializer_list<std::pair<long, long>> places) {
        Score().ClearSelection(false);
        for (auto [m, t] : places) Score().SelectObject(ChordAt(m, t), 1);
        // The selection was set on the score itself, so the tools are told of it afterwards, with
        // the beam filter already in place.
        m_tools->SetFilterMode(CToolMgr::kFilterBeams);
        m_tools->NotifySelectionChanged();
    }
};

TEST_F(BeamToolTest, ClickWithFlagsBreaksTheChordsBeams) {
    ASSERT_TRUE(State(0, 240).leftFull) << "eighths are beamed by default";
    Use(CToolMgr::kBeam, true);
    Type("f");
    EXPECT_EQ(Tool().currentCommand, CBeamTool::kFlags);
    const Bytes before = SongBytes();
    Click(CentreOf(Head(0, 240, 61)));
    EXPECT_EQ(UndoName(), "Change Beam");
    const CBeamTool::SBeamState s = State(0, 240);
    EXPECT_FALSE(s.leftFull || s.leftPartial || s.rightFull || s.rightPartial);
    ExpectUndoRedoExact(before);

    // A chord already in the command's state takes no step.
    const int steps = Steps();
    Click(CentreOf(Head(0, 240, 61)));
    EXPECT_EQ(Steps(), steps);
}

TEST_F(BeamToolTest, BeamLeftAndRightAcrossAGapJoinsOnlyTheLeft) {
    Use(CToolMgr::kBeam, false);
    SelectChords({{1, 240}});
    ASSERT_EQ(m_tools->GetActiveTool(), &Tool());
    // Eighths are beamed by default, so the chord must lose its beams first; otherwise the left
    // join checked below would prove nothing.
    Type("f");
    ASSERT_FALSE(State(1, 240).leftFull);
    const Bytes before = SongBytes();
    SelectChords({{1, 240}});
    Type("==");
    EXPECT_EQ(UndoName(), "Change Beams");
    const CBeamTool::SBeamState s = State(1, 240);
    EXPECT_TRUE(s.leftFull);
    EXPECT_FALSE(s.rightFull || s.rightPartial) << "the next chord starts after a rest";
    ExpectUndoRedoExact(before);
}

TEST_F(BeamToolTest, DeleteOnChordsBreaksTheirBeamsIntoFlags) {
    Use(CToolMgr::kBeam, false);
    SelectChords({{0, 0}, {0, 240}});
    const Bytes before = SongBytes();
    Tool().DeleteSelection();
    Settle();
    EXPECT_EQ(UndoName(), "Change Beams");
    EXPECT_NE(Head(0, 0, 60), nullptr) << "the notes stay";
    EXPECT_FALSE(State(0, 0).rightFull);
    // The chord at tick 480 is not selected, yet the join to it goes too, because both sides of a
    // selected chord are cleared.
    EXPECT_FALSE(State(0, 240).leftFull || State(0, 240).rightFull);
    ExpectUndoRedoExact(before);
}

TEST_F(BeamToolTest, ChecksShowTheSelectedChordsStates) {
    Use(CToolMgr::kBeam, false);
    SelectChords({{0, 0}, {1, 720}});
    bool enabled = false;
    int checked = -1;
    Tool().UpdateCmdUI(CBeamTool::kRight, enabled, checked);
    EXPECT_TRUE(enabled);
    // 1 means the two chords agree and 2 that they differ. The expected value is worked out from
    // the chords, so the test does not depend on how default beaming groups them.
    EXPECT_EQ(checked, State(1, 720).rightFull == State(0, 0).rightFull ? 1 : 2);
    Tool().UpdateCmdUI(CBeamTool::kDefault, enabled, checked);
    EXPECT_EQ(checked, 0) << "default beams is never already done";
}

}  // namespace
}  // namespace CX
