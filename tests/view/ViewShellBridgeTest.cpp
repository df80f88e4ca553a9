// A score view joined to the program's services from outside: auto-save,
// the live notes, the bars on focus and the main toolbar's tempo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/QVApp.h"
#include "app/view/ViewShellBridge.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

struct BridgeNote {
    int direction;
    int status;
    int channel;
    int key;
    bool operator==(const BridgeNote&) const = default;
};

class ViewShellBridgeTest : public ::testing::Test {
protected:
    ViewShellBridgeTest() {
        test::OpenView(test::MinuetPath(), QSize(10, 10), false);  // registers the engine's layers
        std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(test::MinuetPath());
        doc = document.get();
        view = new CCantrixView(std::move(document));
        frame.SetChildViewHook([](CShellView* shown) {
            if (auto* score = dynamic_cast<CQVView*>(shown)) CViewShellBridge::Attach(score);
        });
        frame.resize(900, 700);
        frame.AddChild(view);
        bridge = CViewShellBridge::Of(view);
    }

    CQVApp app;  // outlives the frame and so the views' bridges
    CCantrixMainFrame frame;
    CQVDoc* doc = nullptr;
    CCantrixView* view = nullptr;
    CViewShellBridge* bridge = nullptr;
};

TEST_F(ViewShellBridgeTest, FrameJoinsEachScoreViewOnceAndItLeavesWithTheView) {
    ASSERT_NE(nullptr, bridge);
    EXPECT_EQ(bridge, CViewShellBridge::Attach(view));
    EXPECT_EQ(1, app.GetMidiNoteListenerCount());
    // The engine's live notes reach the view's handler, a drum note as 0x90 on channel 9.
    std::vector<BridgeNote> notes;
    bridge->SetNoteHandler([&](int direction, int status, int channel, int key, int) {
        notes.push_back({direction, status, channel, key});
    });
    unsigned char drum[] = {0x99, 38, 100};
    app.GetMidiProcedures()->OnMidiIn(1, drum, sizeof drum);
    QCoreApplication::processEvents();
    EXPECT_EQ((std::vector<BridgeNote>{{0, 0x90, 9, 38}}), notes);

    delete view;
    EXPECT_EQ(0, app.GetMidiNoteListenerCount());
}

TEST_F(ViewShellBridgeTest, AutoSaveNeedFollowsEditsUndoAndSave) {
    ASSERT_NE(nullptr, bridge);
    EXPECT_EQ(doc->GetPathName(), bridge->AutoSavePath());
    EXPECT_FALSE(bridge->IsAutoSaveNeeded());
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(bridge->SerializeForAutoSave(image));
    EXPECT_FALSE(image.empty());

    doc->SetModifiedFlag(true);
    doc->UpdateViewsAfterEdit(doc->GetSong(), 0);
    EXPECT_TRUE(bridge->IsAutoSaveNeeded());
    bridge->ClearAutoSaveNeeded();
    EXPECT_FALSE(bridge->IsAutoSaveNeeded());
    // An undo changes the song as an edit does.
    doc->UpdateAllViews(CDocumentView::kAfterUndo);
    EXPECT_TRUE(bridge->IsAutoSaveNeeded());
    // A saved song needs no copy.
    doc->SetModifiedFlag(false);
    EXPECT_FALSE(bridge->IsAutoSaveNeeded());
}

TEST_F(ViewShellBridgeTest, FocusShowsScoreBarsAndTheToolbarReadsTheSong) {
    ASSERT_NE(nullptr, bridge);
    frame.ShowBarsForView(EViewKind::StartPage);
    EXPECT_FALSE(frame.IsMainToolBarVisible());
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(view, &focus);
    EXPECT_TRUE(frame.IsMainToolBarVisible());

    int micros = 0;
    int beat = 0;
    ASSERT_TRUE(bridge->GetTempo(micros, beat));
    EXPECT_GT(micros, 0);
    EXPECT_EQ(480, beat);  // the minuet is in 3/4
    frame.MainToolBar()->OnIdleUpdate();
    EXPECT_EQ(beat, frame.MainToolBar()->BeatLength());

    // The view's volume and tempo keys step the toolbar's controls.
    frame.MainToolBar()->StepVolume(2);
    view->Hooks().stepVolume(1);
    EXPECT_EQ(52, frame.MainToolBar()->GetVolume());
    view->Hooks().stepTempo(-1);
    EXPECT_EQ(99, frame.MainToolBar()->GetTempoPercent());
    view->Hooks().stepTempo(0);
    EXPECT_EQ(100, frame.MainToolBar()->GetTempoPercent());
}

// A second song in front (as the device window's test song is) shows its own
// clock and tempo; once it closes the toolbar shows the song behind again.
TEST_F(ViewShellBridgeTest, SongClockAndTempoFollowTheActiveViewAndComeBackWhenTheFrontOneCloses) {
    ASSERT_NE(nullptr, bridge);
    CMainToolBar* bar = frame.MainToolBar();
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(view, &focus);  // joins the toolbar
    bar->OnIdleUpdate();
    const std::string ownTempo = bar->TempoText().toStdString();
    view->OnSecondsElapsed(3);
    EXPECT_EQ(QStringLiteral("0:03"), bar->SongTimeText());

    std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(test::MinuetPath());
    KE::CConductor* conductor = document->GetSong()->GetConductor();
    conductor->SetTempoInRange(250000, 0, conductor->GetSongEndTick(), 0);
    auto* front = new CCantrixView(std::move(document));
    QPointer<QMdiSubWindow> frontChild = frame.AddChild(front);
    ASSERT_EQ(front, frame.GetActiveScoreView());
    EXPECT_EQ(QStringLiteral("0:00"), bar->SongTimeText()) << "a view that never played shows no time";
    bar->OnIdleUpdate();
    EXPECT_NE(ownTempo, bar->TempoText().toStdString()) << "the tempo of the song in front";
    front->OnSecondsElapsed(7);
    EXPECT_EQ(QStringLiteral("0:07"), bar->SongTimeText());
    // The song behind keeps its time for later without taking the clock.
    view->OnSecondsElapsed(4);
    EXPECT_EQ(QStringLiteral("0:07"), bar->SongTimeText());

    frontChild->close();
    for (int i = 0; i < 3 && frontChild; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(frontChild.isNull());
    QCoreApplication::processEvents();
    ASSERT_EQ(view, frame.GetActiveScoreView());
    EXPECT_EQ(QStringLiteral("0:04"), bar->SongTimeText());
    // The tempo is read from the song in front now, not from the closed one.
    bar->OnIdleUpdate();
    EXPECT_EQ(ownTempo, bar->TempoText().toStdString());

    // Switching between windows switches the clock the same way.
    auto* other = new CCantrixView(CDocumentTemplates::OpenDocument(test::MinuetPath()));
    QMdiSubWindow* otherChild = frame.AddChild(other);
    EXPECT_EQ(QStringLiteral("0:00"), bar->SongTimeText());
    frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    EXPECT_EQ(QStringLiteral("0:04"), bar->SongTimeText());
    frame.MdiArea()->setActiveSubWindow(otherChild);
    EXPECT_EQ(QStringLiteral("0:00"), bar->SongTimeText());
}

}  // namespace
}  // namespace CX
