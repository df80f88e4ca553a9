// The score view's grace-note messages, the commands that open dialogs, the
// metronome window, the select-mode sweep, the staff-control arrows, the
// paste of chord names and the template's page texts, on a real song in an
// offscreen view with scripted dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/HostRequestHandler.h"
#include "app/view/ClipboardCommands.h"
#include "app/view/DisplayCommands.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/TrackControls.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace viewdisplaytest {

using KE::CLocation;
using KE::CSlice;

// The view as it is while the engine plays.
class DisplayPlayingView : public CCantrixView {
public:
    using CCantrixView::CCantrixView;
    bool IsPlaying() const override { return playing; }
    bool playing = true;
};

// A handle that says when it goes, to see a message's record freed.
class DisplayCountedPtr : public KE::COndrelPtr {
public:
    DisplayCountedPtr(KE::CScore* score, int& gone) : KE::COndrelPtr(score), m_gone(gone) {}
    ~DisplayCountedPtr() override { ++m_gone; }
    KE::COndrelPtr* Clone() const override { return nullptr; }
    const CRuntimeClass* GetTargetClass() const override { return &KE::CSlur::classCSlur; }
    bool IsEqual(const KE::COndrelPtr&) const override { return false; }

protected:
    KE::COndrel* LookUp() const override { return nullptr; }

private:
    int& m_gone;
};

class ViewDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        m_view->JoinEditCycle();
    }
    KE::CSong& Song() { return *m_loaded->song; }
    KE::CUndoManager& Undo() { return *Song().GetActiveUndoManager(); }
    std::string UndoName() {
        char name[256] = {};
        return Undo().GetUndoName(name, sizeof name) < 0 ? std::string() : std::string(name);
    }
    KE::CTrack* FirstTrack() {
        KE::CStaffArrangement* part = Song().GetCurrentStaffArrangement();
        KE::CStaffDescription* staff = part ? part->GetFirstVisibleStaffDescription(true) : nullptr;
        return staff ? staff->GetTrack() : nullptr;
    }
    // The record of a grace chord at the measure's slice.
    std::unique_ptr<SGraceNoteRecord> Record(long measure, long ticks, unsigned command) {
        auto record = std::make_unique<SGraceNoteRecord>();
        record->track = FirstTrack();
        record->measure = measure;
        record->slice = CSlice::FromTicks(ticks);
        record->voice = 0;  // a single-voice staff
        record->toolCommand = command;
        return record;
    }
    static void Deliver() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::unique_ptr<test::CLoadedView> m_loaded;
    CCantrixView* m_view = nullptr;
    CScriptedPrompt m_prompt;
};

// ---- grace-note messages ----

TEST_F(ViewDisplayTest, GraceSlurThenAccentOfTheSameToolAreOneStep) {
    KE::CScore& score = *m_view->GetScore();
    // The first two notes of measure 1.
    std::vector<KE::CTrackMeasureNote*> notes;
    FirstTrack()->CollectNotesInRange(CLocation(1, KE::g_sliceZero), CLocation(2, KE::g_sliceZero), notes, true);
    ASSERT_GE(notes.size(), 2u);
    const CLocation at = notes[0]->GetStartLocation();
    const CLocation next = notes[1]->GetStartLocation();
    ASSERT_EQ(at.m_measure, 1);
    KE::CConductor& conductor = *Song().GetConductor();
    const int ticks = int(conductor.GetTickOfLocation(next) - conductor.GetTickOfLocation(at));
    ASSERT_GT(ticks, 0);
    KE::CChord* first = KE::FindChordAt(score, FirstTrack(), 1, at.m_slice, 0);
    ASSERT_NE(first, nullptr);
    const int steps = Undo().GetCount();
    const std::string nameBefore = UndoName();
    constexpr unsigned kTool = 41234;

    CDisplayCommands::PostGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddSlurToGraceNote, ticks,
                                           Record(1, at.m_slice.ToTicks(), kTool));
    EXPECT_EQ(Undo().GetCount(), steps) << "posted, not yet delivered";
    Deliver();
    ASSERT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Slur to Grace Note");
    m_loaded->WaitForLayout();
    KE::CSlur* slur = KE::FindSlurAt(score, FirstTrack(), 1, at.m_slice, 0);
    ASSERT_NE(slur, nullptr);

    // The accent right after it, from the same tool, joins that step.
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddAccentToGraceNoteSlur, 2,
                                         Record(1, at.m_slice.ToTicks(), kTool));
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    m_loaded->WaitForLayout();
    first = KE::FindChordAt(score, FirstTrack(), 1, at.m_slice, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetArticulation(), nullptr);
    // From another tool it is a step of its own.
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddAccentToGraceNoteSlur, 0,
                                         Record(1, next.m_slice.ToTicks(), kTool + 1));
    EXPECT_EQ(Undo().GetCount(), steps + 2);
    EXPECT_EQ(UndoName(), "Add Accent to Grace Note Slur");

    // Refitting the slur through its handle.
    m_loaded->WaitForLayout();
    slur = KE::FindSlurAt(score, FirstTrack(), 1, at.m_slice, 0);
    ASSERT_NE(slur, nullptr);
    auto refit = std::make_unique<SGraceNoteRecord>();
    refit->slur.reset(slur->CreatePtr());
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgRefitSlurToGraceNote, 0, std::move(refit));
    EXPECT_EQ(Undo().GetCount(), steps + 3);
    EXPECT_EQ(UndoName(), "Refit to Grace Note");

    // Undo takes the slur and its accent away together.
    m_view->OnCommand(CEditCycle::kUndoCommand);
    m_view->OnCommand(CEditCycle::kUndoCommand);
    m_view->OnCommand(CEditCycle::kUndoCommand);
    EXPECT_EQ(UndoName(), nameBefore);
    m_loaded->WaitForLayout();
    EXPECT_EQ(KE::FindSlurAt(score, FirstTrack(), 1, at.m_slice, 0), nullptr);
}

TEST_F(ViewDisplayTest, GraceRecordsAreFreedOnEveryPath) {
    int gone = 0;
    // The handle belongs to the score of the view the record goes to.
    CQVView* owner = m_view;
    auto withHandle = [&](long measure) {
        auto record = Record(measure, 0, 0);
        record->slur = std::make_unique<DisplayCountedPtr>(owner->GetScore(), gone);
        return record;
    };
    const int steps = Undo().GetCount();
    // Handled, missing chord, unknown message: each frees its record and changes nothing.
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgRefitSlurToGraceNote, 0, withHandle(1));
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddAccentToGraceNoteSlur, 1, withHandle(9999));
    CDisplayCommands::OnGraceNoteMessage(*m_view, 4711, 0, withHandle(1));
    // A slur to a place without a chord makes no step.
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddSlurToGraceNote, 1, withHandle(9999));
    EXPECT_EQ(gone, 4);
    EXPECT_EQ(Undo().GetCount(), steps);

    // Queued to a view that goes before it is delivered.
    CDisplayCommands::PostGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddSlurToGraceNote, 480, withHandle(1));
    m_loaded->view.reset();
    Deliver();
    EXPECT_EQ(gone, 5);

    // While playing nothing happens, and the record goes all the same.
    DisplayPlayingView playing(nullptr, m_loaded->song.get());
    owner = &playing;
    CDisplayCommands::PostGraceNoteMessage(playing, CDisplayCommands::kMsgAddSlurToGraceNote, 480, withHandle(1));
    Deliver();
    EXPECT_EQ(gone, 6);
    EXPECT_EQ(Undo().GetCount(), steps);
}

// ---- commands that open dialogs ----

TEST_F(ViewDisplayTest, DialogCommandsAskTheirSlotsAndChordNamesFollowHideTypes) {
    CViewCommandDialogs& d = m_view->CommandDialogs();
    std::vector<int> asked;
    d.instrumentNameOptions = [&](CCantrixView&) { asked.push_back(CDisplayCommands::kCmdInstrumentNameOptions); };
    d.measureNumbers = [&](CCantrixView&) { asked.push_back(CDisplayCommands::kCmdMeasureNumbers); };
    d.songInfo = [&](CCantrixView&) { asked.push_back(CDisplayCommands::kCmdSongTitleAndAuthors); };
    d.repeatInstructions = [&](CCantrixView&) { asked.push_back(CDisplayCommands::kCmdRepetitionInstructions); };
    d.chordNameStyles = [&](CCantrixView&) { asked.push_back(CDisplayCommands::kCmdChordNameDisplayStyles); };
    d.singAlongPart = [&](CCantrixView&, int mode) { asked.push_back(CDisplayCommands::kCmdSingAlongPart + mode); };
    d.partsDialog = [&](CCantrixView&, int mode) { asked.push_back(CDisplayCommands::kCmdDisplayOrDefinePart + mode); };
    int first = -1, last = -1;
    d.chordTranscription = [&](CCantrixView&, int f, int l) {
        asked.push_back(CDisplayCommands::kCmdTranscribeChordNames);
        first = f;
        last = l;
    };
    const std::vector<int> ids = {
        CDisplayCommands::kCmdInstrumentNameOptions,  CDisplayCommands::kCmdMeasureNumbers,
        CDisplayCommands::kCmdSongTitleAndAuthors,    CDisplayCommands::kCmdRepetitionInstructions,
        CDisplayCommands::kCmdChordNameDisplayStyles, CDisplayCommands::kCmdSingAlongPart,
        CDisplayCommands::kCmdDisplayOrDefinePart};
    for (int id : ids) EXPECT_TRUE(m_view->OnCommand(id)) << id;
    EXPECT_EQ(asked, ids);

    // The hide-types dialog ending with "transcribe chord names" opens that window next.
    asked.clear();
    d.hideTypesOfObjects = [&](CCantrixView&) { return int(CDisplayCommands::kCmdTranscribeChordNames); };
    m_view->OnCommand(CDisplayCommands::kCmdShowHideTypesOfObjects);
    EXPECT_TRUE(asked.empty());
    Deliver();
    ASSERT_EQ(asked, std::vector<int>{CDisplayCommands::kCmdTranscribeChordNames});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, Song().GetConductor()->GetMeasureCount() - 1);

    // Unset slots count as cancelled: no step.
    const int steps = Undo().GetCount();
    CViewCommandDialogs empty;
    d = empty;
    for (int id : ids) m_view->OnCommand(id);
    m_view->OnCommand(CDisplayCommands::kCmdRestingStavesOptions);
    m_view->OnCommand(CDisplayCommands::kCmdMultipleStavesPart);
    EXPECT_EQ(Undo().GetCount(), steps);
}

TEST_F(ViewDisplayTest, StaffSetupOfAllStavesComesBackAfterThePartList) {
    const int steps = Undo().GetCount();
    std::vector<int> answers = {48931, 0, 48931, 1};
    std::vector<int> seen;
    int partLists = 0;
    KE::CTrack* offered = nullptr;
    m_view->CommandDialogs().multiStaffSetup = [&](CCantrixView&, KE::CTrack* first) {
        offered = first;
        seen.push_back(answers.front());
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    m_view->CommandDialogs().partsDialog = [&](CCantrixView&, int mode) { partLists += mode; };
    // The part list, then cancelled: no step.
    m_view->OnCommand(32785);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(partLists, 1);
    EXPECT_EQ(offered, FirstTrack());
    EXPECT_EQ(Undo().GetCount(), steps);
    // The part list, then OK: one step.
    m_view->OnCommand(32785);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(partLists, 2);
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Staff Setup");
}

TEST_F(ViewDisplayTest, RestingStavesOptionsAreOneStepAndCancelLeavesNone) {
    const int steps = Undo().GetCount();
    const bool initial = Song().GetHideRestingStaves() != 0;
    SRestingStavesOptions offered;
    m_view->CommandDialogs().restingStavesOptions = [&](SRestingStavesOptions& o) {
        offered = o;
        return false;
    };
    m_view->OnCommand(CDisplayCommands::kCmdRestingStavesOptions);
    EXPECT_EQ(Undo().GetCount(), steps);
    EXPECT_EQ(offered.hide, initial);
    m_view->CommandDialogs().restingStavesOptions = [&](SRestingStavesOptions& o) {
        o.hide = !initial;
        o.relayout = true;
        return true;
    };
    m_view->OnCommand(CDisplayCommands::kCmdRestingStavesOptions);
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Hide/Show Resting Staves");
    EXPECT_EQ(Song().GetHideRestingStaves() != 0, !initial);
    m_view->OnCommand(CEditCycle::kUndoCommand);
    EXPECT_EQ(Song().GetHideRestingStaves() != 0, initial);
}

TEST_F(ViewDisplayTest, MetronomeWindowIsMadeOnceThenOnlyFocused) {
    // Without the dialog the program's stand-in answers the command.
    EXPECT_FALSE(m_view->OnCommand(CDisplayCommands::kCmdMetronomeSetup));
    QWidget main;
    main.setGeometry(100, 100, 800, 600);
    int made = 0;
    m_view->CommandDialogs().metronome = [&](CCantrixView&) {
        ++made;
        auto* window = new QWidget(nullptr, Qt::Dialog);
        window->resize(200, 100);
        return window;
    };
    // Not opened while the song plays.
    DisplayPlayingView playing(nullptr, m_loaded->song.get());
    playing.CommandDialogs().metronome = m_view->CommandDialogs().metronome;
    EXPECT_TRUE(playing.OnCommand(CDisplayCommands::kCmdMetronomeSetup));
    EXPECT_EQ(made, 0);

    EXPECT_TRUE(m_view->OnCommand(CDisplayCommands::kCmdMetronomeSetup));
    QWidget* window = CDisplayCommands::OpenMetronomeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(m_view->OnCommand(CDisplayCommands::kCmdMetronomeSetup));
    // Once open, even while playing, it is only focused.
    EXPECT_TRUE(playing.OnCommand(CDisplayCommands::kCmdMetronomeSetup));
    EXPECT_EQ(made, 1);
    window->close();
    Deliver();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CDisplayCommands::OpenMetronomeWindow(), nullptr);
}

// ---- the select-mode sweep ----

TEST_F(ViewDisplayTest, SelectModeDragSweepsObjectsIntoTheSelection) {
    KE::CScore& score = *m_view->GetScore();
    KE::CNoteHead* head = KE::FindNoteHeadAt(score, FirstTrack(), 1, CSlice::FromTicks(0), 0, 3);
    ASSERT_NE(head, nullptr);
    auto dc = m_view->ClientContextForRegion();
    const KE::CRect b = head->GetAbsoluteHitBounds(dc.get());
    const QRect device = m_view->PageToDevice(QRect(int(b.left), int(b.top), int(b.Width()), int(b.Height())));
    // As the tools have it in select mode with the note palette.
    m_view->SetSelectableClasses({KE::CScoreServices::Get()->NoteHeadClass()});
    // A plain press above the note, then down through it with the button held.
    const QPoint start(device.center().x(), device.top() - 30);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_EQ(score.GetSelectionCount(), 0);
    for (const QPoint& p : {QPoint(start.x(), device.center().y()), QPoint(start.x() + 1, device.bottom() + 6)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(m_view->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_view, &move);
    }
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(start.x() + 1, device.bottom() + 6));
    EXPECT_TRUE(score.GetSelection()->IsSelected(head));
    EXPECT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kNoRange) << "no region from a plain drag";

    // A press on a note leaves the drag to the tools: no sweep.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, device.center());
    ASSERT_TRUE(score.GetSelection()->IsSelected(head));
    EXPECT_FALSE(m_view->DisplayState().dragArmed);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, device.center());

    // Moves after the release select nothing more.
    score.ClearSelection(false);
    QMouseEvent after(QEvent::MouseMove, QPointF(device.center()), QPointF(m_view->mapToGlobal(device.center())),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view, &after);
    EXPECT_EQ(score.GetSelectionCount(), 0);
}

// ---- the tools' feedback picture and the mouse cursor ----

TEST_F(ViewDisplayTest, FeedbackPictureIsKeptUntilRestoredAndCursorCallsDoNotStack) {
    EXPECT_EQ(CDisplayCommands::RestoreFeedbackBackground(*m_view, true, false), 0) << "nothing kept yet";
    const QRect area(20, 30, 40, 25);
    CDisplayCommands::SaveFeedbackBackground(*m_view, area);
    EXPECT_EQ(m_view->DisplayState().feedback.size(), area.size());
    // Kept over a restore without freeing, gone after one that frees.
    EXPECT_EQ(CDisplayCommands::RestoreFeedbackBackground(*m_view, false, false), 1);
    EXPECT_EQ(CDisplayCommands::RestoreFeedbackBackground(*m_view, true, false), 1);
    EXPECT_EQ(CDisplayCommands::RestoreFeedbackBackground(*m_view, true, false), 0);
    // Off the window nothing is kept.
    CDisplayCommands::SaveFeedbackBackground(*m_view, QRect(-100, -100, 10, 10));
    EXPECT_TRUE(m_view->DisplayState().feedback.isNull());

    CDisplayCommands::HideMouseCursor(*m_view);
    CDisplayCommands::HideMouseCursor(*m_view);
    EXPECT_EQ(m_view->cursor().shape(), Qt::BlankCursor);
    // One show undoes any number of hides; restoring may show it too.
    CDisplayCommands::SaveFeedbackBackground(*m_view, area);
    CDisplayCommands::RestoreFeedbackBackground(*m_view, true, true);
    EXPECT_NE(m_view->cursor().shape(), Qt::BlankCursor);
    EXPECT_FALSE(m_view->DisplayState().cursorHidden);
}

// ---- the status bar in add mode ----

TEST_F(ViewDisplayTest, StatusTextsTakeTheToolsPlaceInAddMode) {
    auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    const QPoint at(m_view->width() / 2, m_view->height() / 2);
    QCursor::setPos(m_view->mapToGlobal(at));
    ASSERT_EQ(m_view->mapFromGlobal(QCursor::pos()), at);
    const QString pageTrack = m_view->TrackUnderMouseText();
    const QString pageLocation = m_view->LocationUnderMouseText();
    // The note tool's insertion point in add mode wins over the page's hit test.
    QPoint asked;
    bool adding = true;
    m_view->ProductHooks().toolLocationAt = [&](QPoint point, KE::CTrack*& track, CLocation& location) {
        asked = point;
        if (!adding) return false;
        track = FirstTrack();
        location = CLocation(3, CSlice::FromTicks(240));
        return true;
    };
    EXPECT_EQ(m_view->TrackUnderMouseText(), QString::fromStdString(FirstTrack()->GetName()));
    const int first = Song().GetFirstMeasureNumber();
    EXPECT_EQ(m_view->LocationUnderMouseText(), QStringLiteral("%1/1/240").arg(3 + first));
    EXPECT_EQ(asked, at);
    adding = false;
    EXPECT_EQ(m_view->TrackUnderMouseText(), pageTrack);
    EXPECT_EQ(m_view->LocationUnderMouseText(), pageLocation);
}

// The status bar hit-tests the place under the mouse again only when its
// context moved: an edit on the page shown moves it; a layout that starts
// after the page shown leaves it, whatever page objects it makes.
TEST_F(ViewDisplayTest, PlaceUnderTheMouseMovesWithEditsOnThePageShown) {
    const CShellView::SUnderMouse start = m_view->UnderMouseContext();
    ASSERT_GE(start.pageIndex, 0);
    KE::CScorePage* page = m_view->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    std::vector<KE::CTrackMeasureNote*> notes;
    FirstTrack()->CollectNotesInRange(CLocation(1, KE::g_sliceZero), CLocation(2, KE::g_sliceZero), notes, true);
    ASSERT_GE(notes.size(), 2u);
    const CLocation at = notes[0]->GetStartLocation();
    KE::CConductor& conductor = *Song().GetConductor();
    const int ticks = int(conductor.GetTickOfLocation(notes[1]->GetStartLocation()) - conductor.GetTickOfLocation(at));
    const int steps = Undo().GetCount();
    CDisplayCommands::OnGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddSlurToGraceNote, ticks,
                                         Record(1, at.m_slice.ToTicks(), 41234));
    ASSERT_EQ(Undo().GetCount(), steps + 1);
    m_loaded->WaitForLayout();
    const CShellView::SUnderMouse edited = m_view->UnderMouseContext();
    EXPECT_FALSE(edited == start);
    // Nothing laid out since: the same place.
    EXPECT_TRUE(edited == m_view->UnderMouseContext());
    // A layout from after the page shown leaves it.
    m_view->OnCommand(CEditCycle::kUndoCommand);
    m_loaded->WaitForLayout();
    EXPECT_FALSE(edited == m_view->UnderMouseContext());
}

TEST(ViewUnderMouseTest, LayoutsAfterThePageShownLeaveThePlaceUnderTheMouse) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(900, 500), false);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CCantrixView& view = *loaded->view;
    KE::CScore& score = *view.GetScore();
    ASSERT_GE(score.GetPageCount(), 3);
    const CShellView::SUnderMouse start = view.UnderMouseContext();
    ASSERT_EQ(start.pageIndex, 0);
    const long last = view.GetCurrentPage()->GetLastMeasure();
    // Measures of a later page engraved and laid out again.
    for (long measure : {last + 2, long(score.GetPage(2)->GetFirstMeasure())}) {
        loaded->song->MarkConductorMeasureDirty(measure);
        view.EngraveAndLayout(measure, true);
        loaded->WaitForLayout();
        EXPECT_TRUE(start == view.UnderMouseContext()) << measure;
    }
    // A measure of the page shown: the place is asked again.
    loaded->song->MarkConductorMeasureDirty(last);
    view.EngraveAndLayout(last, true);
    loaded->WaitForLayout();
    EXPECT_FALSE(start == view.UnderMouseContext());
}

// ---- track controls on staves taller and shorter than two buttons ----

TEST_F(ViewDisplayTest, TrackControlsTakeTwoRowsOnlyWhereTheStaffPitchHoldsThem) {
    CTrackControls& controls = m_view->TrackControls();
    controls.SetShown(true);
    // The program's host answers the layout's request for the controls' room.
    CHostRequestHandler host;
    host.Register();
    for (int zoom : {100, 200, 400}) {
        m_view->SetZoomPercent(zoom);
        m_view->GetScore()->InvalidateSongLayout();
        m_view->EngraveAndLayout(KE::kAllMeasures, true);
        m_loaded->WaitForLayout();
        m_view->GetTrackControlsMargin();
        auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
        ASSERT_NE(page, nullptr);
        const KE::CSystem* top = page->GetSystems().front();
        std::vector<QRect> staves;
        KE::CStaffArrangement* part = Song().GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
             s = part->GetNextStaffDescription(pos, false)) {
            if (!s->GetTrack() || s->GetTrack()->IsConductor()) continue;
            QRect all;
            for (int id :
                 {CTrackControls::kMute, CTrackControls::kSolo, CTrackControls::kSetup, CTrackControls::kSelect})
                all |= controls.GetButtonRect(id, s->GetTrack(), top);
            staves.push_back(all);
        }
        ASSERT_EQ(staves.size(), 2u);
        // Two rows are twice as tall as one, and never reach the next staff's buttons.
        EXPECT_EQ(staves[0].height(), controls.IsOneRow() ? 22 : 22 * 9 / 8 + 22) << zoom;
        EXPECT_FALSE(staves[0].intersects(staves[1])) << zoom;
        EXPECT_EQ(controls.MarginWidth(), controls.IsOneRow() ? 4 * 22 + 15 : 2 * 22 + 9);
        if (zoom == 400) {
            EXPECT_FALSE(controls.IsOneRow());
            ASSERT_TRUE(m_view->grab().save(test::OutputPath("view_track_controls_two_rows.png")));
        }
    }
    host.Unregister();
}

// ---- staff-control arrows ----

TEST(ViewDisplayArrow, ArrowCornersPointWhereAskedAndDrawDithered) {
    const QRect rect(10, 20, 20, 40);
    // Up: the tip at the top middle, the head 50 % of the length, a shaft half as broad.
    const QPolygon up = CTrackControls::StaffControlArrowPoints(rect, 0, 50, 50);
    ASSERT_EQ(up.size(), 7);
    EXPECT_EQ(up[0], QPoint(20, 20));
    EXPECT_EQ(up[1], QPoint(30, 40));
    EXPECT_EQ(up[2], QPoint(25, 40));
    EXPECT_EQ(up[3], QPoint(25, 60));
    EXPECT_EQ(up[6], QPoint(10, 40));
    const QPolygon down = CTrackControls::StaffControlArrowPoints(rect, 1, 50, 50);
    EXPECT_EQ(down[0], QPoint(20, 60));
    // Sideways the length runs along the width.
    const QPolygon left = CTrackControls::StaffControlArrowPoints(QRect(0, 0, 40, 20), 2, 50, 50);
    EXPECT_EQ(left[0], QPoint(0, 10));
    const QPolygon right = CTrackControls::StaffControlArrowPoints(QRect(0, 0, 40, 20), 3, 50, 50);
    EXPECT_EQ(right[0], QPoint(40, 10));
    for (int bad : {0, 100}) {
        EXPECT_TRUE(CTrackControls::StaffControlArrowPoints(rect, 0, bad, 50).isEmpty());
        EXPECT_TRUE(CTrackControls::StaffControlArrowPoints(rect, 0, 50, bad).isEmpty());
    }

    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CTrackControls::DrawStaffControlArrow(painter, QRect(4, 4, 30, 50), 0, 50, 50, 1, Qt::black, Qt::blue, false,
                                              false, false);
        CTrackControls::DrawStaffControlArrow(painter, QRect(44, 4, 30, 50), 1, 50, 50, 1, Qt::black, Qt::blue, true,
                                              false, false);
    }
    ASSERT_TRUE(image.save(test::OutputPath("view_staff_arrows.png")));
    // Filled inside; dithered, neighbouring pixels differ inside its shaft.
    EXPECT_EQ(image.pixelColor(19, 40), QColor(Qt::blue));
    EXPECT_NE(image.pixel(59, 20), image.pixel(60, 20));
}

// ---- chord names on paste and the template's page texts ----

TEST_F(ViewDisplayTest, PasteTakesChordNamesOnlyWhereTheDestinationHasNone) {
    KE::CScore& score = *m_view->GetScore();
    KE::CConductor& conductor = *Song().GetConductor();
    ASSERT_TRUE(m_view->BeginEdit(QStringLiteral("Add Chord Names")));
    KE::CEngraveChordName* source = KE::CChordSymbols::AddChordName(score, CLocation(0, CSlice::FromTicks(0)), false);
    KE::CEngraveChordName* standing = KE::CChordSymbols::AddChordName(score, CLocation(4, CSlice::FromTicks(0)), false);
    ASSERT_TRUE(source && standing);
    source->SetText(Song().GetActiveUndoManager(), "Amin");
    standing->SetText(Song().GetActiveUndoManager(), "G7");
    m_view->EndEdit(true);

    CRangeSelection& region = m_view->Region();
    auto select = [&](int from, int to) {
        region.State = KE::CRangeSelectionEngine::kComplete;
        region.FromTrack = region.ToTrack = FirstTrack();
        region.StartLocation = CLocation(from, KE::g_sliceZero);
        region.EndLocation = CLocation(to, KE::g_sliceZero);
    };
    select(0, 1);
    m_view->OnCommand(CClipboardCommands::kCmdCopy);
    // Into measures without chord names the copied one comes along.
    select(2, 3);
    m_view->OnCommand(CClipboardCommands::kCmdPaste);
    EXPECT_EQ(UndoName(), "Edit Paste");
    KE::CEngraveChordName* pasted = KE::CChordSymbols::FindChordName(conductor, CLocation(2, KE::g_sliceZero));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetTextValue(), "Amin");
    // Where one stands, it stays.
    select(4, 5);
    m_view->OnCommand(CClipboardCommands::kCmdPaste);
    EXPECT_EQ(UndoName(), "Edit Paste");
    KE::CEngraveChordName* kept = KE::CChordSymbols::FindChordName(conductor, CLocation(4, KE::g_sliceZero));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetTextValue(), "G7");
}

TEST_F(ViewDisplayTest, TemplatePageTextsComeOverAndADamagedTemplateChangesNothing) {
    auto pageTexts = [](KE::CSong& song) {
        auto* list = KE::CEngravePageTextList::GetOrAdd(nullptr, song, false);
        return list ? int(list->GetCount()) : 0;
    };
    // A template with two page texts more than its import gave it.
    auto other = test::OpenView(test::WriteLongSong(4), QSize(600, 400), false);
    ASSERT_TRUE(other);
    KE::CEngravePageTextList* texts = KE::CEngravePageTextList::GetOrAdd(nullptr, *other->song, true);
    (new KE::CEngravePageText(nullptr, texts))->SetText(nullptr, "<songtitle>");
    (new KE::CEngravePageText(nullptr, texts))->SetText(nullptr, "Page <page>");
    const int templateTexts = int(texts->GetCount());
    ASSERT_GE(templateTexts, 2);
    const QString path = test::OutputPath("view_template.ond");
    ASSERT_TRUE(other->song->SaveToFile(path.toStdString()).ok);
    other.reset();

    const int before = pageTexts(Song());
    // Missing, then cut short: nothing changes.
    EXPECT_FALSE(CDisplayCommands::ApplyTemplatePageTexts(Song(), test::OutputPath("no-such-template.ond")));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const QString damaged = test::OutputPath("view_template_damaged.ond");
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    EXPECT_FALSE(CDisplayCommands::ApplyTemplatePageTexts(Song(), damaged));
    EXPECT_EQ(pageTexts(Song()), before);

    EXPECT_TRUE(CDisplayCommands::ApplyTemplatePageTexts(Song(), path));
    EXPECT_EQ(pageTexts(Song()), before + templateTexts);
}

}  // namespace viewdisplaytest
}  // namespace CX
