// The ornament tool on a real score view: a click adds the current ornament
// to the chord there; typed commands switch a selected sign's variant and
// set its accidentals, the accidental dialog answers through its seam; each
// edit is one undo step that undo takes back byte for byte.
#include <gtest/gtest.h>

#include "app/tools/OrnamentTool.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

class OrnamentToolTest : public signtest::SignToolFixture {
protected:
    COrnamentTool& Tool() { return ToolOf<COrnamentTool>(CToolMgr::kOrnament); }
    // Null means no chord at that place, no ornament on it, or an ornament of another class. The
    // tests look the sign up again after an edit instead of keeping an earlier pointer.
    KE::COrnament* SignAt(long measure, long ticks) {
        KE::CChord* chord = ChordAt(measure, ticks);
        return chord ? dynamic_cast<KE::COrnament*>(chord->GetOrnament()) : nullptr;
    }
    // Adds the ornament of the typed text to the E of the first measure and selects its sign.
    KE::COrnament* AddAndSelect(const QString& typed) {
        // The order matters: text typed in add mode picks the ornament the next click adds, while
        // text typed after the switch to select mode changes the selected sign. Tick 960 is the
        // third quarter of the measure and 64 is the key of its E.
        Use(CToolMgr::kOrnament, true);
        Type(typed);
        Click(CentreOf(Head(0, 960, 64)));
        KE::COrnament* sign = SignAt(0, 960);
        EXPECT_NE(sign, nullptr);
        Use(CToolMgr::kOrnament, false);
        if (sign) SelectObjects({sign});
        EXPECT_EQ(m_tools->GetActiveTool(), &Tool());
        return sign;
    }
    // Returns through references because ASSERT_NE needs a function returning void. The starting
    // -1 is no accidental code, so a value GetAccidentals leaves unset fails the caller's check.
    void Accidentals(KE::COrnament* sign, int& above, int& below) {
        bool aboveOnly = false, belowOnly = false;
        above = below = -1;
        ASSERT_NE(sign, nullptr);
        sign->GetAccidentals(aboveOnly, belowOnly, above, below);
    }
};

TEST_F(OrnamentToolTest, ClickAddsTheCurrentOrnament) {
    Use(CToolMgr::kOrnament, true);
    // Taken after the tool is chosen and before the click, so the comparison covers the added
    // trill alone.
    const Bytes before = SongBytes();
    Click(CentreOf(Head(0, 960, 64)));
    EXPECT_EQ(UndoName(), "Add Trill (tr)");
    auto* trill = dynamic_cast<KE::CTrill*>(SignAt(0, 960));
    ASSERT_NE(trill, nullptr);
    EXPECT_FALSE(trill->GetWavyLine());
    ExpectUndoRedoExact(before);
}

TEST_F(OrnamentToolTest, TrOnAWavyTrillRemovesTheLineAndOnAPlainOneDoesNothing) {
    ASSERT_NE(AddAndSelect("t~"), nullptr);
    ASSERT_TRUE(dynamic_cast<KE::CTrill*>(SignAt(0, 960))->GetWavyLine());
    const Bytes before = SongBytes();
    Type("tr");
    EXPECT_EQ(UndoName(), "Change to Trill (tr)");
    ASSERT_NE(dynamic_cast<KE::CTrill*>(SignAt(0, 960)), nullptr);
    EXPECT_FALSE(dynamic_cast<KE::CTrill*>(SignAt(0, 960))->GetWavyLine());
    ExpectUndoRedoExact(before);

    // The second "tr" must meet a plain trill, so the undo and redo check has to end with the edit
    // redone. A command that changes nothing leaves the step count as it was.
    SelectObjects({SignAt(0, 960)});
    const int steps = Steps();
    Type("tr");
    EXPECT_EQ(Steps(), steps);
}

TEST_F(OrnamentToolTest, UpwardMordentWithASharpSwitchedDownDropsTheSharp) {
    ASSERT_NE(AddAndSelect("mu"), nullptr);
    Type("ss");
    EXPECT_EQ(UndoName(), "Ornament Accidental");
    int above = 0, below = 0;
    Accidentals(SignAt(0, 960), above, below);
    EXPECT_EQ(above, 1);
    SelectObjects({SignAt(0, 960)});
    // Taken after the sharp was set, so undoing the switch must bring back the upward mordent
    // together with its sharp. The switch itself leaves both sides at 16, none.
    const Bytes before = SongBytes();
    Type("md");
    EXPECT_EQ(UndoName(), "Change to Mordent Down");
    auto* mordent = dynamic_cast<KE::CMordent*>(SignAt(0, 960));
    ASSERT_NE(mordent, nullptr);
    EXPECT_EQ(mordent->GetKind(), 7);
    Accidentals(mordent, above, below);
    EXPECT_EQ(above, 16);
    EXPECT_EQ(below, 16);
    ExpectUndoRedoExact(before);
}

TEST_F(OrnamentToolTest, ATurnKeepsBothAccidentalsFromTheDialog) {
    ASSERT_NE(AddAndSelect("tu"), nullptr);
    QString title;
    // The lambda takes the dialog's place: it writes the chosen codes into the struct and returns
    // true for OK. The title it is given is also the name of the undo step.
    CSignToolDialogs::Current().ornamentAccidental = [&](const QString& t, SOrnamentAccidentals& a) {
        title = t;
        EXPECT_FALSE(a.aboveOnly || a.belowOnly) << "a turn has both";
        a.above = 1;
        a.below = 4;
        return true;
    };
    Type("ac");
    EXPECT_EQ(title, "Turn Accidental");
    EXPECT_EQ(UndoName(), "Turn Accidental");
    // Unlike the mordent's change of direction, going from one turn to another keeps the codes 1
    // and 4, since both kinds have a note above and a note below.
    SelectObjects({SignAt(0, 960)});
    Type("ta");
    EXPECT_EQ(UndoName(), "Change to Turn After Note");
    auto* turn = dynamic_cast<KE::CTurn*>(SignAt(0, 960));
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->GetKind(), 5);
    int above = 0, below = 0;
    Accidentals(turn, above, below);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 4);
}

TEST_F(OrnamentToolTest, CancelledOrMissingSignMakesNoStep) {
    ASSERT_NE(AddAndSelect("tr"), nullptr);
    const int steps = Steps();
    Type("ac");  // the dialog slot is unset: cancelled
    EXPECT_EQ(Steps(), steps);
    m_tools->SetFilterMode(CToolMgr::kFilterOrnaments);
    SelectObjects({Head(0, 0, 60)});
    // Handed straight to the tool instead of typed, so the test does not depend on which tool a
    // selected note head makes active.
    Tool().OnToolCommand(COrnamentTool::kAccidentalDialog);
    // Stops the test here if no message came, because back() on an empty list is undefined.
    ASSERT_FALSE(m_prompt->Prompts().empty());
    EXPECT_EQ(m_prompt->Prompts().back().text,
              "To set the accidental for an ornament, select the ornament symbol first.");
    EXPECT_EQ(Steps(), steps);
}

TEST_F(OrnamentToolTest, DeleteNamesTheStepAfterTheFirstSign) {
    KE::COrnament* sign = AddAndSelect("mu");
    ASSERT_NE(sign, nullptr);
    // Copied before the deletion, as the sign must not be read once it is gone from the chord.
    const std::string type = sign->GetTypeName();
    const Bytes before = SongBytes();
    Tool().DeleteSelection();
    Settle();
    EXPECT_EQ(UndoName(), "Delete " + type);
    EXPECT_EQ(SignAt(0, 960), nullptr);
    ExpectUndoRedoExact(before);
}

// The played length is the note value shortened by the tuplet: 60 ticks as a triplet last 60 * 2 /
// 3 = 40. Choosing 60 again keeps the triplet; choosing 120 clears it, giving 120 and not 80.
TEST_F(OrnamentToolTest, PlayedNoteValueResetsTheTupletOnlyWhenItChanges) {
    Tool().OnToolCommand(12250);
    EXPECT_EQ(Tool().noteTuplet, 3);
    EXPECT_EQ(Tool().PlayedNoteLength(), 40);
    Tool().OnToolCommand(12060);
    EXPECT_EQ(Tool().noteTuplet, 3) << "same value";
    Tool().OnToolCommand(12120);
    EXPECT_EQ(Tool().noteTuplet, 0);
    EXPECT_EQ(Tool().PlayedNoteLength(), 120);
}

}  // namespace
}  // namespace CX
