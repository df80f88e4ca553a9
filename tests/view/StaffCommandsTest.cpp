// The score view's staff, measure, font-size and spacing commands and the
// margin's track controls, on a real song in an offscreen view with scripted
// prompts and dialogs.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <string>
#include <vector>

#include "app/shell/HostRequestHandler.h"
#include "app/view/FontSpacingCommands.h"
#include "app/view/MeasureCommands.h"
#include "app/view/RangeSelection.h"
#include "app/view/StaffCommands.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace staffcommandstest {

// Opens the minuet in an offscreen view for each test and gives short access to its song, current
// staff arrangement and undo manager. A test typically puts a lambda in place of a dialog, sends a
// command and then reads UndoName: a command that edits must leave its own step name, and one that
// is refused or cancelled must leave the name empty.
class StaffCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { Open(test::MinuetPath(), QSize(900, 700)); }
    void Open(const QString& path, QSize size) {
        // Waiting for the layout here lets the tests read pages and systems straight away, without
        // racing the worker.
        m_loaded = test::OpenView(path, size, false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        m_view->JoinEditCycle();
        // The controls are switched on for each test, so the tests that hide them start from a
        // known state.
        m_view->TrackControls().SetShown(true);
    }
    KE::CSong& Song() { return *m_loaded->song; }
    // Asked from the song at each call instead of being kept, so it follows a change of the
    // current arrangement.
    KE::CStaffArrangement* Part() { return Song().GetCurrentStaffArrangement(); }
    KE::CUndoManager& Undo() { return *Song().GetActiveUndoManager(); }
    // Gives the name of the step that undo would take back, or an empty string when GetUndoName
    // reports failure with a negative result. The tests use the empty string as proof that no edit
    // was recorded.
    std::string UndoName() {
        char name[256] = {};
        if (Undo().GetUndoName(name, sizeof name) < 0) return {};
        return name;
    }
    // Collects the visible staves that have a track, leaving out the conductor, in the
    // arrangement's order. The result is a snapshot: a staff hidden afterwards stays in a list
    // taken before, which lets the tests go on inspecting it.
    std::vector<KE::CStaffDescription*> Shown() {
        std::vector<KE::CStaffDescription*> out;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = Part()->GetFirstStaffDescription(pos, true); s;
             s = Part()->GetNextStaffDescription(pos, false))
            if (s->IsShown() && s->GetTrack() && !s->GetTrack()->IsConductor()) out.push_back(s);
        return out;
    }
    // Null when the view has no current page or the page is of another class, so a test that is
    // unsure checks it before use.
    KE::CPage* Page() { return dynamic_cast<KE::CPage*>(m_view->GetCurrentPage()); }
    // Writes a finished selection straight into the view's region, without mouse input. The range
    // ends at the start of endMeasure, so the defaults 0 and 2 cover measures 0 and 1 and stop
    // short of the whole staff.
    void SelectStaves(KE::CTrack* from, KE::CTrack* to, int firstMeasure = 0, int endMeasure = 2) {
        CRangeSelection& region = m_view->Region();
        region.State = KE::CRangeSelectionEngine::kComplete;
        region.FromTrack = from;
        region.ToTrack = to;
        region.StartLocation = KE::CLocation(firstMeasure, KE::CSlice::FromTicks(0));
        region.EndLocation = KE::CLocation(endMeasure, KE::CSlice::FromTicks(0));
    }

    std::unique_ptr<test::CLoadedView> m_loaded;
    // Borrowed from m_loaded, which owns the view. Open sets both together, and the pointer is
    // stale once m_loaded is reset.
    CCantrixView* m_view = nullptr;
    // Keeps the prompts that were shown, in order, and gives the answers queued for them, so no
    // test stops to wait for a user.
    CScriptedPrompt m_prompt;
};

// Covers both ways to reach the refusal: choosing all the visible staves in the dialog, and
// starting with only one visible staff.
TEST_F(StaffCommandsTest, TheLastShownStaffIsNeverDeleted) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    ASSERT_GE(shown.size(), 2u) << "the minuet has two staves";
    int asked = 0;
    // Stands in for the dialog and picks both staves of the minuet. The counter tells afterwards
    // whether the dialog was opened.
    m_view->CommandDialogs().selectTracks = [&](const QString&, bool, KE::CTrack*, std::vector<KE::CTrack*>& out) {
        ++asked;
        out = {shown[0]->GetTrack(), shown[1]->GetTrack()};
        return true;
    };
    // Every shown staff chosen: refused alike, before any edit.
    m_view->OnCommand(CStaffCommands::kCmdDeleteStaff);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts().back().text, CStaffCommands::OnlyOneStaffText());
    EXPECT_EQ(UndoName(), "");
    EXPECT_EQ(Shown().size(), shown.size());

    // One staff shown: the message comes before the dialog.
    shown[1]->SetHiddenState(nullptr, KE::kStaffHidden);
    // With one staff left to show, the command refuses before it asks anything, so the dialog
    // count stays at 1 while the prompts grow to 2.
    m_view->OnCommand(CStaffCommands::kCmdDeleteStaff);
    ASSERT_EQ(m_prompt.Prompts().size(), 2u);
    EXPECT_EQ(m_prompt.Prompts().back().text,
              "There is only one visible (non-hidden) staff in the song. It cannot be deleted.");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(UndoName(), "");
}

TEST_F(StaffCommandsTest, DeletingASelectedStaffIsOneStepThatUndoes) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    KE::CTrack* gone = shown[0]->GetTrack();
    // The name is copied before the command runs, so the later lookups do not have to touch a
    // track that has been deleted.
    const std::string name = gone->GetName();
    // With a staff selected the command takes it from the region, so this test sets up no dialog.
    SelectStaves(gone, gone);
    EXPECT_EQ(CStaffCommands::SelectedStaff(*m_view), gone);
    m_view->OnCommand(CStaffCommands::kCmdDeleteStaff);
    EXPECT_EQ(UndoName(), "Delete Staff");
    EXPECT_EQ(Song().GetTrackList()->FindTrackByName(name, nullptr), nullptr);
    // The region named the deleted track, so the command has to clear it as well.
    EXPECT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kNoRange);
    m_view->OnCommand(2198);  // undo
    EXPECT_NE(Song().GetTrackList()->FindTrackByName(name, nullptr), nullptr);
    EXPECT_EQ(Shown().size(), shown.size());
}

// Follows solo through the staff menu and then through the command for the whole part, including
// how it meets play-along, muting and hidden staves.
TEST_F(StaffCommandsTest, SoloRules) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    KE::CStaffDescription* a = shown[0];
    KE::CStaffDescription* b = shown[1];
    // Solo on the play-along staff clears play-along and leaves solo off.
    Part()->TogglePlayAlongStaff(a, nullptr);
    ASSERT_TRUE(a->GetPlayAlong());
    // The staff menu's commands act on the track set here, not on the selected region.
    m_view->SetStaffMenuTrack(a->GetTrack());
    m_view->OnCommand(CStaffCommands::kCmdStaffMenuSolo);
    EXPECT_FALSE(a->GetPlayAlong());
    EXPECT_FALSE(a->GetSolo());
    EXPECT_EQ(UndoName(), "") << "a sound switch is no edit";
    // Plain solo, then solo off again.
    m_view->OnCommand(CStaffCommands::kCmdStaffMenuSolo);
    EXPECT_TRUE(a->GetSolo());
    // Nothing was set on the second staff itself. Its track falls silent only because another
    // staff has solo.
    EXPECT_TRUE(b->GetTrack()->IsMuted()) << "the other staff is silent while one has solo";
    m_view->OnCommand(CStaffCommands::kCmdStaffMenuSolo);
    EXPECT_FALSE(a->GetSolo());

    // Solo all: a hidden staff never gets solo; all solo already clears them.
    b->SetHiddenState(nullptr, KE::kStaffHidden);
    // Unlike the staff menu's solo above, solo for the whole part is recorded as an edit with its
    // own step name.
    m_view->OnCommand(CStaffCommands::kCmdSoloAll);
    EXPECT_EQ(UndoName(), "Solo All Instruments in Part");
    EXPECT_TRUE(a->GetSolo());
    EXPECT_FALSE(b->GetSolo());
    bool enabled = false, checked = false;
    QString text;
    ASSERT_TRUE(m_view->OnUpdateCommand(CStaffCommands::kCmdSoloAll, enabled, checked, text));
    // The command shows as checked although the hidden staff has no solo, so only visible staves
    // count. That same state makes the next press turn solo off instead of on.
    EXPECT_TRUE(checked);
    m_view->OnCommand(CStaffCommands::kCmdSoloAll);
    EXPECT_EQ(UndoName(), "Turn Off Solo All Instruments in Part");
    EXPECT_FALSE(a->GetSolo());
    EXPECT_FALSE(b->GetSolo());
}

TEST_F(StaffCommandsTest, MergingADrumAndAPitchedStaffGivesDrumSettings) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    KE::CTrack* drums = shown[1]->GetTrack();
    // The 5 given here is the number of staff lines that the merged track has to take over from
    // the drum staff.
    drums->SetDrumSettings(nullptr, true, 5, false, 60);
    // Two tracks become one, so the count must drop by exactly one and return to this value after
    // undo.
    const int before = int(Song().GetTrackList()->GetCount());
    SelectStaves(shown[0]->GetTrack(), drums);
    std::vector<KE::CTrack*> offered;
    // The list serves both ways: it arrives holding the region's staves and goes back as the
    // staves to merge. Leaving it untouched accepts the preselection, and only the names are
    // filled in.
    m_view->CommandDialogs().mergeTracks = [&](std::vector<KE::CTrack*>& chosen, std::string& name,
                                               std::string& shortName) {
        offered = chosen;
        name = "Kit";
        shortName = "K.";
        return true;
    };
    m_view->OnCommand(CStaffCommands::kCmdMergeStaves);
    EXPECT_EQ(offered.size(), 2u) << "the region's staves come preselected";
    EXPECT_EQ(UndoName(), "Merge Staves");
    KE::CTrack* merged = Song().GetTrackList()->FindTrackByName("Kit", nullptr);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->IsDrumTrack());
    EXPECT_EQ(merged->GetStaffLineCount(), 5);
    EXPECT_EQ(merged->GetShortName(), "K.");
    EXPECT_EQ(int(Song().GetTrackList()->GetCount()), before - 1);
    // The region pointed at the two old tracks, so it has to move to the merged one at both ends.
    EXPECT_EQ(m_view->Region().FromTrack, merged);
    EXPECT_EQ(m_view->Region().ToTrack, merged);
    // One undo must both bring the two tracks back and remove the merged one.
    m_view->OnCommand(2198);
    EXPECT_EQ(int(Song().GetTrackList()->GetCount()), before);
    EXPECT_EQ(Song().GetTrackList()->FindTrackByName("Kit", nullptr), nullptr);
}

TEST_F(StaffCommandsTest, RemovingChordNamesAsksFirst) {
    // The answer is queued before the command, because the prompt is answered while the command
    // runs.
    m_prompt.Queue(EPromptAnswer::No);
    m_view->OnCommand(CStaffCommands::kCmdRemoveChordNames);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts().front().text, CStaffCommands::RemoveChordNamesQuestion());
    EXPECT_EQ(m_prompt.Prompts().front().buttons, EPromptButtons::YesNo);
    // A No must end the command before it opens an undo step.
    EXPECT_EQ(UndoName(), "");
    m_prompt.Queue(EPromptAnswer::Yes);
    m_view->OnCommand(CStaffCommands::kCmdRemoveChordNames);
    EXPECT_EQ(UndoName(), "Remove Chord Names");
}

TEST_F(StaffCommandsTest, HideStaffHidesTheRegionsStavesAndStaffMenuNeedsOneStaff) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    // Nothing is selected yet, so the command has no staff to act on and shows its help text
    // instead of a menu.
    m_view->OnCommand(CStaffCommands::kCmdStaffMenu);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts().back().text, CStaffCommands::StaffMenuHelpText());
    SelectStaves(shown[0]->GetTrack(), shown[0]->GetTrack());
    // The point starts at a place no menu would be given, so a changed value shows that the menu
    // was opened.
    QPoint menuAt(-1, -1);
    m_view->CommandDialogs().staffMenu = [&](QPoint at) { menuAt = at; };
    m_view->OnCommand(CStaffCommands::kCmdStaffMenu);
    EXPECT_NE(menuAt, QPoint(-1, -1));
    EXPECT_EQ(m_view->StaffMenuTrack(), shown[0]->GetTrack());
    // The region set for the menu is still in place, and it decides which staff is hidden.
    m_view->OnCommand(CStaffCommands::kCmdHideStaff);
    EXPECT_EQ(UndoName(), "Hide Staff");
    EXPECT_TRUE(shown[0]->IsHidden());
    EXPECT_TRUE(shown[1]->IsShown());
}

TEST_F(StaffCommandsTest, ADamagedTemplateGivesAMessageAndChangesNothing) {
    const QString path = test::OutputPath("staff-damaged-template.ond");
    {
        // The inner block ends the file's life before the command runs, which closes it and writes
        // its bytes to disk.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is passed because the second byte is zero. Taken as a plain C string, the
        // data would end after its first byte.
        file.write(QByteArray("\x7f\x00not a song file at all\x01\x02", 25));
    }
    // Spacing is among the things a template could change, so it is compared afterwards to show
    // that a failed read applied nothing.
    const int stretch = Part()->GetHorizontalSpacing();
    m_view->CommandDialogs().templateFile = [&] { return path; };
    m_view->OnCommand(CStaffCommands::kCmdApplyTemplate);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_FALSE(m_prompt.Prompts().front().text.isEmpty());
    EXPECT_EQ(UndoName(), "");
    EXPECT_EQ(Part()->GetHorizontalSpacing(), stretch);
}

TEST_F(StaffCommandsTest, LyricsAndPitchNameStavesAreChosenInOneStep) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    m_view->CommandDialogs().hideLyrics = [&](std::vector<KE::CTrack*>& tracks) {
        // No staff hides its lyrics yet, so the dialog must open with nothing chosen.
        EXPECT_TRUE(tracks.empty());
        tracks = {shown[0]->GetTrack()};
        return true;
    };
    m_view->OnCommand(CStaffCommands::kCmdHideLyricsInSelectedStaves);
    EXPECT_EQ(UndoName(), "Hide Lyrics in Selected Staves");
    EXPECT_TRUE(shown[0]->GetHideLyrics());
    EXPECT_FALSE(shown[1]->GetHideLyrics());
    bool parenthesized = true;
    m_view->CommandDialogs().easyNotes = [&](SEasyNotes& values) {
        values.tracks = {shown[1]->GetTrack()};
        values.style = 2;
        values.parenthesizedAccidentals = parenthesized;
        return true;
    };
    m_view->OnCommand(CStaffCommands::kCmdSetEasyNotesStaves);
    EXPECT_EQ(UndoName(), "Set Easy Notes Staff(s)");
    EXPECT_EQ(shown[0]->GetPitchNamesInNoteheads(), 0);
    // The chosen style is stored on the chosen staff, while the other staff keeps 0.
    EXPECT_EQ(shown[1]->GetPitchNamesInNoteheads(), 2);
    EXPECT_EQ(shown[0]->GetShowCourtesyAccidentals(), 0);
    EXPECT_EQ(shown[1]->GetShowCourtesyAccidentals(), 1);
    // The accidentals choice unchecked clears the staff's option.
    parenthesized = false;
    // Running the command again with the same staff and style must change only the accidentals
    // option.
    m_view->OnCommand(CStaffCommands::kCmdSetEasyNotesStaves);
    EXPECT_EQ(shown[1]->GetPitchNamesInNoteheads(), 2);
    EXPECT_EQ(shown[1]->GetShowCourtesyAccidentals(), 0);
}

// ---- track controls ----

TEST_F(StaffCommandsTest, TrackControlsLayOutFourButtonsPerStaffOfTheTopSystem) {
    // Checks that drawing positions and hit testing agree: the centre of each button's rectangle
    // has to lead back to the same button and track.
    CTrackControls& controls = m_view->TrackControls();
    ASSERT_NE(Page(), nullptr);
    const KE::CSystem* top = Page()->GetSystems().front();
    m_view->GetTrackControlsMargin();
    std::vector<KE::CStaffDescription*> shown = Shown();
    for (KE::CStaffDescription* s : shown) {
        // An empty rectangle meets nothing, so the first button passes the overlap check. After
        // that each button is compared with the one before it.
        QRect previous;
        for (int id : {CTrackControls::kMute, CTrackControls::kSolo, CTrackControls::kSetup, CTrackControls::kSelect}) {
            const QRect r = controls.GetButtonRect(id, s->GetTrack(), top);
            EXPECT_EQ(r.size(), QSize(22, 22));
            EXPECT_FALSE(r.intersects(previous));
            int hit = 0;
            KE::CTrack* track = nullptr;
            KE::CStaffDescription* staff = nullptr;
            QRect rect;
            ASSERT_TRUE(controls.HitTest(r.center(), top, hit, track, staff, rect));
            EXPECT_EQ(hit, id);
            EXPECT_EQ(track, s->GetTrack());
            previous = r;
        }
    }
    // An id that belongs to no button gives an empty rectangle, so a caller can tell that there is
    // nothing to draw or click.
    EXPECT_TRUE(controls.GetButtonRect(12345, shown[0]->GetTrack(), top).isEmpty());
    // No buttons on the conductor, nor on a hidden staff.
    EXPECT_TRUE(controls.GetButtonRect(CTrackControls::kMute, Song().GetConductor(), top).isEmpty());

    // Two rows where the staff is tall enough, one row with a wider margin where it is not.
    struct SCase {
        // Worked out for buttons of 22 pixels. A staff space of 8.0 gives two rows, a margin of 2
        // * 22 + 9 = 53 and solo below mute at (3, 24), since 22 * 9 / 8 is cut to 24. A staff
        // space of 6.0 gives one row, a margin of 4 * 22 + 15 = 103 and solo beside mute at (28,
        // 0).
        double staffSpace;
        bool oneRow;
        int margin;
        QPoint solo;
    } cases[] = {{8.0, false, 2 * 22 + 9, QPoint(3, 22 * 9 / 8)}, {6.0, true, 4 * 22 + 15, QPoint(22 + 6, 0)}};
    for (const SCase& c : cases) {
        // The layout depends only on the staff space and the arrangement, so a controls object
        // with no view is enough.
        CTrackControls layout(nullptr);
        layout.ComputeLayout(c.staffSpace, Part());
        EXPECT_EQ(layout.IsOneRow(), c.oneRow);
        EXPECT_EQ(layout.MarginWidth(), c.margin);
        EXPECT_EQ(layout.ButtonOffset(CTrackControls::kSolo), c.solo);
    }
}

// Sends real mouse events to the button rectangles, so the path from a click through the hit test
// to the edit is covered as a whole.
TEST_F(StaffCommandsTest, TrackControlsClicksMuteSoloAndSelect) {
    std::vector<KE::CStaffDescription*> shown = Shown();
    const KE::CSystem* top = Page()->GetSystems().front();
    CTrackControls& controls = m_view->TrackControls();
    m_view->GetTrackControlsMargin();
    KE::CStaffDescription* staff = shown[0];
    const QRect mute = controls.GetButtonRect(CTrackControls::kMute, staff->GetTrack(), top);
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, mute.center());
    EXPECT_EQ(UndoName(), "Staff Mute or Unmute");
    EXPECT_FALSE(staff->GetPlays());
    EXPECT_TRUE(controls.IsPressed(CTrackControls::kMute, staff));
    // With Shift held, the same button makes all staves play again and records a step of its own,
    // instead of acting as a plain toggle.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::ShiftModifier, mute.center());
    EXPECT_EQ(UndoName(), "Play All Staves");
    EXPECT_TRUE(staff->GetPlays());

    const QRect solo = controls.GetButtonRect(CTrackControls::kSolo, staff->GetTrack(), top);
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, solo.center());
    // Solo by the margin button is an undoable edit, which the undo just below relies on.
    EXPECT_EQ(UndoName(), "Change Staff Solo");
    EXPECT_TRUE(staff->GetSolo());
    m_view->OnCommand(2198);
    EXPECT_FALSE(staff->GetSolo());

    // Select: pressed only while the region holds the whole staff.
    const QRect select = controls.GetButtonRect(CTrackControls::kSelect, staff->GetTrack(), top);
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, select.center());
    EXPECT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kComplete);
    EXPECT_TRUE(controls.IsPressed(CTrackControls::kSelect, staff));
    // Cut back to the first two measures, the region no longer holds the whole staff, and the
    // button must come up again.
    SelectStaves(staff->GetTrack(), staff->GetTrack(), 0, 2);
    EXPECT_FALSE(controls.IsPressed(CTrackControls::kSelect, staff));
    // The staff menu's select takes the staff through to the song's end too.
    m_view->SetStaffMenuTrack(shown[1]->GetTrack());
    m_view->OnCommand(CStaffCommands::kCmdStaffMenuSelect);
    EXPECT_TRUE(controls.IsPressed(CTrackControls::kSelect, shown[1]));
    // Written as "not before" because a selection that runs past the conductor's end is as good as
    // one that stops on it.
    EXPECT_FALSE(m_view->Region().EndLocation < Song().GetConductor()->GetEndLocation());

    // Staff setup opens the set-up for the staff's track, in an edit of its own.
    KE::CTrack* setupOf = nullptr;
    // Stands in for the set-up window and notes the track it was opened for. Returning true
    // accepts it, and the step name is then expected.
    m_view->ProductHooks().staffSetup = [&](KE::CTrack* track) {
        setupOf = track;
        return true;
    };
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier,
                      controls.GetButtonRect(CTrackControls::kSetup, staff->GetTrack(), top).center());
    EXPECT_EQ(setupOf, staff->GetTrack());
    EXPECT_EQ(UndoName(), "Staff Setup");
}

TEST_F(StaffCommandsTest, TrackControlsNotInPageViewNorWhenHidden) {
    const KE::CSystem* top = Page()->GetSystems().front();
    KE::CTrack* track = Shown()[0]->GetTrack();
    // The rectangle is taken while the buttons are still shown. Later clicks at this place
    // therefore land exactly where the button used to be.
    const QRect mute = m_view->TrackControls().GetButtonRect(CTrackControls::kMute, track, top);
    EXPECT_GT(m_view->GetTrackControlsMargin(), 0);
    m_view->OnCommand(CStaffCommands::kCmdToggleStaffControls);
    EXPECT_FALSE(m_view->TrackControls().IsShown());
    EXPECT_EQ(m_view->GetTrackControlsMargin(), 0);
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, mute.center());
    EXPECT_TRUE(Shown()[0]->GetPlays()) << "hidden buttons take no click";
    // The controls are switched back on first, so the zero margin after the change of view cannot
    // come from this toggle.
    m_view->OnCommand(CStaffCommands::kCmdToggleStaffControls);
    m_view->SetPageView(false);
    EXPECT_EQ(m_view->GetTrackControlsMargin(), 0);
    // Both flags start as true, so a command update that left them untouched would fail the
    // checks.
    bool enabled = true, checked = true;
    QString text;
    m_view->OnUpdateCommand(CStaffCommands::kCmdToggleStaffControls, enabled, checked, text);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(checked);
    // The click handler is also called directly: false tells its caller that the click was not
    // taken by the controls.
    EXPECT_FALSE(CStaffCommands::OnStaffControlsClick(*m_view, mute.center(), false, false));
}

TEST_F(StaffCommandsTest, TrackControlsGetRoomInTheLayoutAndArePictured) {
    // Measured before the host is registered, so the difference later shows the room that was
    // added for the controls.
    const long before = Page()->GetSystems().front()->GetIndent();
    // The program's host answers the layout's request for the controls' room.
    CHostRequestHandler host;
    host.Register();
    // The existing layout is dropped first, so that the systems are built again and their indents
    // worked out anew.
    m_view->GetScore()->InvalidateSongLayout();
    m_view->EngraveAndLayout(KE::kAllMeasures, true);
    m_loaded->WaitForLayout();
    // The system is fetched again after the new layout instead of keeping a pointer from the old
    // one.
    const KE::CSystem* top = Page()->GetSystems().front();
    // One unit of difference is allowed for rounding between the margin and the indent.
    EXPECT_GE(top->GetIndent() - before, m_view->GetTrackControlsMargin() - 1);
    // One staff gets solo and the other is muted, so the picture shows buttons in their pressed
    // state too.
    Shown()[0]->SetSolo(nullptr, 1);
    Shown()[1]->SetPlays(nullptr, 0);
    m_view->update();
    const QImage image = m_view->grab().toImage();
    // Taken out before the ASSERT below, which can leave the test early.
    host.Unregister();
    ASSERT_TRUE(image.save(test::OutputPath("staff_track_controls.png")));
    // The mute button of the second staff is drawn where its rectangle is.
    const QRect mute = m_view->TrackControls().GetButtonRect(CTrackControls::kMute, Shown()[1]->GetTrack(), top);
    // Any colour but white at the button's centre shows that something was drawn there. The exact
    // look is not compared.
    EXPECT_NE(image.pixelColor(mute.center()), QColor(Qt::white));
}

// ---- measures and pitch display ----

TEST_F(StaffCommandsTest, DeletingTheLastMeasuresLeavesTheViewOnThePageBefore) {
    KE::CConductor* conductor = Song().GetConductor();
    const int count = conductor->GetMeasureCount();
    int offeredFirst = -1;
    // The numbers offered and returned count from 0. In a song of 32 measures this deletes 30 and
    // 31, which leaves 30 measures with 29 as the last, and that is the count - 3 checked below.
    m_view->CommandDialogs().deleteMeasures = [&](int& first, int& last) {
        offeredFirst = first;
        first = count - 2;
        last = count - 1;
        return true;
    };
    m_view->OnCommand(CMeasureCommands::kCmdDeleteMeasures);
    EXPECT_EQ(offeredFirst, 0);
    EXPECT_EQ(UndoName(), "Delete Measures");
    EXPECT_EQ(conductor->GetMeasureCount(), count - 2);
    // The view must not stay on a page that starts at a measure which is gone.
    EXPECT_EQ(m_view->GetCurrentPageMeasure() <= count - 3, true);
    EXPECT_EQ(m_view->LastStatusText(), QString());
}

TEST_F(StaffCommandsTest, CancelledRetranscriptionChangesNothing) {
    int asked = 0;
    // Returning false is how a dialog reports that it was cancelled, and the command must then
    // stop without a step.
    m_view->CommandDialogs().retranscribe = [&](std::vector<KE::CTrack*>&, KE::CTranscriptionOptions&) {
        ++asked;
        return false;
    };
    m_view->OnCommand(CMeasureCommands::kCmdRetranscribe);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(UndoName(), "");
    // Confirmed, it is one step.
    m_view->CommandDialogs().retranscribe = [&](std::vector<KE::CTrack*>& tracks, KE::CTranscriptionOptions&) {
        tracks = {Shown()[0]->GetTrack()};
        return true;
    };
    m_view->OnCommand(CMeasureCommands::kCmdRetranscribe);
    EXPECT_EQ(UndoName(), "Re-Transcribe Rhythms");
}

TEST_F(StaffCommandsTest, PitchDisplayChecksAreAlwaysOpposite) {
    // Reads the check marks of both commands and returns that of the transposed one. Both start as
    // false, so an update that sets neither also fails the comparison.
    auto checks = [this] {
        bool enabled = false, concert = false, transposed = false;
        QString text;
        m_view->OnUpdateCommand(CMeasureCommands::kCmdShowConcertPitches, enabled, concert, text);
        m_view->OnUpdateCommand(CMeasureCommands::kCmdShowTransposedPitches, enabled, transposed, text);
        EXPECT_NE(concert, transposed);
        return transposed;
    };
    Song().SetConcertPitchForAllParts(nullptr, false);
    EXPECT_FALSE(checks());
    // With more than one part the user is asked; No acts on the current part only.
    const int parts = Song().GetPartList()->GetCount();
    // The question is only asked when there is more than one part, so the rest of the test depends
    // on this.
    ASSERT_GT(parts, 1) << "the minuet has a part per staff besides the whole score";
    m_prompt.Queue(EPromptAnswer::No);
    m_view->OnCommand(CMeasureCommands::kCmdShowTransposedPitches);
    EXPECT_TRUE(checks());
    EXPECT_EQ(UndoName(), "Show Instrument Transposed Pitches");
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_TRUE(m_prompt.Prompts().back().text.startsWith(
        "Do you wish to show instrument pitch transpositions for all parts?\n\nChoose 'Yes' to apply to all parts."));
    EXPECT_NE(Part()->GetNext() ? Part()->GetNext() : Part()->GetPrev(), nullptr);
    // Takes the next part, or the one before if the current part is the last, to have one that a
    // No must leave alone.
    KE::CStaffArrangement* other = Part()->GetNext() ? Part()->GetNext() : Part()->GetPrev();
    EXPECT_FALSE(other->GetShowTransposedPitches()) << "No: the current part only";
    // Cancel differs from No: No still changes the current part, whereas Cancel changes nothing.
    m_prompt.Queue(EPromptAnswer::Cancel);
    m_view->OnCommand(CMeasureCommands::kCmdShowConcertPitches);
    EXPECT_TRUE(checks()) << "cancel leaves it as it was";
    m_view->OnCommand(CMeasureCommands::kCmdShowConcertPitches);
    EXPECT_FALSE(checks());
    EXPECT_EQ(UndoName(), "Show Concert Pitches");
}

// ---- font size, spacing and the view range ----

TEST(StaffFontSteps, FontSizeAndStretchSteps) {
    // Each size is fed back as the start of the next step, so one call gives the whole series from
    // a starting size.
    auto walk = [](int from, bool up, int steps) {
        std::vector<int> out;
        for (int i = 0; i < steps; ++i) out.push_back(from = CFontSpacingCommands::NextFontSize(from, up));
        return out;
    };
    // The sizes are uneven, going from 120 straight to 140, and the way down passes the same
    // values.
    EXPECT_EQ(walk(100, true, 3), (std::vector<int>{110, 120, 140}));
    EXPECT_EQ(walk(140, false, 3), (std::vector<int>{120, 110, 100}));
    // At the smallest size, 60, a further step down returns 60 again.
    EXPECT_EQ(walk(80, false, 4), (std::vector<int>{70, 60, 60, 60}));
    std::vector<int> stretch;
    // The loop has no step of its own, as the body moves b on. From 37 the first step lands on the
    // round value 40 rather than 47, and above 80 the steps grow from 10 to 20.
    for (int b = 37; stretch.size() < 6;) stretch.push_back(b = CFontSpacingCommands::NextStretch(b, true, true));
    EXPECT_EQ(stretch, (std::vector<int>{40, 50, 60, 70, 80, 100}));
    // At the limits of 300 and 25 a step returns the value unchanged, and a step that would pass
    // 300, as from 290, stops on it.
    EXPECT_EQ(CFontSpacingCommands::NextStretch(300, true, false), 300);
    EXPECT_EQ(CFontSpacingCommands::NextStretch(25, false, false), 25);
    EXPECT_EQ(CFontSpacingCommands::NextStretch(290, true, true), 300);
    // Steps down also depend on where they start: 5 from 40, and 20 from 100.
    EXPECT_EQ(CFontSpacingCommands::NextStretch(40, false, true), 35);
    EXPECT_EQ(CFontSpacingCommands::NextStretch(100, false, true), 80);
}

TEST_F(StaffCommandsTest, FontSizeAndSpacingCommandsAreUndoSteps) {
    KE::CSongFontManager* fonts = Song().GetSongFontManager();
    const int size = int(fonts->GetDefaultFontDescription(Part()).m_size);
    m_view->OnCommand(CFontSpacingCommands::kCmdFontSizeUp);
    EXPECT_EQ(UndoName(), "Increase Font Size");
    // The expected size comes from the step function itself, so the test holds for whatever size
    // the song starts with.
    EXPECT_EQ(int(fonts->GetDefaultFontDescription(Part()).m_size), CFontSpacingCommands::NextFontSize(size, true));
    m_view->OnCommand(2198);
    EXPECT_EQ(int(fonts->GetDefaultFontDescription(Part()).m_size), size);

    // 37 is not one of the round values, so a large step up only goes as far as 40. The status
    // text then has to name both numbers.
    Part()->SetHorizontalSpacing(nullptr, 37);
    m_view->OnCommand(CFontSpacingCommands::kCmdSpacingUpLarge);
    EXPECT_EQ(Part()->GetHorizontalSpacing(), 40);
    EXPECT_EQ(m_view->LastStatusText(), "Spacing changed from 37% to 40%");
    EXPECT_EQ(UndoName(), "Increase Horizontal Spacing");
    bool enabled = false, checked = false;
    QString tip;
    m_view->OnUpdateCommand(CFontSpacingCommands::kCmdSpacingDownSmall, enabled, checked, tip);
    // The tip states the current value, so it has to be made from the song at each update.
    EXPECT_EQ(tip, "Current horizontal stretch = 40%. Decrease small increment (H + Left Arrow)");

    SFontSizeAndSpacing shown;
    m_view->CommandDialogs().fontSizeAndSpacing = [&](SFontSizeAndSpacing& values) {
        // The values the dialog was opened with are kept before they are overwritten, so they can
        // be checked after the command.
        shown = values;
        values.fontSize = 160;
        values.stretch = 500;  // beyond the limit: taken as 300
        return true;
    };
    m_view->OnCommand(CFontSpacingCommands::kCmdFontSizeAndSpacing);
    EXPECT_EQ(shown.stretch, 40);
    // Size and spacing are changed together but must form a single step.
    EXPECT_EQ(UndoName(), "Set Font Size and Spacing");
    EXPECT_EQ(int(fonts->GetDefaultFontDescription(Part()).m_size), 160);
    EXPECT_EQ(Part()->GetHorizontalSpacing(), 300);
}

TEST_F(StaffCommandsTest, ViewRangeTextAndCommand) {
    // The minuet's view and song are released before the long song is opened. Open then sets
    // m_view again, and it must not be used in between.
    m_loaded.reset();
    Open(test::WriteLongSong(32), QSize(900, 700));
    // The stored range counts from 0 and stays 0 to 9 throughout. The first measure number only
    // shifts what is shown: with 0 the text reads 0 to 9 in brackets, with 1 it reads 1 to 10.
    Song().SetFirstMeasureNumber(0);
    Song().SetViewRangeStart(nullptr, 0);
    Song().SetViewRangeEnd(nullptr, 9);
    EXPECT_EQ(CFontSpacingCommands::ViewMeasureRangeText(*m_view), "View Measures (0 to 9) of (0 to 31)...");
    Song().SetFirstMeasureNumber(1);
    EXPECT_EQ(CFontSpacingCommands::ViewMeasureRangeText(*m_view), "View Measures 1 to 10 of 32...");
    m_view->CommandDialogs().viewMeasureRange = [](int& first, int& last) {
        // The dialog works with the shown numbers, so the stored 0 and 9 arrive as 1 and 10.
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 10);
        first = 3;
        last = 99;  // clamped to the song's last number
        return true;
    };
    m_view->OnCommand(CFontSpacingCommands::kCmdViewMeasureRange);
    EXPECT_EQ(UndoName(), "View Range of Measures");
    // The answers are turned back into stored values: 3 becomes 2, and 99 is first limited to 32
    // and then becomes 31.
    EXPECT_EQ(Song().GetViewRangeStart(), 2);
    EXPECT_EQ(Song().GetViewRangeEnd(), 31);
    // Playback has to start inside the visible range, so its position moves to the range's first
    // measure.
    EXPECT_EQ(m_view->PlaybackLocation().m_measure, 2);
}

}  // namespace staffcommandstest
}  // namespace CX
