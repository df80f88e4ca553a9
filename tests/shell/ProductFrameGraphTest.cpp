// The product frame's graph types, velocity mode, recording switches, note
// duration adjustment, the fallback tool and the upper palette's stored flag.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/ThreeLevelPalette.h"
#include "app/shell/ToolBarMgr.h"
#include "app/shell/WebDownload.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/events/ControllerTable.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX::test {
namespace {

// Builds a frame whose recorder, player and controller dialog are plain fields. The frame asks for
// the flags through lambdas, so a test changes a field and the next command sees the new state.
// Calls into the later parts only leave a line in the log; starting a recording does not set the
// recording flag, so a test has to do that itself.
struct ProductFrameGraphTest : ::testing::Test {
    ProductFrameGraphTest() {
        frame.SetRecordingQuery([this] { return recording; });
        frame.SetStoppedQuery([this] { return !playing; });
        CCantrixMainFrame::CLaterParts later;
        later.startRecording = [this] { log.push_back("start"); };
        later.stopRecording = [this] { log.push_back("stop"); };
        later.toggleTwoHandRecording = [this] { log.push_back("two-hand"); };
        // The number goes in as the current choice and comes out as the new one. A choice of 0
        // plays the cancelled dialog: false is returned and the number is left alone.
        later.selectController = [this](int& controller) {
            log.push_back("controller " + std::to_string(controller));
            if (!controllerChoice) return false;
            controller = controllerChoice;
            return true;
        };
        frame.SetLaterParts(std::move(later));
    }
    void OpenSong() { frame.AddChild(new FakeView(EViewKind::Score, &doc)); }
    // Works without any menu or tool bar: a throwaway action carries just the command number, the
    // frame fills in its state, and the check mark is read back.
    bool Checked(int id) {
        QAction action;
        action.setData(id);
        frame.UpdateCommandUI(&action);
        return action.isChecked();
    }

    // The prompt and the document stand before the frame, so they are built first and destroyed
    // last. Views inside the frame hold a pointer to the document.
    CScriptedPrompt prompt;
    FakeDocument doc;
    CCantrixMainFrame frame;
    std::vector<std::string> log;
    int controllerChoice = 0;
    bool recording = false;
    bool playing = false;
};

// Runs through the states in order, each step starting from the last: refused without a song,
// shown with Volume, switched to Pan, hidden by a second Pan, then shown again by the general
// command. The order matters, as the same command shows or hides depending on what came before.
TEST_F(ProductFrameGraphTest, GraphNeedsASongAndTheSameTypeHidesIt) {
    frame.OnCmdMsg(CCantrixMainFrame::kGraphVolume);
    EXPECT_FALSE(frame.IsGraphShown());
    EXPECT_EQ(1u, prompt.Prompts().size());

    OpenSong();
    frame.OnCmdMsg(CCantrixMainFrame::kGraphVolume);
    EXPECT_TRUE(frame.IsGraphShown());
    EXPECT_TRUE(Checked(CCantrixMainFrame::kGraphVolume));
    EXPECT_FALSE(Checked(CCantrixMainFrame::kGraphPan));
    // Another type while the graph is up switches it and must not hide it; only the repeat of Pan
    // further down does.
    frame.OnCmdMsg(CCantrixMainFrame::kGraphPan);
    EXPECT_TRUE(frame.IsGraphShown());
    EXPECT_EQ(CCantrixMainFrame::kGraphPan, frame.GraphType());
    frame.OnCmdMsg(CCantrixMainFrame::kGraphPan);
    EXPECT_FALSE(frame.IsGraphShown());
    // The check mark stands for a graph that is visible, not for the remembered type: Pan was the
    // last type chosen, yet it is unchecked while the graph is hidden.
    EXPECT_FALSE(Checked(CCantrixMainFrame::kGraphPan));
    frame.OnCmdMsg(CCantrixMainFrame::kShowGraph);
    EXPECT_TRUE(frame.IsGraphShown());
    EXPECT_TRUE(Checked(CCantrixMainFrame::kShowGraph));
    // The general command brings back a graph after Pan, so the tempo graph must not count as
    // shown until its own type is chosen.
    EXPECT_FALSE(frame.IsTempoGraphShown());
    frame.OnCmdMsg(CCantrixMainFrame::kGraphTempo);
    EXPECT_TRUE(frame.IsTempoGraphShown());
}

// Each row gives a type, the event class and controller number it edits, and its name. Volume, for
// example, must give a control event with controller 7. The last row is a number with no graph
// type behind it: no event, controller 0 and no name.
TEST_F(ProductFrameGraphTest, EachTypeEditsItsEventAndController) {
    OpenSong();
    struct Case {
        int type;
        int eventClass;
        int controller;
        const char* name;
    } cases[] = {
        {CCantrixMainFrame::kGraphTempo, CCantrixMainFrame::kTempoEvent, 0, "Tempo"},
        {CCantrixMainFrame::kGraphVolume, CCantrixMainFrame::kControlEvent, 7, "Volume"},
        {CCantrixMainFrame::kGraphPan, CCantrixMainFrame::kControlEvent, 10, "Pan"},
        {CCantrixMainFrame::kGraphPitchBend, CCantrixMainFrame::kPitchBendEvent, 0, "Pitch Bend"},
        {CCantrixMainFrame::kGraphSustain, CCantrixMainFrame::kControlEvent, 64, "Sustain Pedal"},
        {44191, CCantrixMainFrame::kNoGraphEvent, 0, nullptr},
    };
    for (const Case& c : cases) {
        frame.OnGraphType(c.type);
        int eventClass = -1;
        // No row expects -1, so a call that leaves the controller unwritten fails even where 0 is
        // the right answer.
        int controller = -1;
        frame.GetGraphEventType(eventClass, controller);
        EXPECT_EQ(c.eventClass, eventClass) << c.type;
        EXPECT_EQ(c.controller, controller) << c.type;
        QString name;
        // The return value tells whether the type has a name; the text is compared only for rows
        // that have one.
        EXPECT_EQ(c.name != nullptr, frame.GetGraphTypeName(name, false)) << c.type;
        if (c.name) {
            EXPECT_EQ(QString::fromLatin1(c.name), name);
        }
    }
}

TEST_F(ProductFrameGraphTest, ControllerTypeAsksForItsNumberAndNamesIt) {
    OpenSong();
    controllerChoice = 11;
    frame.OnCmdMsg(CCantrixMainFrame::kGraphController);
    // The log line is written before the fake stores its choice, so it shows the number offered to
    // the user: 1 at first, while 11 is what comes back.
    EXPECT_EQ(std::vector<std::string>{"controller 1"}, log);
    int eventClass = 0;
    int controller = 0;
    frame.GetGraphEventType(eventClass, controller);
    EXPECT_EQ(CCantrixMainFrame::kControlEvent, eventClass);
    EXPECT_EQ(11, controller);
    // The expected text is built from the controller table, so the test follows the table if a
    // name there changes.
    const KE::SControllerInfo* info = KE::FindControllerInfo(11);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(QStringLiteral("        MIDI controller (%1)").arg(QString::fromLatin1(info->name)),
              frame.GraphControllerItemText());
    // Cancel keeps the number; a number the table lacks has no name.
    controllerChoice = 0;
    // Pan goes first so that the controller command is a change of type and not a repeat of the
    // one already shown.
    frame.OnCmdMsg(CCantrixMainFrame::kGraphPan);
    frame.OnCmdMsg(CCantrixMainFrame::kGraphController);
    EXPECT_EQ(11, frame.GraphController());
    controllerChoice = 3;
    frame.OnCmdMsg(CCantrixMainFrame::kGraphPan);
    frame.OnCmdMsg(CCantrixMainFrame::kGraphController);
    // The plain text is expected only if the table has no entry for 3; with one, this check is
    // skipped.
    if (!KE::FindControllerInfo(3)) {
        EXPECT_EQ(QStringLiteral("        MIDI controller"), frame.GraphControllerItemText());
    }
}

// Several command numbers reach the same switch: 4005, 44013 and 1008 are tried for starting and
// 44005 for stopping. The log must stay empty until a song is open and playback has stopped, and
// at the end holds one entry for each command that got through.
TEST_F(ProductFrameGraphTest, RecordStartsOnlyWhenStoppedAndStopsWhileRecording) {
    frame.OnCmdMsg(4005);
    EXPECT_TRUE(log.empty());  // no song: only the prompt
    OpenSong();
    playing = true;
    frame.OnCmdMsg(4005);
    frame.OnCmdMsg(44013);
    EXPECT_TRUE(log.empty());
    playing = false;
    frame.OnCmdMsg(1008);
    // Set by hand, since the logging callback does not change it. With the flag up, the record
    // command must stop and not start again.
    recording = true;
    frame.OnCmdMsg(44005);
    recording = false;
    frame.OnCmdMsg(4013);
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "two-hand"}), log);
}

TEST_F(ProductFrameGraphTest, VelocityModeTogglesWithItsCheckMark) {
    OpenSong();
    EXPECT_FALSE(frame.IsVelocityModeActive(false));
    frame.OnCmdMsg(41010);
    EXPECT_TRUE(frame.IsVelocityModeActive(false));
    EXPECT_TRUE(Checked(41010));
    // 4009 undoes what 41010 switched on, so both numbers work on one flag; the check mark is read
    // through 41010 both times.
    frame.OnCmdMsg(4009);
    EXPECT_FALSE(frame.IsVelocityModeActive(false));
    EXPECT_FALSE(Checked(41010));
}

// The same call has two meanings. The first one finds text being edited, ends it and leaves the
// mode in select. The second finds no text and toggles to add.
TEST_F(ProductFrameGraphTest, EnterOrEscEndsTextEntryElseTogglesTheMode) {
    bool editing = true;
    frame.LaterParts().isEditingText = [&] { return editing; };
    // Ending the edit also clears the flag, otherwise the next call would end text again and never
    // reach the toggle.
    frame.LaterParts().endTextEdit = [&] { editing = false; };
    EXPECT_TRUE(frame.EndTextOrToggleMode());
    EXPECT_FALSE(editing);
    EXPECT_EQ(CCantrixMainFrame::kSelect, frame.MouseMode());
    EXPECT_TRUE(frame.EndTextOrToggleMode());
    EXPECT_EQ(CCantrixMainFrame::kAdd, frame.MouseMode());
    // Step time is neither plain add nor select; the toggle leads from it to select, not to add.
    frame.SetMouseMode(CCantrixMainFrame::kStepTime);
    EXPECT_TRUE(frame.EndTextOrToggleMode());
    EXPECT_EQ(CCantrixMainFrame::kSelect, frame.MouseMode());
}

TEST_F(ProductFrameGraphTest, LastSongWindowClosedFallsBackToThePlainTool) {
    FakeTool fallback;
    FakeTool other;
    frame.LaterParts().fallbackTool = &fallback;
    OpenSong();
    frame.SetCurrentTool(&other);
    // The start page stays; only the song window goes.
    frame.AddChild(new FakeView(EViewKind::StartPage));
    // The list is returned by value, so deleting windows inside the loop does not disturb the
    // iteration.
    for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub); child && child->View()->Kind() == EViewKind::Score)
            delete sub;
    // Gives work queued by the removal a chance to run before the tool is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(&fallback, frame.GetCurrentTool());
}

TEST(ProductFramePalette, StoredUpperPaletteWishReachesThePaletteAndComesBack) {
    // Stored before the frame is built, because the palette must already have the flag right after
    // construction.
    CSettingsStore().WriteProfileInt(CToolBarMgr::kSection, "ShowUpperPalette", 0);
    {
        CCantrixMainFrame frame;
        ASSERT_NE(nullptr, frame.Palette());
        EXPECT_FALSE(frame.Palette()->IsPaletteShownFlag());
        frame.show();
        frame.AddChild(new FakeView(EViewKind::Score));
        frame.ShowBarsForView(EViewKind::Score);
        // Showing the bars for a score must not override the stored wish: with 0 stored, the
        // palette stays hidden although a song is open.
        EXPECT_TRUE(frame.Palette()->isHidden());
        // The palette's own switch (43912) shows it, and that is what is kept.
        frame.OnCmdMsg(43912);
        EXPECT_TRUE(frame.Palette()->IsPaletteShownFlag());
    }
    // Read after the frame is gone, so the value must have been saved by then. The default of -1
    // tells a missing entry apart from a stored 0.
    EXPECT_EQ(1, CSettingsStore().GetProfileInt(CToolBarMgr::kSection, "ShowUpperPalette", -1));
    CSettingsStore().WriteProfileString(CToolBarMgr::kSection, nullptr, nullptr);
    CSettingsStore().WriteProfileString("BarState", nullptr, nullptr);
}

}  // namespace
}  // namespace CX::test

namespace CX::test {
namespace {

// An empty answer from the address prompt counts as cancelled and passes without a message. An
// address with the file scheme gets one message, and no download may be running afterwards.
TEST(ProductFrameWeb, OpenFromWebAddressTakesOnlyWebAddresses) {
    CScriptedPrompt prompt;
    CCantrixMainFrame frame;
    QString typed;
    frame.SetAddressPrompt([&] { return typed; });
    frame.OnCmdMsg(CCantrixMainFrame::kOpenFromWeb);  // cancelled
    EXPECT_TRUE(prompt.Prompts().empty());
    typed = QStringLiteral("file:///etc/passwd");
    frame.OnCmdMsg(CCantrixMainFrame::kOpenFromWeb);
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_EQ(QString::fromLatin1(CWebDownload::kOnlyWeb), prompt.Prompts()[0].text);
    EXPECT_FALSE(frame.WebDownload()->IsRunning());
}

}  // namespace
}  // namespace CX::test
