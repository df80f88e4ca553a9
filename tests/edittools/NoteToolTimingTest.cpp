// The note tool's timing keys in the piano roll: as-notated moves keep the
// moved notes selected and repeats go on in one step, the status bar follows
// each key, and the menus name the mode's timing.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/PianoRollMgr.h"
#include "app/view/RangeSelection.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX {
namespace {

class NoteToolTimingTest : public notetest::NoteViewFixture {
protected:
    // The piano roll's palette in a mode (0 as-notated, 1 as-performed, 2 both).
    void RollMode(int mode) {
        static const int kCommands[] = {CommandId::PianoRollEditAsWritten, CommandId::PianoRollEditAsPerformed,
                                        CommandId::PianoRollEditBoth};
        static const int kBars[] = {CPianoRollMgr::kAsWrittenBar, CPianoRollMgr::kAsPerformedBar,
                                    CPianoRollMgr::kBothBar};
        m_tools->PianoRoll().OnPaletteCommand(kCommands[mode]);
        m_frame.PaletteManager()->SetCurrentCommand(kBars[mode]);
        ASSERT_EQ(m_noteTool->PianoRollMode(), mode);
    }
    // A key with a letter held down, routed as the program routes it.
    void Holding(int letter, int key) {
        CHeldKeys::Instance().Press(letter);
        Key(key);
        CHeldKeys::Instance().Clear();
    }
    KE::CNoteHead* OnlySelected() {
        Settle();
        KE::POSITION pos = nullptr;
        auto* head = dynamic_cast<KE::CNoteHead*>(Score().GetFirstSelected(pos));
        return Score().GetSelectionCount() == 1 ? head : nullptr;
    }
    QString StatusText() { return m_frame.GetStatusBar()->BarText(); }
};

TEST_F(NoteToolTimingTest, AsNotatedMovesKeepTheNoteSelectedAndRepeatInOneStep) {
    struct SCase {
        int letter, key;
        bool shift;
        const char* step;
    };
    const SCase cases[] = {
        {Qt::Key_A, Qt::Key_Right, false, "Move as-notated attack"},
        {0, Qt::Key_Right, true, "Shift attack and release, as-notated only"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.step);
        Select({Head(0, 480, 62)});
        m_tools->NotifySelectionChanged();
        RollMode(CNoteToolEdits::kWrittenOnly);
        const CNoteToolEdits::STimes start = m_noteTool->Edits().TimesOf(*Head(0, 480, 62));
        const Bytes before = SongBytes();
        for (int press = 0; press < 2; ++press) {
            if (c.shift)
                Key(c.key, Qt::ShiftModifier);
            else
                Holding(c.letter, c.key);
            KE::CNoteHead* head = OnlySelected();
            ASSERT_NE(head, nullptr) << "press " << press;
            EXPECT_EQ(head->GetPitch(), 62);
            // The status bar shows the moved note.
            EXPECT_EQ(StatusText(), m_noteTool->Edits().PianoRollStatus());
            EXPECT_FALSE(StatusText().isEmpty());
        }
        // A quarter note steps by 120 ticks a press.
        ASSERT_NE(OnlySelected(), nullptr);
        EXPECT_EQ(m_noteTool->Edits().TimesOf(*OnlySelected()).writtenAttack - start.writtenAttack, 240);
        EXPECT_EQ(UndoName(), c.step);
        // Both presses are one step: one undo gives the song before them back.
        UndoOnce();
        EXPECT_EQ(SongBytes(), before);
    }
}

TEST_F(NoteToolTimingTest, AsPerformedKeysRefreshTheStatus) {
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    RollMode(CNoteToolEdits::kPerformedOnly);
    const long release = m_noteTool->Edits().TimesOf(*Head(0, 480, 62)).performedRelease;
    m_frame.GetStatusBar()->SetMessage(QStringLiteral("stale"));
    Holding(Qt::Key_D, Qt::Key_Right);
    EXPECT_EQ(m_noteTool->Edits().TimesOf(*Head(0, 480, 62)).performedRelease, release + 1);
    EXPECT_EQ(StatusText(), m_noteTool->Edits().PianoRollStatus());
    EXPECT_NE(StatusText(), QStringLiteral("stale"));
}

TEST_F(NoteToolTimingTest, ATimingEditOnARangeSelectsItsNotesAndEditsThemInOneStep) {
    struct SCase {
        int mode;
        bool key;  // A + Right, else the menu's attack-right command
        long writtenStep, performedStep;
        const char* step;
    };
    const SCase cases[] = {
        {CNoteToolEdits::kPerformedOnly, true, 0, 1, "Move as-performed attack"},
        {CNoteToolEdits::kWrittenOnly, false, 120, 0, "Move as-notated attack"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.step);
        RollMode(c.mode);
        // Two notes of the first measure become the range; nothing stays selected.
        Select({Head(0, 480, 62), Head(0, 960, 64)});
        m_tools->NotifySelectionChanged();
        m_frame.OnCmdMsg(CommandId::RegionSelectionToRegion);
        ASSERT_EQ(Score().GetSelectionCount(), 0);
        ASSERT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kComplete);
        const CNoteToolEdits::STimes d = m_noteTool->Edits().TimesOf(*Head(0, 480, 62));
        const CNoteToolEdits::STimes e = m_noteTool->Edits().TimesOf(*Head(0, 960, 64));
        const CNoteToolEdits::STimes outside = m_noteTool->Edits().TimesOf(*Head(0, 0, 60));
        const Bytes before = SongBytes();
        const std::string lastStep = UndoName();
        if (c.key)
            Holding(Qt::Key_A, Qt::Key_Right);
        else
            m_frame.OnCmdMsg(CommandId::NoteAttackRight);
        Settle();
        EXPECT_EQ(UndoName(), c.step);
        // The range's notes are the selection now, and the range is gone.
        EXPECT_EQ(Score().GetSelectionCount(), 2);
        EXPECT_NE(m_view->Region().State, KE::CRangeSelectionEngine::kComplete);
        KE::CNoteHead* movedD = Head(0, 480 + c.writtenStep, 62);
        KE::CNoteHead* movedE = Head(0, 960 + c.writtenStep, 64);
        ASSERT_NE(movedD, nullptr);
        ASSERT_NE(movedE, nullptr);
        EXPECT_EQ(m_noteTool->Edits().TimesOf(*movedD).performedAttack, d.performedAttack + c.performedStep);
        EXPECT_EQ(m_noteTool->Edits().TimesOf(*movedE).performedAttack, e.performedAttack + c.performedStep);
        // The note outside the range keeps its timing.
        ASSERT_NE(Head(0, 0, 60), nullptr);
        EXPECT_EQ(m_noteTool->Edits().TimesOf(*Head(0, 0, 60)).performedAttack, outside.performedAttack);
        // Selecting the range's notes made no step of its own.
        UndoOnce();
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(UndoName(), lastStep);
        Score().ClearSelection(false);
        m_view->Region().Clear();
    }
}

TEST_F(NoteToolTimingTest, MenusNameTheModesTiming) {
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    const char* const kAttackLeft[] = {"Move attack left, as-notated only", "Move attack left, as-performed only",
                                       "Move attack left, as-Notated and as-performed"};
    const char* const kIncrease[] = {"Increase duration, as-notated only", "Increase duration, as-performed only",
                                     "Increase duration, Aa-Notated and as-performed"};
    for (int mode = 0; mode < 3; ++mode) {
        RollMode(mode);
        // The piano roll's menu and the select-mode note menu alike.
        std::vector<SToolMenuItem> items = m_noteTool->GetMenuItems();
        m_frame.PaletteManager()->SetCurrentCommand(CPaletteMgr::kNoteTool);
        const std::vector<SToolMenuItem> notes = m_noteTool->GetMenuItems();
        items.insert(items.end(), notes.begin(), notes.end());
        int found = 0;
        for (const SToolMenuItem& item : items) {
            if (item.command == CommandId::NoteAttackLeft) {
                // Off the piano-roll palette the note menu's edits change both.
                EXPECT_STREQ(item.text, found == 0 ? kAttackLeft[mode] : kAttackLeft[2]) << mode;
                ++found;
            }
            if (item.command == CommandId::NoteDurationIncrease && found == 1) {
                EXPECT_STREQ(item.text, kIncrease[mode]) << mode;
            }
        }
        EXPECT_EQ(found, 2);
    }
}

}  // namespace
}  // namespace CX
