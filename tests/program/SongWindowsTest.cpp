// The program's windows as a user meets them: new songs and the clipboard's
// music open as scores, the start page stays, the bars' keys and items work,
// keys reach the score after a menu, and a closed window gives the keys back
// to the one used before it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <set>

#include "ProgramFixture.h"
#include "app/dialogs/ChordChartView.h"
#include "app/dialogs/MeterDlg.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/CommandId.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/ThreeLevelPalette.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/NoteHead.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Drives a started program with the commands, keys and clicks a user has, and checks which
// windows, views and undo steps result. Start opens a small song, activates the main window and
// puts the focus in the score, so the other helpers depend on it. View looks up the active view on
// each call and so names another score once a window opens or closes; tests that still need the
// earlier one keep its pointer. Effects that come later are waited for before they are checked.
// The last test opens no window and compares the texts of the command table.
class SongWindowsTest : public ProgramFixture {
protected:
    bool Start(int measures = 8) {
        if (!StartOn(SmallSong(measures))) return false;
        QWidget* main = program->App().GetMainWindow();
        main->resize(1400, 900);
        // Shortcuts fire only in the active window.
        main->activateWindow();
        // Activation comes some time after activateWindow returns, so it is waited for before keys
        // are sent.
        WaitFor([main] { return main->isActiveWindow(); }, 5000);
        SettleLayout();
        // The focus goes to the score last, because Key sends to whichever widget holds it at that
        // moment.
        View()->setFocus();
        Settle();
        return true;
    }
    // Null when the active view is of another class or when there is none.
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    static KE::CTrack* FirstTrack(KE::CSong& song) {
        KE::POSITION pos = nullptr;
        return song.GetFirstTrack(pos, 1);
    }
    // Starts at the view itself and climbs its parents to the nearest child frame. A null view, or
    // one outside such a frame, gives null.
    CChildFrame* ChildOf(QWidget* view) const {
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* child = dynamic_cast<CChildFrame*>(w)) return child;
        return nullptr;
    }
    // Keys go where the program has put the keyboard focus, as a user's do.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // focusWidget() is null while no widget of the program has the focus, so Start, or
        // activating the window again after a popup, has to come first.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        Settle();
    }
    std::string UndoName() const {
        // Filled with zeros, so that it reads as an empty name if nothing is written to it.
        char name[256] = {};
        View()->GetSong()->GetUndoManager()->GetUndoName(name, sizeof name);
        return name;
    }
};

TEST_F(SongWindowsTest, NewFromClipboardOpensAScoreOfTheCopiedMeasures) {
    ASSERT_TRUE(Start(6));
    KE::CSong& song = *View()->GetSong();
    View()->Region().ToggleTrack(FirstTrack(song), false);
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::EditCopy));
    Settle();
    const int before = ScoreWindows();
    program->Frame()->OnCmdMsg(CommandId::EditNewFromClipboard);
    ASSERT_TRUE(WaitFor([&] { return ScoreWindows() == before + 1; }, 5000)) << "the new window is no score view";
    SettleLayout();
    CCantrixView* pasted = View();
    ASSERT_NE(pasted, nullptr);
    // Without this check the comparisons below could run on the source song itself and pass.
    ASSERT_NE(pasted->GetSong(), &song);
    KE::CSong& copy = *pasted->GetSong();
    EXPECT_EQ(copy.GetConductor()->GetMeasureCount(), song.GetConductor()->GetMeasureCount());
    KE::CTrack* track = FirstTrack(copy);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetName(), FirstTrack(song)->GetName());
    EXPECT_TRUE(track->HasSoundingEvents());
    // It is laid out and drawn as a score, and edits go through its own undo.
    ASSERT_NE(pasted->GetScore(), nullptr);
    EXPECT_GT(pasted->GetScore()->GetPageCount(), 0);
    // The title change lies between BeginEdit and EndEdit, so it belongs to the step named here.
    EXPECT_TRUE(pasted->BeginEdit(QStringLiteral("Rename")));
    copy.SetTitle(copy.GetActiveUndoManager(), "Pasted");
    pasted->EndEdit(true);
    // UndoName goes through View(), which is the pasted score by now, so this reads the copy's
    // undo manager and not the source's.
    EXPECT_EQ(UndoName(), "Rename");
}

TEST_F(SongWindowsTest, NewSwitchesToSelectModeAndMaximisesOnlyTheFirstWindow) {
    ASSERT_TRUE(Start());
    CCantrixMainFrame* frame = program->Frame();
    frame->ShowSongTabs(false);
    // No window is maximised before the command, so a maximised one afterwards is the command's
    // doing. The mouse mode is likewise set to kAdd first, so that kSelect shows a change.
    for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) sub->showNormal();
    frame->SetMouseMode(CCantrixMainFrame::kAdd);
    const int before = ScoreWindows();
    frame->OnCmdMsg(CommandId::FileNew);
    ASSERT_TRUE(WaitFor([&] { return ScoreWindows() == before + 1; }, 5000));
    CChildFrame* first = ChildOf(View());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(frame->MouseMode(), CCantrixMainFrame::kSelect);

    // QMdiArea hands the maximised state of the active window on to the next one activated, so the
    // first window goes back to normal size before the second opens.
    first->showNormal();
    frame->OnCmdMsg(CommandId::FileNew);
    ASSERT_TRUE(WaitFor([&] { return ScoreWindows() == before + 2; }, 5000));
    CChildFrame* second = ChildOf(View());
    ASSERT_NE(second, nullptr);
    // If the first window were still the active one, the check below would pass on it, as it was
    // just set to normal size.
    ASSERT_NE(second, first);
    EXPECT_FALSE(second->isMaximized()) << "later windows keep the arrangement";
}

TEST_F(SongWindowsTest, TheStartPageCannotBeClosed) {
    ASSERT_TRUE(Start());
    CCantrixMainFrame* frame = program->Frame();
    // A QPointer turns null when its object is deleted, which lets the end of the test tell a
    // closed start page from a hidden one.
    QPointer<CChildFrame> start = frame->StartPage();
    ASSERT_TRUE(start);
    frame->ShowSongTabs(true);
    Settle();
    // Its tab offers no close button; the songs' tabs do.
    auto* tabs = frame->MdiArea()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(tabs, nullptr);
    // subWindowList() is in order of creation by default, the same order as the tabs, so the
    // window's place in the list is also its tab's index.
    const int index = int(frame->MdiArea()->subWindowList().indexOf(start.data()));
    ASSERT_GE(index, 0);
    ASSERT_LT(index, tabs->count());
    // The side of the close button depends on the style, so both sides must be empty here, while
    // for a song either one will do.
    EXPECT_EQ(tabs->tabButton(index, QTabBar::LeftSide), nullptr);
    EXPECT_EQ(tabs->tabButton(index, QTabBar::RightSide), nullptr);
    const int song = index == 0 ? 1 : 0;
    EXPECT_TRUE(tabs->tabButton(song, QTabBar::LeftSide) || tabs->tabButton(song, QTabBar::RightSide));

    // Whatever asks it to close, it stays; closing every song leaves it shown.
    EXPECT_FALSE(start->close());
    // Stands for a click on a close button, which this tab does not have.
    emit tabs->tabCloseRequested(index);
    prompt.Queue(EPromptAnswer::No);
    frame->OnCmdMsg(CommandId::WindowCloseAllSongs);
    Settle();
    // Carries out deletions put off with deleteLater, so a start page that was marked for deletion
    // would be gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(ScoreWindows(), 0);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), start.data());
}

TEST_F(SongWindowsTest, CtrlAltTShowsTheMinimalToolbar) {
    ASSERT_TRUE(Start());
    CMainToolBar* bar = program->Frame()->MainToolBar();
    ASSERT_NE(bar, nullptr);
    const auto shown = [bar] {
        int count = 0;
        for (QAction* a : bar->actions()) count += a->isVisible() ? 1 : 0;
        return count;
    };
    // With three or fewer visible at the start, the count of three after the key would prove
    // nothing.
    ASSERT_GT(shown(), 3);
    Key(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shown(), 3);
}

TEST_F(SongWindowsTest, TheDetailPaletteItemShowsAndHidesTheThirdLevel) {
    ASSERT_TRUE(Start());
    CThreeLevelPalette* palette = program->Frame()->Palette();
    ASSERT_NE(palette, nullptr);
    auto* bar = dynamic_cast<CCantrixMenuBar*>(program->Frame()->GetMenuBarMenu());
    ASSERT_NE(bar, nullptr);
    QAction* item = bar->FindAction(CommandId::ViewDetailPalette);
    ASSERT_NE(item, nullptr);
    const auto thirdLevel = [palette] { return (palette->Flags() & CThreeLevelPalette::kThirdLevelShown) != 0; };
    const bool before = thirdLevel();
    item->trigger();
    Settle();
    EXPECT_NE(thirdLevel(), before);
    // The menu is not opened here, so the item's state is updated explicitly. It is compared with
    // the palette's flag, not with a fixed value, since either starting state is allowed.
    program->Frame()->UpdateCommandUI(item);
    EXPECT_EQ(item->isChecked(), thirdLevel());
    // A second trigger shows that the item works in both directions, whichever state it began in.
    item->trigger();
    Settle();
    EXPECT_EQ(thirdLevel(), before);
}

TEST_F(SongWindowsTest, CtrlZUndoesAfterAMenuOpenedWithTheMouseIsClosedWithEscape) {
    ASSERT_TRUE(Start());
    KE::CSong& song = *View()->GetSong();
    const std::string title = song.GetTitle();
    ASSERT_TRUE(View()->BeginEdit(QStringLiteral("Rename")));
    song.SetTitle(song.GetActiveUndoManager(), "Renamed");
    View()->EndEdit(true);
    ASSERT_EQ(UndoName(), "Rename");

    QMenuBar* bar = program->Frame()->GetMenuBarMenu();
    QAction* edit = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QLatin1String("&Edit")) edit = a;
    ASSERT_TRUE(edit && edit->menu());
    // actionGeometry is in the bar's own coordinates, as mouseClick expects, so the click lands in
    // the middle of the item.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
    ASSERT_TRUE(WaitFor([edit] { return edit->menu()->isVisible(); }, 5000));
    // Escape is sent to the popup itself; Key would send it to the focus widget instead.
    QTest::keyClick(edit->menu(), Qt::Key_Escape);
    Settle();
    ASSERT_FALSE(edit->menu()->isVisible());
    // The window the popup leaves is the active one again, as on a desktop.
    QWidget* main = program->App().GetMainWindow();
    main->activateWindow();
    WaitFor([main] { return main->isActiveWindow(); }, 5000);
    // The test calls no setFocus before this: the program itself must have left the keyboard focus
    // where Ctrl+Z reaches the score.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(song.GetTitle(), title);
    EXPECT_NE(UndoName(), "Rename");
}

TEST_F(SongWindowsTest, InsertMeasuresWithAStaffChosenProposesOneMeasureAtTheEnd) {
    ASSERT_TRUE(Start());
    View()->Region().ToggleTrack(FirstTrack(*View()->GetSong()), false);
    bool atEnd = false;
    QString count;
    RunWithDialog(CommandId::MeasuresInsert, [&](QWidget* w) {
        auto* dialog = dynamic_cast<CInsertMeasureDlg*>(w);
        // A failed ASSERT leaves just this lambda. The values outside then keep false and an empty
        // text, so the checks after it fail too.
        ASSERT_NE(dialog, nullptr);
        atEnd = dialog->AddAtEndRadio()->isChecked();
        count = dialog->CountEdit()->text();
    });
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(count, QStringLiteral("1"));
}

TEST_F(SongWindowsTest, ARaisedNoteStaysHighlighted) {
    ASSERT_TRUE(Start());
    CCantrixView* view = View();
    program->Frame()->SetMouseMode(CCantrixMainFrame::kSelect);
    const auto heads = CToolGeometryFile::NoteHeads(*view);
    ASSERT_FALSE(heads.empty());
    QTest::mouseClick(view, Qt::LeftButton, {}, heads.front().center);
    Settle();
    KE::CScore* score = view->GetScore();
    // Looks the selected head up anew on each call, because laying out the raised note may replace
    // the drawn object and leave an old pointer dangling.
    const auto selectedHead = [score] {
        KE::POSITION pos = nullptr;
        for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos))
            if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) return head;
        // The cast gives both returns one type, which a lambda with a deduced return type
        // requires.
        return static_cast<KE::CNoteHead*>(nullptr);
    };
    KE::CNoteHead* head = selectedHead();
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->HasFlags(KE::kOndrelSelected));
    const int pitch = head->GetPitch();
    Key(Qt::Key_Up, Qt::ControlModifier);
    SettleLayout();
    head = selectedHead();
    ASSERT_NE(head, nullptr) << "the raised note is no longer selected";
    EXPECT_EQ(head->GetPitch(), pitch + 1);
    EXPECT_TRUE(head->HasFlags(KE::kOndrelSelected)) << "selected but drawn without its highlight";
}

TEST_F(SongWindowsTest, ClosingAChordChartGoesBackToItsSong) {
    ASSERT_TRUE(Start());
    CCantrixView* view = View();
    CChordChartView* chart = OpenChordChart(view, view->GetSong(), nullptr, 12);
    ASSERT_NE(chart, nullptr);
    Settle();
    CChildFrame* child = ChildOf(chart);
    ASSERT_NE(child, nullptr);
    // The chart has to be the active window first, or finding the song active afterwards would not
    // show a return to it.
    ASSERT_EQ(program->Frame()->MdiArea()->activeSubWindow(), child);
    EXPECT_TRUE(child->close());
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    EXPECT_EQ(program->Frame()->MdiArea()->activeSubWindow(), ChildOf(view));
    EXPECT_EQ(ActiveView(), view);
}

TEST_F(SongWindowsTest, SwitchingSongTabsMovesThePlayAlongSound) {
    // The output is added before Start, so it is there when the program comes up.
    ports.AddOutput("Loopback Synth", KE::EMidiPortKind::softwareSynth);
    ASSERT_TRUE(Start());
    CCantrixView* first = View();
    // A second copy of the song, whose play-along staff sounds on another program and channel.
    program->App().OpenDocumentFile(WriteFile(QStringLiteral("second.mid"), CEndToEndSession::LongSong(8)));
    ASSERT_TRUE(WaitFor([&] { return ScoreWindows() == 2; }, 20000));
    SettleLayout();
    CCantrixView* second = View();
    ASSERT_NE(second, first);
    // Walks index tracks on from the first and turns play-along on for that track's staff in the
    // current part. The first song uses index 0 and the second index 1, so the two sounds can
    // differ.
    const auto playAlongTrack = [](CCantrixView* view, int index) {
        KE::CSong& song = *view->GetSong();
        KE::POSITION pos = nullptr;
        KE::CTrack* track = song.GetFirstTrack(pos, 1);
        for (int i = 0; i < index && track; ++i) track = song.GetNextTrack(pos);
        KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
        KE::CStaffDescription* staff = part->FindStaffDescriptionOfTrack(track);
        staff->SetPlayAlong(nullptr, true);
        return track;
    };
    KE::CTrack* one = playAlongTrack(first, 0);
    KE::CTrack* two = playAlongTrack(second, 1);
    ASSERT_TRUE(one && two);
    // With equal channels a tab switch that changed nothing would pass unnoticed.
    ASSERT_NE(one->GetMidiChannel(), two->GetMidiChannel());
    CMidiConfigService& config = program->App().GetMidiConfig();
    const auto channel = [&config] { return config.GetPlayAlongSound().channel; };

    program->Frame()->ShowSongTabs(true);
    // The second song is active at this point, so this is a real switch, and the one after it goes
    // the other way.
    ASSERT_TRUE(program->Frame()->ActivateSongTab(first));
    Settle();
    EXPECT_EQ(channel(), one->GetMidiChannel());
    ASSERT_TRUE(program->Frame()->ActivateSongTab(second));
    Settle();
    EXPECT_EQ(channel(), two->GetMidiChannel());
}

TEST_F(SongWindowsTest, ResettingTheActiveSongsControllersReachesEveryChannel) {
    ports.AddOutput("Loopback Synth", KE::EMidiPortKind::softwareSynth);
    ASSERT_TRUE(Start());
    // A run opens the song's outputs; what its end sends is not looked at.
    program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
    ASSERT_TRUE(WaitFor([this] { return View()->IsPlaying(); }, 10000));
    program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
    ASSERT_TRUE(WaitFor([this] { return !View()->IsPlaying(); }, 10000));
    // Late messages of the run get time to arrive, so that ClearSent removes them and they are not
    // counted as part of the reset.
    Settle(200);
    ports.ClearSent();
    program->App().ResetActiveSongControllers();
    std::set<int> channels;
    // Picks control changes with controller 121, Reset All Controllers. The low half of the status
    // byte is the channel: 0xB9 121 0 adds channel 9. The set counts a channel once however often
    // it is reset.
    for (const auto& m : ports.GetSent("Loopback Synth"))
        if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 121) channels.insert(m[0] & 0x0F);
    EXPECT_EQ(channels.size(), 16u);
}

// Every typed code a menu item names beside its text ("\tqpart", "(qsrm)") is one the program takes.
TEST(SongWindowsTable, EveryCodeAMenuItemNamesIsTyped) {
    // Two hints the table decides otherwise: "qpcss" copies staff settings, and "qsi"
    // begins "qsin", "qsis" and "qsip".
    const std::set<QString> tableDecides = {QStringLiteral("qcpss"), QStringLiteral("qsi")};
    const QRegularExpression code(QStringLiteral("^q[a-z0-9!%]+$"));
    const QRegularExpression inText(QStringLiteral("\\((q[a-z0-9!%]+)\\)"));
    std::set<QString> codes;
    // The table ends at the entry whose command is 0.
    for (const SQuickCode* q = CCommandTable::QuickCodes(); q->command != 0; ++q)
        codes.insert(QString::fromLatin1(q->code));
    QStringList named, dead;
    for (const SCommand& c : CCommandTable::Commands()) {
        // A hint may join several ways with ", or ". For "qpart, or Ctrl+P" the first part matches
        // the pattern and is kept, while the second does not begin with q and is dropped.
        if (c.hint)
            for (const QString& part : QString::fromLatin1(c.hint).split(QStringLiteral(", or ")))
                if (code.match(part.trimmed()).hasMatch()) named << part.trimmed();
        if (c.text)
            for (auto it = inText.globalMatch(QString::fromLatin1(c.text)); it.hasNext();)
                named << it.next().captured(1);
    }
    // Guards against an empty pass: if the patterns stopped matching, no dead code would be found
    // either.
    ASSERT_GT(named.size(), 50);
    for (const QString& n : named)
        if (!codes.count(n) && !tableDecides.count(n)) dead << n;
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace CX
