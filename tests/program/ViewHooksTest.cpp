// What the score view asks of the rest of the program, reached the way a
// user reaches it: insert measures, two-hand recording, practice loops,
// the playback position set by a click, the staff menu and step-time entry.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <vector>

#include "ProgramFixture.h"
#include "app/dialogs/MeterDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CommandId.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "app/view/PracticeCommands.h"
#include "app/view/RangeSelection.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/layout/Page.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Drives the program the way a user does, with typed codes, frame commands, mouse events and MIDI
// bytes, then reads the outcome from the song, the view, the undo name and the playback engine.
// Each test calls Open first, because Song and Conductor dereference the active view without a
// check. Input is followed by a settling call or a timed wait, since commands, layout and playback
// finish in later turns of the event loop. Modal dialogs go through RunWithDialog, which swaps out
// the window watcher and answers the dialog from a timer.
class ViewHooksTest : public ProgramFixture {
protected:
    // Returns void because the ASSERT macros of gtest leave the function with a bare return.
    void Open() {
        ASSERT_TRUE(StartOn(SmallSong(8)));
        SettleLayout();
        ASSERT_NE(View(), nullptr);
    }
    // The held keys live in a singleton that outlives the test, so a key left down by an aborted
    // test would change the clicks of the next one. Playback is stopped while the view still
    // exists, before the base class takes the program down.
    void TearDown() override {
        CHeldKeys::Instance().Clear();
        if (CCantrixView* view = View(); view && view->IsPlaying()) view->StopPlayback(true, false);
        ProgramFixture::TearDown();
    }
    // Null when there is no active view or it is of another class; TearDown relies on this after a
    // failed start.
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    KE::CSong& Song() const { return *View()->GetSong(); }
    KE::CConductor& Conductor() const { return *Song().GetConductor(); }
    // Static, so that the capture-free lambdas given to WaitFor can call it.
    static KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }

    // The buffer starts zeroed, so the result is an empty string if no name is written.
    std::string UndoName() const {
        char name[256] = {};
        Song().GetUndoManager()->GetUndoName(name, sizeof name);
        return name;
    }
    // Rebuilt from the current arrangement at each call, so staves made or dropped by a command
    // show up at once. Descriptions without a track and the conductor's track are left out, and
    // the indices used in the tests count only what remains.
    std::vector<KE::CTrack*> Staves() const {
        std::vector<KE::CTrack*> tracks;
        KE::CStaffArrangement* part = Song().GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
             s = part->GetNextStaffDescription(pos, false))
            if (s->GetTrack() && !s->GetTrack()->IsConductor()) tracks.push_back(s->GetTrack());
        return tracks;
    }
    // A device point inside the staff of the track at the start of the measure.
    QPoint StaffPoint(KE::CTrack* track, long measure) const {
        auto* page = dynamic_cast<KE::CPage*>(View()->GetCurrentPage());
        KE::CPoint at;
        // A missing page or a location that is not laid out gives (-1, -1); tests check for a
        // negative x before they use the point.
        if (!page || !page->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(0)), at))
            return {-1, -1};
        // The offsets are added in page units, before the conversion, to move from the reported
        // staff point into the staff. PageToDevice takes a rectangle, hence the 1 by 1 one whose
        // corner is the answer.
        return View()->PageToDevice(QRect(int(at.x) + 40, int(at.y) + 96, 1, 1)).topLeft();
    }
    // sendEvent delivers synchronously and does not take ownership, so the events can live on the
    // stack. The release lists no held buttons because the left one is already up by then.
    void Click(QPoint point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, View()->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(View(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, View()->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(View(), &release);
        Settle();
    }
    // The characters go straight to the frame without key events; the settling afterwards gives
    // the command behind the code its turn to run.
    void Type(const char* code) {
        for (QChar c : QString::fromLatin1(code)) program->Frame()->OnTypedCharacter(c, false);
        Settle();
    }
    // Runs the command, or types its quick code; `act` gets the modal dialog
    // it opens while that dialog's loop runs and may accept it (the window
    // watcher stands aside meanwhile; a dialog left open is cancelled).
    void RunWithDialog(const std::function<void()>& run, const std::function<void(QWidget*)>& act) {
        watcher.reset();
        // A typed code runs its command a turn later: the answer waits for the dialog.
        auto* poll = new QTimer(qApp);
        int turns = 0;
        bool done = false;
        // The counters are captured by reference, which holds because this function does not
        // return before the wait below ends; the timer pointer and the action are copied.
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, act, &turns, &done] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each empty tick counts once: at 20 ms a tick, the 250th comes after about 5 seconds
            // and lets the action run with a null dialog, so actions have to cope with null.
            if (!modal && ++turns < 250) return;
            done = true;
            // Stopped before the action runs, because the action may open a nested event loop in
            // which another tick would call it again. Deletion is deferred since the timer is
            // still emitting its signal here.
            poll->stop();
            poll->deleteLater();
            act(modal);
            // The modal widget is looked up afresh, as the action may have closed its dialog.
            // Rejecting one that remains ends the loop it runs.
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget())) left->reject();
        });
        // Started before the command, because a command that opens its dialog directly returns
        // only when the dialog closes; the tick then fires inside the dialog's own loop.
        poll->start(20);
        run();
        // Longer than the 5 seconds the timer needs to give up, so the flag is set before this
        // wait runs out.
        WaitFor([&] { return done; }, 8000);
        SettleLayout();
        watcher = std::make_unique<CWindowWatcher>();
        watcher->Watch(program->App().GetMainWindow());
    }
    template <class T>
    static T* Field(QWidget* dialog, const char* name) {
        // Matches both the object name and the widget type; null for a null dialog or when nothing
        // fits.
        return dialog ? dialog->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    static QPushButton* Button(QWidget* dialog, const QString& text) {
        // The button text has to match exactly. A null dialog gives an empty list and so a null
        // result.
        for (QPushButton* b : dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
};

// ---- insert measures ----

struct SInsertCase {
    const char* how;  // a quick code, or null: the menu command
    // True inserts before the measure given by number; false adds at the end, and number is then
    // not used.
    bool insert;
    int number;  // measure number shown to the user
    int count;
    int meterChoice;  // -1: as proposed
    // Zero-based, so measure number 3 is index 2; -1 stands for the measure count before the
    // command, the first index past the old end.
    int firstNew;     // index of the first new measure
};

TEST_F(ViewHooksTest, InsertMeasuresAsksWhereHowManyAndInWhichMeter) {
    Open();
    const SInsertCase cases[] = {
        {"qim", true, 3, 2, 2, 2},     // two 3/4 measures before measure 3
        {"qam", false, 0, 1, -1, -1},  // one at the end, in the last measure's meter
        {nullptr, true, 1, 1, 6, 0},   // the menu: one 2/4 measure at the very start
    };
    for (const SInsertCase& c : cases) {
        SCOPED_TRACE(c.how ? c.how : "menu");
        // Read again for each row, because the rows build on one another: the first adds two
        // measures, the next two add one each.
        const int before = Conductor().GetMeasureCount();
        // The action returns quietly when another dialog or none appears; this flag turns that
        // into a failure.
        bool shown = false;
        // Both arms of the conditional need the same type, so the command's result is cast to void
        // to match Type.
        RunWithDialog([&] { c.how ? Type(c.how) : (void)program->Frame()->OnCmdMsg(CommandId::MeasuresInsert); },
                      [&](QWidget* w) {
                          auto* dialog = dynamic_cast<CInsertMeasureDlg*>(w);
                          if (!dialog) return;
                          shown = true;
                          // Without a region the proposal is the end of the song.
                          EXPECT_TRUE(dialog->AddAtEndRadio()->isChecked());
                          (c.insert ? dialog->InsertRadio() : dialog->AddAtEndRadio())->setChecked(true);
                          if (c.insert) dialog->NumberEdit()->setText(QString::number(c.number));
                          dialog->CountEdit()->setText(QString::number(c.count));
                          if (c.meterChoice >= 0) dialog->MeterRadio(c.meterChoice)->click();
                          dialog->accept();
                      });
        ASSERT_TRUE(shown);
        EXPECT_EQ(Conductor().GetMeasureCount(), before + c.count);
        EXPECT_EQ(UndoName(), "Insert Measure");
        // For the "qam" row, with 10 measures before, the new one is index 10 and its meter is
        // compared with that of index 9, the old last measure.
        const int first = c.firstNew >= 0 ? c.firstNew : before;
        const KE::CMeterDef expected = c.meterChoice >= 0 ? CMeterDlg::MeterOfChoice(c.meterChoice)
                                                          : Conductor().GetMeter(before - 1);
        EXPECT_TRUE(Conductor().GetMeter(first) == expected);
    }
    // Cancelled, nothing changes.
    const int before = Conductor().GetMeasureCount();
    // The empty action leaves the dialog open, and RunWithDialog then rejects it.
    RunWithDialog([&] { program->Frame()->OnCmdMsg(CommandId::MeasuresInsert); }, [](QWidget*) {});
    EXPECT_EQ(Conductor().GetMeasureCount(), before);
}

TEST_F(ViewHooksTest, NewMeasuresShowHiddenRestingStavesOnlyWhereTheSettingSaysSo) {
    Open();
    CAppSettings* settings = GetQVApp()->GetSettings();
    ASSERT_NE(settings, nullptr);
    KE::CSong& song = *View()->GetSong();
    for (const int autoShow : {0, 1}) {
        SCOPED_TRACE(autoShow);
        settings->Set(ESetting::AutoShowEmptyStavesForNewMeasures, autoShow);
        // Set in each pass, so that both start from hidden resting staves whatever the pass before
        // left behind.
        song.SetHideRestingStaves(1);
        RunWithDialog([&] { Type("qam"); },
                      [](QWidget* w) {
                          if (auto* dialog = dynamic_cast<CInsertMeasureDlg*>(w)) dialog->accept();
                      });
        EXPECT_EQ(UndoName(), "Insert Measure");
        // With the setting at 0 hiding stays on after the insertion; with 1 the insertion turns it
        // off for the song.
        EXPECT_EQ(song.GetHideRestingStaves() != 0, autoShow == 0);
    }
}

// ---- two-hand recording ----

TEST_F(ViewHooksTest, TwoHandRecordingMakesAndDropsTheSecondStaff) {
    Open();
    CCantrixView& view = *View();
    const size_t staves = Staves().size();
    ASSERT_GE(staves, 1u);
    // The last staff holds notes: two new empty staves take the two hands.
    Type("q2h");
    EXPECT_EQ(UndoName(), "Select Two Hands");
    // Fatal on a mismatch, because the lines below index the two new staves at the end of the
    // list.
    ASSERT_EQ(Staves().size(), staves + 2);
    EXPECT_EQ(view.Region().State, KE::CRangeSelectionEngine::kComplete);
    EXPECT_EQ(view.Region().FromTrack, Staves()[staves]);
    EXPECT_EQ(view.Region().ToTrack, Staves()[staves + 1]);
    // Again: back to one hand, the empty second staff goes.
    program->Frame()->OnCmdMsg(CommandId::PlayTwoHandRecording);
    Settle();
    EXPECT_EQ(UndoName(), "Select Single Hand");
    ASSERT_EQ(Staves().size(), staves + 1);
    // A region whose first and last track are the same covers one hand.
    EXPECT_EQ(view.Region().FromTrack, view.Region().ToTrack);
    // Once more: the next staff is made after the region's one.
    Type("q1h");
    // The staff count over this test goes n, n + 2, n + 1, n + 2; the first staff made for the
    // hands remains when the second is dropped.
    EXPECT_EQ(UndoName(), "Select Two Hands");
    EXPECT_EQ(Staves().size(), staves + 2);
    EXPECT_NE(view.Region().FromTrack, view.Region().ToTrack);
}

// ---- practice loops ----

TEST_F(ViewHooksTest, PracticeSetupSavesTheRangeAndBeginsTheLoops) {
    Open();
    CCantrixView& view = *View();
    RunWithDialog([&] { Type("qpra"); },
                  [&](QWidget* dialog) {
                      ASSERT_NE(dialog, nullptr);
                      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Practice Setup"));
                      Field<QSpinBox>(dialog, "fromMeasure")->setValue(2);
                      Field<QSpinBox>(dialog, "throughMeasure")->setValue(3);
                      Field<QSpinBox>(dialog, "loops")->setValue(2);
                      // No initial pause and no count-in, so practice is already on when the
                      // dialog has closed instead of waiting for a count-down.
                      Field<QSpinBox>(dialog, "initialPause")->setValue(0);
                      Field<QSpinBox>(dialog, "pauseBetween")->setValue(0);
                      Field<QSpinBox>(dialog, "startTempo")->setValue(80);
                      Field<QSpinBox>(dialog, "countIn")->setValue(0);
                      Button(dialog, QStringLiteral("Save and Begin Practice"))->click();
                  });
    const CPracticeCommands::SPractice& p = CPracticeCommands::Practice(view);
    EXPECT_EQ(p.startText, CPracticeCommands::TickText(Conductor().GetMeasureStartTick(1)));
    // The end is exclusive: measures 2 through 3 are indices 1 and 2, so the range stops where
    // index 3 starts.
    EXPECT_EQ(p.endText, CPracticeCommands::TickText(Conductor().GetMeasureStartTick(3)));
    EXPECT_EQ(p.loops, 2);
    // The count-in is kept with the song's pickup options, not in the practice record.
    EXPECT_EQ(Song().GetPickupOptions()->m_practicePickupMeasures, 0);
    EXPECT_TRUE(view.IsPracticing());
    // The view counts as practicing at once, but the engine may start later, so its state is
    // waited for.
    EXPECT_TRUE(WaitFor([] { return Engine().IsPlaying(); }, 5000));
    EXPECT_EQ(view.PracticeTempoPercent(), 80);
    // Space during practice ends the practice only.
    program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
    Settle();
    EXPECT_FALSE(view.IsPracticing());
    EXPECT_TRUE(WaitFor([] { return !Engine().IsPlaying(); }, 5000));
}

TEST_F(ViewHooksTest, PracticeSetupRefusesABackwardRange) {
    Open();
    QStringList refusals;
    RunWithDialog([&] { program->Frame()->OnCmdMsg(CommandId::PlayPracticeSetup); },
                  [&](QWidget* dialog) {
                      ASSERT_NE(dialog, nullptr);
                      Field<QSpinBox>(dialog, "fromMeasure")->setValue(4);
                      Field<QSpinBox>(dialog, "throughMeasure")->setValue(4);
                      Button(dialog, QStringLiteral("Save and Exit"))->click();
                      EXPECT_TRUE(dialog->isVisible());  // the dialog stays
                  });
    // Fatal when empty, since back() on an empty container is undefined.
    ASSERT_FALSE(prompt.Prompts().empty());
    EXPECT_EQ(prompt.Prompts().back().text,
              QStringLiteral("The 'stopping at' location must be after the starting location."));
    EXPECT_TRUE(CPracticeCommands::Practice(*View()).startText.isEmpty());
}

TEST_F(ViewHooksTest, PracticeStartsFromItsKeysAndCommands) {
    Open();
    CCantrixView& view = *View();
    // A reference to the live record of this view: values written here are used by the next
    // practice, and ranges set by commands can be read back from it.
    CPracticeCommands::SPractice& p = CPracticeCommands::Practice(view);
    p.initialPause = 0;
    p.loops = 1;
    // Ctrl + Shift + Space over a region loops the region; nothing records.
    view.Region().FromTrack = view.Region().ToTrack = Staves().front();
    view.Region().StartLocation = KE::CLocation(1, KE::CSlice::FromTicks(0));
    view.Region().EndLocation = KE::CLocation(2, KE::CSlice::FromTicks(0));
    // Marked complete only after the tracks and both locations are in place.
    view.Region().MarkComplete();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral(" "));
    QApplication::sendEvent(&view, &key);
    Settle();
    EXPECT_FALSE(view.IsRecording());
    EXPECT_TRUE(view.IsPracticing());
    EXPECT_EQ(p.startText, CPracticeCommands::TickText(Conductor().GetMeasureStartTick(1)));
    // The region runs from the start of index 1 to the start of index 2, so exactly one measure is
    // looped.
    EXPECT_EQ(p.endText, CPracticeCommands::TickText(Conductor().GetMeasureStartTick(2)));
    program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
    Settle();
    EXPECT_FALSE(view.IsPracticing());

    // "start" with an initial pause counts down first: nothing plays until the count-down ends.
    p.initialPause = 2;
    program->Frame()->OnCmdMsg(CommandId::PlayPracticeStart);
    Settle();
    EXPECT_FALSE(view.IsPracticing());
    EXPECT_TRUE(view.IsTimerActive(101));
    // The ticks of the count-down timer are delivered by hand. With a pause of 2 the first call
    // leaves one count to go, and the second ends the count-down and starts practice.
    view.OnTimer(101);
    EXPECT_FALSE(view.IsPracticing());
    view.OnTimer(101);
    EXPECT_TRUE(view.IsPracticing());
    // Ended here so that the last check can tell that the code below sets a range without starting
    // practice.
    view.EndPractice();

    // The loop at the next mark, with no marks, spans the laid-out score.
    Type("qpnr");
    EXPECT_EQ(p.startText, CPracticeCommands::TickText(Conductor().GetMeasureStartTick(0)));
    EXPECT_FALSE(view.IsPracticing());
}

TEST_F(ViewHooksTest, SetPositionHelpExplainsTheGesture) {
    Open();
    program->Frame()->OnCmdMsg(CommandId::PlaySetPositionHelp);
    ASSERT_FALSE(prompt.Prompts().empty());
    // Compared with the constant itself, so a change of wording needs no edit here.
    EXPECT_EQ(prompt.Prompts().back().text, QString::fromLatin1(CPracticeCommands::kPositionHelp));
}

// ---- gestures ----

TEST_F(ViewHooksTest, HeldKeyClicksSetThePlaybackPositionAndOpenTheStaffMenu) {
    Open();
    CCantrixView& view = *View();
    KE::CTrack* top = Staves().front();
    const QPoint second = StaffPoint(top, 1);
    ASSERT_GE(second.x(), 0);
    // P + click while stopped moves only the cursor.
    CHeldKeys::Instance().Press(Qt::Key_P);
    // The key has to be down for both halves of the click and lifted afterwards, or later clicks
    // would still be taken as position clicks.
    Click(second);
    CHeldKeys::Instance().Release(Qt::Key_P);
    EXPECT_EQ(view.PlaybackLocation().m_measure, 1);
    EXPECT_FALSE(view.IsPlaying());

    // S + click: the staff's menu; its mute item mutes that staff.
    CHeldKeys::Instance().Press(Qt::Key_S);
    Click(StaffPoint(top, 0));
    CHeldKeys::Instance().Release(Qt::Key_S);
    EXPECT_EQ(view.StaffMenuTrack(), top);
    QMenu* menu = program->Frame()->findChild<QMenu*>(QStringLiteral("staffMenu"));
    ASSERT_NE(menu, nullptr);
    // The mute item is picked by position, so a change in the number of items must stop the test
    // before the wrong one is triggered.
    ASSERT_EQ(menu->actions().size(), 4);
    menu->actions().at(1)->trigger();
    Settle();
    KE::CStaffDescription* staff = Song().GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(top);
    EXPECT_FALSE(staff->GetPlays());
    menu->close();

    // A click while playing restarts playback at the clicked place.
    program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
    // Fatal, because the click below tests a restart only if the engine is really playing.
    ASSERT_TRUE(WaitFor([] { return Engine().IsPlaying(); }, 5000));
    Click(StaffPoint(Staves().back(), 2));
    EXPECT_EQ(view.PlaybackLocation().m_measure, 2);
    // Waited for rather than read once, as a restart may pass through a stopped state.
    EXPECT_TRUE(WaitFor([&] { return view.IsPlaying(); }, 5000));
    program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
    EXPECT_TRUE(WaitFor([] { return !Engine().IsPlaying(); }, 5000));
    Settle();
}

// ---- step time ----

TEST_F(ViewHooksTest, StepTimeEntersTheChordPlayedOnTheKeyboard) {
    Open();
    CCantrixView& view = *View();
    program->Frame()->OnCmdMsg(CommandId::PlayStepTimeEntry);
    Settle();
    ASSERT_TRUE(program->Frame()->IsStepTimeMode());
    const QPoint at = StaffPoint(Staves().front(), 1);
    ASSERT_GE(at.x(), 0);
    QCursor::setPos(view.mapToGlobal(at));
    // Step-time entry depends on where the pointer is, and some platforms ignore a request to move
    // it; the test is skipped there rather than failed.
    if (view.mapFromGlobal(QCursor::pos()) != at) GTEST_SKIP() << "the platform does not move the pointer";
    CHostMidiProcedures* midi = program->App().GetMidiProcedures();
    ASSERT_NE(midi, nullptr);
    // Feeds one three-byte channel message to the program's MIDI input and gives it a short time
    // to take effect. Status 0x90 is note on and 0x80 is note off, both on the first channel.
    const auto play = [&](unsigned char status, unsigned char key, unsigned char velocity) {
        const unsigned char bytes[3] = {status, key, velocity};
        midi->OnMidiIn(0, bytes, 3);
        Settle(20);
    };
    const std::string before = UndoName();
    // Two keys down: nothing yet; entered when the last one lifts, as one step.
    play(0x90, 60, 90);
    play(0x90, 64, 10);
    EXPECT_EQ(UndoName(), before);
    play(0x80, 60, 0);
    // A note on with velocity 0 counts as a note off in MIDI, so the two keys are lifted in the
    // two different ways keyboards use.
    play(0x90, 64, 0);
    SettleLayout();
    EXPECT_EQ(UndoName(), "Step-time Record");
    // Out of step-time mode the keyboard enters nothing.
    program->Frame()->OnCmdMsg(CommandId::ToolbarSelectMode);
    Settle();
    // The whole saved song is compared, which also catches a change that would leave the undo name
    // as it was.
    const KE::test::FileBytes entered = KE::test::SaveSong(Song());
    play(0x90, 67, 90);
    // A full press and release, which in step-time mode would have entered a step.
    play(0x80, 67, 0);
    EXPECT_TRUE(KE::test::SaveSong(Song()) == entered);
}

}  // namespace
}  // namespace CX
