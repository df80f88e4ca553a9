// The lyric tool on a real score view: lyrics typed note by note with
// Space, words split with Ctrl + minus, verses chosen with the arrows, and
// the shift, hide, reveal and align commands as one undo step each.
#include <gtest/gtest.h>

#include <QPointer>

#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/edittools/LyricChordToolFixture.h"

namespace CX {
namespace {

// Drives the lyric tool with clicks and key presses and checks what they leave behind: the stored
// text, the open editor, the selection, the prompts and the undo stack. A typing test chooses the
// tool, clicks under a note to open the editor, types, and closes with Escape, which keeps the
// text. Commands called directly on the tool are mostly followed by Settle() before the result is
// read. Lyrics are looked up by measure and tick, and a place without a lyric reads as "-".
class LyricToolTest : public lyrchordtest::LyricChordToolFixture {
protected:
    // Add mode is the default because most tests click to create a lyric. The two tests that pass
    // false work on lyrics they put in themselves and never click.
    CLyricTool& Tool(bool addMode = true) { return Choose<CLyricTool>(CToolMgr::kLyric, addMode); }
    // The line of the editor's text the caret is in.
    int CaretLine() { return Editor() ? Editor()->textCursor().blockNumber() : -1; }
};

TEST_F(LyricToolTest, SyllablesTypedWithSpaceGoToConsecutiveNotes) {
    Tool();
    Click(UnderNote(1, 0));
    ASSERT_NE(Editor(), nullptr);
    TypeInEditor("la");
    KeyInEditor(Qt::Key_Space);
    // The first syllable is written; the editor waits under the next note.
    EXPECT_EQ(LyricTextAt(1, 0), "la");
    ASSERT_NE(Editor(), nullptr);
    // Measures here hold quarter notes 480 ticks apart, so one Space leads from tick 0 to 480. The
    // objects themselves are compared: the editor must be on the very lyric stored at that time.
    EXPECT_EQ(Editor()->GetEditedObject(), LyricAt(1, 480));
    TypeInEditor("la");
    KeyInEditor(Qt::Key_Space);
    EXPECT_EQ(LyricTextAt(1, 480), "la");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetEditedObject(), LyricAt(1, 960));
    // Leaving the third one empty leaves no lyric there, and nothing selected
    // that would keep the palette's letters from the palette.
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(LyricTextAt(1, 960), "-");
    QCoreApplication::processEvents();
    EXPECT_EQ(Score().GetSelectionCount(), 0);
    EXPECT_FALSE(m_tools->Tool(CToolMgr::kLyric)->WantsTypedChars());
    // Shift + Space types a space.
    Click(UnderNote(2, 0));
    TypeInEditor("a");
    // A plain Space would have moved on and left "b" under the next note, at 480.
    KeyInEditor(Qt::Key_Space, Qt::ShiftModifier);
    TypeInEditor("b");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(LyricTextAt(2, 0), "a b");
}

// Space already creates the next lyric before a letter is typed. That creation and the text typed
// afterwards must merge, or a single undo would leave an empty lyric behind at 480.
TEST_F(LyricToolTest, TheNextSyllableAndItsTextAreOneUndoStep) {
    Tool();
    Click(UnderNote(1, 0));
    TypeInEditor("Hal");
    KeyInEditor(Qt::Key_Space);
    TypeInEditor("le");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(UndoName(), "Add Lyric");
    const Bytes after = SongBytes();
    UndoOnce();
    EXPECT_EQ(LyricTextAt(1, 480), "-");
    EXPECT_EQ(LyricTextAt(1, 0), "Hal");
    // Taken with only "Hal" in the song. The undo after the redo has to return to these exact
    // bytes, not just to the same visible text.
    const Bytes before = SongBytes();
    RedoOnce();
    EXPECT_EQ(SongBytes(), after);
    EXPECT_EQ(LyricTextAt(1, 480), "le");
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(LyricToolTest, CtrlMinusSplitsTheWordAtTheCaretOntoTheNextNote) {
    Tool();
    Click(UnderNote(1, 0));
    TypeInEditor("singing");
    // The caret stands after the seventh letter; four steps left put it after the third, between
    // "sin" and "ging".
    for (int i = 0; i < 4; ++i) KeyInEditor(Qt::Key_Left);
    KeyInEditor(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(LyricTextAt(1, 0), "sin-");
    EXPECT_EQ(LyricTextAt(1, 480), "ging");
    // Unlike Space, the split closes the editor, so the key below goes to the view.
    EXPECT_EQ(Editor(), nullptr);
    // Outside the editor it only gives the tip.
    m_prompt.Queue(EPromptAnswer::Ok);
    Key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_TRUE(m_prompt.Prompts().back().text.startsWith("TIP: While you are entering lyrics, you can type Ctrl"));
}

TEST_F(LyricToolTest, AHyphenTypedAfterASyllableMovesOnToTheNextNote) {
    Tool();
    Click(UnderNote(1, 0));
    // The hyphen ends "Hal-" at tick 0 and the editor moves to 480, where "le" lands. The Space
    // then leads on to 960.
    TypeInEditor("Hal-le");
    KeyInEditor(Qt::Key_Space);
    // A Space right after the hyphen does not move on a second time.
    TypeInEditor("lu-");
    // The hyphen of "lu-" has already moved the editor from 960 to 1440. If this Space advanced
    // too, "jah" would miss the note at 1440.
    KeyInEditor(Qt::Key_Space);
    TypeInEditor("jah");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(LyricTextAt(1, 960), "lu-");
    EXPECT_EQ(LyricTextAt(1, 1440), "jah");
    EXPECT_EQ(LyricTextAt(1, 0), "Hal-");
    EXPECT_EQ(LyricTextAt(1, 480), "le");
    // Inside a syllable, or alone, the hyphen is a character.
    Click(UnderNote(2, 0));
    TypeInEditor("-");
    TypeInEditor("x");
    KeyInEditor(Qt::Key_Home);
    KeyInEditor(Qt::Key_Right);
    // The text is "-x" with the caret between the two characters. A letter follows the caret, so
    // this hyphen is inserted and gives "--x" under the same note.
    TypeInEditor("-");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(LyricTextAt(2, 0), "--x");
}

TEST_F(LyricToolTest, ShiftTabGoesBackWithTheEditorAndPreviousLyricWithout) {
    AddLyric(1, 0, "a");
    AddLyric(1, 480, "b");
    CLyricTool& tool = Tool();
    Click(UnderNote(1, 480));
    ASSERT_NE(Editor(), nullptr);
    ASSERT_EQ(Editor()->GetEditedObject(), LyricAt(1, 480));
    KeyInEditor(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetEditedObject(), LyricAt(1, 0));
    KeyInEditor(Qt::Key_Escape);

    SelectOnly(LyricAt(1, 480));
    // With no editor open the command moves the selection from 480 to the lyric at tick 0, opens
    // nothing and changes no text.
    tool.OnToolCommand(CLyricTool::kCmdPreviousLyric);
    Settle();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Score().GetSelectionCount(), 1);
    KE::POSITION pos = nullptr;
    EXPECT_EQ(Score().GetFirstSelected(pos), static_cast<KE::COndrel*>(LyricAt(1, 0)));
    EXPECT_EQ(LyricTextAt(1, 0), "a");
    EXPECT_EQ(LyricTextAt(1, 480), "b");
}

TEST_F(LyricToolTest, DownOnATwoLineLyricMakesTheNextClickEditLineTwo) {
    AddLyric(1, 0, "one\r\ntwo");
    AddLyric(1, 480, "solo");
    CLyricTool& tool = Tool();
    SelectOnly(LyricAt(1, 480));
    // A one-line lyric has no second line to go to, so the verse stays 0.
    Key(Qt::Key_Down);
    EXPECT_EQ(tool.CurrentVerse(), 0);
    SelectOnly(LyricAt(1, 0));
    Key(Qt::Key_Down);
    EXPECT_EQ(tool.CurrentVerse(), 1);
    // Line two is the last one, so another Down stays at 1 and does not run past the end.
    Key(Qt::Key_Down);
    EXPECT_EQ(tool.CurrentVerse(), 1);
    Click(UnderNote(1, 960));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(CaretLine(), 1);
    TypeInEditor("three");
    KeyInEditor(Qt::Key_Escape);
    // The bar shows the line break: line one is empty and the typed word is on line two.
    EXPECT_EQ(LyricTextAt(1, 960), "|three");
    SelectOnly(LyricAt(1, 0));
    Key(Qt::Key_Up);
    EXPECT_EQ(tool.CurrentVerse(), 0);
}

TEST_F(LyricToolTest, AClickOnTheConductorStaffAddsNothing) {
    Prepare([&] { Song().GetCurrentStaffArrangement()->ShowAndPlayAll(Song().GetActiveUndoManager(), true); });
    KE::CStaff* conductor = nullptr;
    KE::CSystem* system = Page()->GetSystems().front();
    for (KE::CStaff* s = system->GetFirstTrackStaff(true); s; s = system->GetStaffAfter(s))
        if (s->IsConductorStaff()) conductor = s;
    // The test needs this staff's position on the page to click on it, so without one there is
    // nothing to check.
    if (!conductor) GTEST_SKIP() << "the conductor staff is not shown";
    Tool();
    const int steps = Steps();
    const QPoint x = UnderNote(1, 0);
    // The click takes its horizontal place from a real note and its height from the conductor
    // staff, so only the staff can be the reason for refusing it.
    const QRect top = m_view->PageToDevice(QRect(0, int(conductor->GetAbsoluteTop()), 1, 1));
    Click(QPoint(x.x(), top.top()));
    EXPECT_EQ(Status(), "There are no notes in the measure to assign the lyric to.");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(LyricToolTest, TrailingLineFeedsAreTrimmedAndOnlyLineFeedsDeleteTheLyric) {
    AddLyric(1, 0, "la\r\n\r\n");
    AddLyric(1, 480, "\r\n");
    CLyricTool& tool = Tool(false);
    Bytes before = SongBytes();
    tool.TrimTrailingLineBreaks(LyricAt(1, 0));
    Settle();
    EXPECT_EQ(LyricTextAt(1, 0), "la");
    EXPECT_EQ(UndoName(), "Edit Lyric");
    ExpectUndoRedoExact(before);
    // The first trim is still applied after the undo and redo, so the second check needs its own
    // starting bytes.
    before = SongBytes();
    tool.TrimTrailingLineBreaks(LyricAt(1, 480));
    Settle();
    // Trimming leaves no text at all, and the lyric is removed rather than kept blank.
    EXPECT_EQ(LyricTextAt(1, 480), "-");
    ExpectUndoRedoExact(before);
    // Nothing to trim: no step.
    const int steps = Steps();
    tool.TrimTrailingLineBreaks(LyricAt(1, 0));
    EXPECT_EQ(Steps(), steps);
}

TEST_F(LyricToolTest, ShiftHideRevealAndAlignAreOneStepEach) {
    AddLyric(1, 0, "a");
    AddLyric(1, 480, "b");
    CLyricTool& tool = Tool(false);
    SelectOnly(LyricAt(1, 0));
    Bytes before = SongBytes();
    // Only the first lyric is selected, yet the one after it moves too: "a" goes from 0 to 480 and
    // "b" from 480 to 960, so neither overwrites the other.
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(LyricTextAt(1, 0), "-");
    EXPECT_EQ(LyricTextAt(1, 480), "a");
    EXPECT_EQ(LyricTextAt(1, 960), "b");
    EXPECT_EQ(UndoName(), "Shift Lyrics Right");
    ExpectUndoRedoExact(before);

    SelectOnly(LyricAt(1, 480));
    Score().SelectObject(LyricAt(1, 960), 1);
    before = SongBytes();
    tool.OnToolCommand(CLyricTool::kCmdTypedHide);
    Settle();
    EXPECT_EQ(UndoName(), "Hide Lyrics");
    ASSERT_NE(LyricAt(1, 480), nullptr);
    EXPECT_NE(LyricAt(1, 480)->GetHiddenFlag(), 0);
    ExpectUndoRedoExact(before);

    before = SongBytes();
    tool.OnToolCommand(CLyricTool::kCmdTypedShow);
    Settle();
    EXPECT_EQ(UndoName(), "Reveal Hidden Lyrics");
    // Revealing sets a flag in the staff arrangement.
    EXPECT_NE(Song().GetCurrentStaffArrangement()->GetHiddenTypes().m_RevealHiddenLyrics, 0);
    ExpectUndoRedoExact(before);

    // Cancelled alignment does nothing; then a stray lyric meets its note.
    AddLyric(2, 600, "x");
    const int steps = Steps();
    EXPECT_FALSE(tool.AlignWithNotes());
    EXPECT_EQ(Steps(), steps);
    // The dialog must offer 240 ticks on both sides; with other values this returns false, which
    // counts as Cancel and fails the test. The lyric at 600 is 120 ticks after the note at 480 but
    // 360 before 960, so only 480 is within reach.
    m_dialogs.lyricAlignment = [](int& left, int& right) { return left == 240 && right == 240; };
    before = SongBytes();
    EXPECT_TRUE(tool.AlignWithNotes());
    Settle();
    EXPECT_EQ(UndoName(), "Align Lyrics with Notes");
    EXPECT_EQ(LyricTextAt(2, 480), "x");
    ExpectUndoRedoExact(before);
}

TEST_F(LyricToolTest, TheTipsAndSlashes) {
    CLyricTool& tool = Tool();
    tool.OnToolCommand(CLyricTool::kCmdSpaceTip);
    tool.OnToolCommand(CLyricTool::kCmdLineBreakSlash);
    ASSERT_EQ(m_prompt.Prompts().size(), 2u);
    EXPECT_TRUE(m_prompt.Prompts()[0].text.startsWith("TIP: While you are entering lyrics, you can use the Space"));
    EXPECT_TRUE(m_prompt.Prompts()[1].text.startsWith("Add the line break slash / when"));
    // While typing the slash goes in at the caret.
    Click(UnderNote(1, 0));
    TypeInEditor("end");
    tool.OnToolCommand(CLyricTool::kCmdLineBreakSlash);
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(LyricTextAt(1, 0), "end/");
    // Still two: with the editor open the command inserts the slash instead of showing the tip a
    // third time.
    EXPECT_EQ(m_prompt.Prompts().size(), 2u);
}

TEST_F(LyricToolTest, LyricsStandUnderTheStaffAndChordNamesAboveIt) {
    Tool();
    Click(UnderNote(1, 0));
    for (const char* syllable : {"Twin-", "kle", "twin-", "kle"}) {
        TypeInEditor(QString::fromLatin1(syllable));
        // After "Twin-" the hyphen has already moved on and this Space does nothing more; after
        // "kle" it is the Space that moves. Four syllables thus fill ticks 0, 480, 960 and 1440.
        KeyInEditor(Qt::Key_Space);
    }
    KeyInEditor(Qt::Key_Escape);
    Choose<CChordNameTool>(CToolMgr::kChordName, true);
    Click(At(1, 0, 1));
    TypeInEditor("C");
    KeyInEditor(Qt::Key_Tab);
    // The second Tab passes over 480 without a name, so "G7" belongs to 960.
    KeyInEditor(Qt::Key_Tab);
    TypeInEditor("G7");
    KeyInEditor(Qt::Key_Escape);
    Settle();
    m_view->repaint();
    // The picture is for looking at; no check depends on it.
    m_view->grab().save(QCoreApplication::applicationDirPath() + "/lyrics-and-chord-names.png");

    auto dc = m_view->ClientContextForRegion();
    KE::CStaff* staff = Page()->GetSystems().front()->GetFirstVisibleStaff();
    const long top = staff->GetAbsoluteTop();
    // Five staff lines enclose four spaces of 32 page units each.
    const long bottom = top + 4 * 32;
    // The lowest possible value lets the first syllable pass; from then on each must begin to the
    // right of where the last one ended.
    long right = LONG_MIN;
    for (long ticks : {0L, 480L, 960L, 1440L}) {
        KE::CLyric* lyric = LyricAt(1, ticks);
        ASSERT_NE(lyric, nullptr) << ticks;
        const KE::CRect r = lyric->GetAbsoluteBounds(dc.get());
        EXPECT_GT(r.top, bottom) << ticks;
        EXPECT_GT(r.left, right) << "overlaps the syllable before " << ticks;
        right = r.right;
    }
    for (long ticks : {0L, 960L}) {
        KE::CChordName* name = ChordNameAt(1, ticks);
        ASSERT_NE(name, nullptr) << ticks;
        // Page coordinates grow downwards, so a name above the staff has its bottom edge at a
        // smaller value than the top line.
        EXPECT_LT(name->GetAbsoluteBounds(dc.get()).bottom, top) << ticks;
    }
    EXPECT_EQ(ChordTextAt(1, 480), "-");
}

// Opens another song, one with a second staff below the first, and keeps all the helpers.
class LyricToolTwoStavesTest : public LyricToolTest {
protected:
    QString SongPath() override { return test::MinuetPath(); }
};

TEST_F(LyricToolTwoStavesTest, AClickAboveAStaffAddsTheLyricToTheStaffAbove) {
    KE::CSystem* system = Page()->GetSystems().front();
    KE::CStaff* upper = system->GetFirstVisibleStaff();
    KE::CStaff* lower = upper ? system->GetStaffAfter(upper) : nullptr;
    ASSERT_NE(lower, nullptr);
    // Tracks are remembered because the staff pointers do not outlast the new layout; the lower
    // staff is found again from its track.
    KE::CTrack* upperTrack = upper->GetTrack();
    KE::CTrack* lowerTrack = lower->GetTrack();
    // The song's own lyric there goes first.
    Prepare([&] {
        KE::CTrackMeasureSlice* slice = upperTrack->FindSliceAtOrAfter(L(1, 0));
        ASSERT_NE(slice, nullptr);
        // With CreateMissing::No the lookup cannot add the very lyric it is meant to clear away.
        if (KE::CTrackMeasureSliceEngrave* lyric = slice->FindOrAddEngraveLyric(nullptr, KE::CreateMissing::No)) {
            lyric->SetText(Song().GetActiveUndoManager(), "");
            lyric->DeleteIfBlank(Song().GetActiveUndoManager());
        }
    });
    ASSERT_EQ(LyricTextAt(1, 0, upperTrack), "-");
    // Two staff steps above the lower staff's top line, at the first beat
    // (the layout made the staves anew).
    lower = Page()->GetSystems().front()->FindStaffOfTrack(lowerTrack);
    ASSERT_NE(lower, nullptr);
    const QPoint note = UnderNote(1, 0);
    const QRect top = m_view->PageToDevice(QRect(0, int(lower->GetAbsoluteTop()) - 32, 1, 1));
    const QPoint click(note.x(), top.top());
    CLyricTool& tool = Tool();
    // The click belongs to the lower staff, above its top line.
    ASSERT_TRUE(tool.HitTest(m_view, click));
    ASSERT_EQ(tool.HitTrack(), lowerTrack);
    // Staff positions count from the top line, negative above it. These checks make sure the click
    // really hits the lower staff, so the lyric's track below shows the tool's choice.
    ASSERT_LT(tool.HitStaffPosition(), 0);
    Click(click);
    ASSERT_NE(Editor(), nullptr);
    ASSERT_NE(Editor()->GetEditedObject(), nullptr);
    EXPECT_EQ(Editor()->GetEditedObject()->GetTrack(), upperTrack);
    EXPECT_NE(Editor()->GetEditedObject()->GetTrack(), lowerTrack);
}

TEST_F(LyricToolTest, ClosingTheSongWhileTypingALyricIsSafe) {
    Tool();
    Click(UnderNote(1, 0));
    TypeInEditor("la");
    KeyInEditor(Qt::Key_Space);
    TypeInEditor("lo");
    ASSERT_NE(Editor(), nullptr);
    // A QPointer turns null when its object is destroyed, so the editor's end can be checked
    // without touching freed memory.
    QPointer<CEditTextCtl> editor(Editor());
    // The window goes with its view, its document and the editor's open edit.
    delete m_child;
    // Deleting the window took the view along, so both pointers are cleared before anything can
    // use them.
    m_child = nullptr;
    m_view = nullptr;
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isNull());
    // The tools outlive the song (its handles went with it); another song
    // opens and they take a lyric there.
    std::unique_ptr<CToolMgr> tools = std::move(m_tools);
    OpenSong(SongPath());
    m_tools = std::move(tools);
    // The same tool manager is put back and must be attached to the new view before a tool is
    // chosen.
    m_tools->AttachView(m_view);
    Tool();
    Click(UnderNote(1, 0));
    TypeInEditor("da");
    KeyInEditor(Qt::Key_Space);
    TypeInEditor("di");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(LyricTextAt(1, 0), "da");
    EXPECT_EQ(LyricTextAt(1, 480), "di");
}

}  // namespace
}  // namespace CX
