// What the view passes on to the edit tools, the mouse modes and the text
// editor: the key preview, the pitch step, add mode from the keyboard, the
// right button and the focus. The tools themselves stand in as hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <string>
#include <vector>

#include "app/view/HeldKeys.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/NoteHead.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

// Checks which hooks the view calls for keys, mouse buttons and focus changes, and in what order.
// Record replaces the hooks with ones that append a name to a shared log, and Take returns that
// log and empties it, so a check sees the calls made since the last Take. The editing flag plays
// the part of an open text edit, and the key state shared by the whole process is cleared after
// each test.
class PlaybackViewInput : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = test::OpenView(test::WriteLongSong(60), QSize(700, 300), false);
        ASSERT_TRUE(loaded);
        loaded->WaitForLayout();
        Record(loaded->view.get(), "");
    }
    // The held keys live in a single shared instance, so a key left pressed would otherwise carry
    // over into the next test.
    void TearDown() override { CHeldKeys::Instance().Clear(); }
    // Every hook of the view writes its name (and the view's tag) to the log.
    void Record(CQVView* view, const std::string& tag) {
        // The hooks keep a copy of the tag, since the argument is gone by the time they run, and a
        // pointer to the fixture, which therefore has to outlive the view.
        auto& hooks = view->Hooks();
        hooks.changePitch = [this, tag](bool up) { calls.push_back(tag + (up ? "pitch up" : "pitch down")); };
        hooks.addModeByKey = [this, tag] { calls.push_back(tag + "add mode"); };
        hooks.toggleMouseMode = [this, tag] { calls.push_back(tag + "toggle mode"); };
        hooks.selectModeByKey = [this, tag] { calls.push_back(tag + "select mode"); };
        // The return value tells the view whether there was an edit to commit. A call with no edit
        // open is not logged, so it leaves no trace in the expected lists.
        hooks.commitTextEdit = [this, tag] {
            if (editing) calls.push_back(tag + "commit");
            return editing;
        };
        hooks.applyPlayAlongSound = [this, tag] { calls.push_back(tag + "play-along"); };
        hooks.activateTool = [this, tag] { calls.push_back(tag + "activate tool"); };
        hooks.toolFocusLost = [this, tag] { calls.push_back(tag + "focus lost"); };
    }
    CCantrixView& View() { return *loaded->view; }
    void SelectFirstNoteHead() {
        KE::CDescendentIterator it;
        KE::COndrel* head = View().GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true,
                                                                               1, false);
        ASSERT_TRUE(head);
        loaded->Score().SelectObject(head, 1);
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::unique_ptr<test::CLoadedView> loaded;
    std::vector<std::string> calls;
    bool editing = false;
};

TEST_F(PlaybackViewInput, KeyPreviewTakesKeysFirst) {
    std::vector<int> previewed;
    // Returning true takes the key away from the view; any other key is seen here and then handled
    // as usual.
    View().Hooks().keyPreview = [&previewed](int key) {
        previewed.push_back(key);
        return key == Qt::Key_PageDown;
    };
    const QImage before = View().grab().toImage();
    QTest::keyClick(&View(), Qt::Key_PageDown);
    // Comparing pictures of the view shows that it did not scroll, without relying on its scroll
    // position.
    EXPECT_EQ(View().grab().toImage(), before) << "the preview took Page Down";
    QTest::keyClick(&View(), Qt::Key_Home);
    EXPECT_EQ(previewed, (std::vector<int>{Qt::Key_PageDown, Qt::Key_Home}));
    View().Hooks().keyPreview = nullptr;
    QTest::keyClick(&View(), Qt::Key_PageDown);
    EXPECT_NE(View().grab().toImage(), before) << "without the preview Page Down moves on";
}

TEST_F(PlaybackViewInput, CtrlArrowsStepSelectedPitchesOnly) {
    QTest::keyClick(&View(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(Take().empty()) << "without a selected note Ctrl+Up scrolls";
    SelectFirstNoteHead();
    QTest::keyClick(&View(), Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&View(), Qt::Key_Down, Qt::ControlModifier);
    // Ctrl+Left is sent with a note selected as well, and its absence from the log shows that the
    // sideways arrow does not step pitches.
    QTest::keyClick(&View(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Take(), (std::vector<std::string>{"pitch up", "pitch down"}));
}

TEST_F(PlaybackViewInput, EnterWithF4OrSHeldEntersAddMode) {
    SelectFirstNoteHead();
    for (Qt::Key held : {Qt::Key_F4, Qt::Key_S}) {
        // The key click below sends Enter alone, so the held key is set in the shared state
        // directly. It is released before the next round so that F4 and S are tested separately.
        CHeldKeys::Instance().Press(held);
        QTest::keyClick(&View(), Qt::Key_Return);
        CHeldKeys::Instance().Release(held);
        EXPECT_EQ(Take(), (std::vector<std::string>{"add mode"})) << held;
        EXPECT_EQ(loaded->Score().GetSelectionCount(), 1) << "the selection stays";
    }
    // Both keys are released by now, so this Enter differs from the ones above just in the held
    // key.
    QTest::keyClick(&View(), Qt::Key_Return);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(loaded->Score().GetSelectionCount(), 0) << "a plain Enter clears the selection";
}

TEST_F(PlaybackViewInput, RightButtonCommitsATextEditOrSwitchesTheMode) {
    const QPoint at(100, 100);
    // The four clicks pair up with the four log entries: a click with no edit toggles the mode, a
    // click and a double-click during an edit commit it, and a double-click without one selects
    // the mode.
    QTest::mouseClick(&View(), Qt::RightButton, Qt::NoModifier, at);
    editing = true;
    QTest::mouseClick(&View(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseDClick(&View(), Qt::RightButton, Qt::NoModifier, at);
    editing = false;
    QTest::mouseDClick(&View(), Qt::RightButton, Qt::NoModifier, at);
    // Qt Test's double-click is the double-click event alone.
    EXPECT_EQ(Take(), (std::vector<std::string>{"toggle mode", "commit", "commit", "select mode"}));
}

TEST_F(PlaybackViewInput, FocusBringsThePlayAlongSoundAndTheToolAlong) {
    auto other = test::OpenView(test::WriteLongSong(8), QSize(700, 300), false);
    ASSERT_TRUE(other);
    Record(other->view.get(), "other ");
    // The events are sent straight to the widget, so the test does not depend on the window system
    // granting focus.
    auto focus = [](QWidget* view, QEvent::Type type) {
        QFocusEvent event(type, Qt::OtherFocusReason);
        QApplication::sendEvent(view, &event);
    };
    focus(&View(), QEvent::FocusIn);
    // What the first focus brings is dropped, because it depends on which view had the focus
    // before.
    Take();
    focus(&View(), QEvent::FocusOut);
    focus(&View(), QEvent::FocusIn);
    EXPECT_EQ(Take(), (std::vector<std::string>{"focus lost", "play-along"})) << "the same view again";
    focus(&View(), QEvent::FocusOut);
    focus(other->view.get(), QEvent::FocusIn);
    focus(other->view.get(), QEvent::FocusOut);
    focus(&View(), QEvent::FocusIn);
    // The play-along sound is applied at each focus gain, but the tool is activated just when the
    // focus moved to a different view than last time. Coming back from the other view therefore
    // activates it again, unlike the return to the same view above.
    EXPECT_EQ(Take(), (std::vector<std::string>{"focus lost", "other play-along", "other activate tool",
                                                "other focus lost", "play-along", "activate tool"}));
}

}  // namespace
}  // namespace CX
