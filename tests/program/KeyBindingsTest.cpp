// The program's keys as a user presses them: each reaches its command, none
// is claimed twice where the focus lies, and the command texts the menus,
// tooltips and the keyboard page show are plain program texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <map>

#include "ProgramFixture.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/CommandId.h"
#include "app/shell/CommandTable.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/PageTextTool.h"
#include "app/tools/TextTool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/TextCell.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {
namespace {

// One shortcut that can fire, and what it belongs to.
struct SBinding {
    QKeySequence key;
    QString owner;
};

bool InMenuOf(const QWidget* widget, const QWidget* window) {
    return (qobject_cast<const QMenu*>(widget) || qobject_cast<const QMenuBar*>(widget)) &&
           window->isAncestorOf(widget);
}

// Whether a shortcut of `widget` in `context` fires while `focus` holds the keyboard in `window`.
bool Live(const QWidget* widget, Qt::ShortcutContext context, const QWidget* window, const QWidget* focus) {
    if (!widget) return false;
    if (context == Qt::ApplicationShortcut) return true;
    // A menu's entries fire in the window of the menu bar that carries them.
    if (InMenuOf(widget, window)) return context == Qt::WindowShortcut;
    if (!widget->isVisible() || widget->window() != window) return false;
    switch (context) {
    case Qt::WindowShortcut:
        return true;
    case Qt::WidgetWithChildrenShortcut:
        return widget == focus || widget->isAncestorOf(focus);
    case Qt::WidgetShortcut:
        return widget == focus;
    default:
        return false;
    }
}

std::vector<SBinding> LiveBindings(QWidget* window, QWidget* focus) {
    std::vector<SBinding> found;
    for (QAction* action : window->findChildren<QAction*>()) {
        bool live = false;
        for (QObject* object : action->associatedObjects())
            live = live || Live(qobject_cast<QWidget*>(object), action->shortcutContext(), window, focus);
        if (!live) continue;
        for (const QKeySequence& key : action->shortcuts())
            found.push_back(
                {key, QStringLiteral("action \"%1\" (%2)").arg(action->text()).arg(action->data().toInt())});
    }
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        if (!shortcut->isEnabled() ||
            !Live(qobject_cast<QWidget*>(shortcut->parent()), shortcut->context(), window, focus))
            continue;
        for (const QKeySequence& key : shortcut->keys())
            found.push_back({key, QStringLiteral("shortcut of %1").arg(shortcut->parent()->metaObject()->className())});
    }
    return found;
}

class KeyBindingsTest : public ProgramFixture {
protected:
    bool Start() {
        if (!StartOn(SmallSong(4))) return false;
        watcher.reset();
        QWidget* main = program->App().GetMainWindow();
        main->resize(1600, 1000);
        // Shortcuts fire only in the active window.
        main->activateWindow();
        WaitFor([main] { return main->isActiveWindow(); }, 5000);
        SettleLayout();
        View()->setFocus();
        Settle();
        return true;
    }
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    CToolMgr* Tools() const { return program->Tools(); }
    KE::CTrack* FirstTrack() const {
        KE::CTrackList* list = View()->GetSong()->GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos;)
            if (KE::CTrack* track = list->GetNext(pos); !track->IsConductor()) return track;
        return nullptr;
    }
    // The client point under a note of the first staff, in the lyric row.
    QPoint UnderNote(long measure, long ticks) {
        auto* page = dynamic_cast<KE::CPage*>(View()->GetCurrentPage());
        KE::CPoint p;
        EXPECT_TRUE(page && page->GetStaffPointOfLocation(FirstTrack(),
                                                          KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        KE::CStaff* staff = page ? page->GetSystems().front()->FindStaffOfTrack(FirstTrack()) : nullptr;
        const long y = staff ? long(staff->GetAbsoluteTop()) + 4 * 64 + 96 : long(p.y);
        return View()->PageToDevice(QRect(int(p.x), int(y), 1, 1)).topLeft() + QPoint(2, 0);
    }
    KE::CLyric* Lyric(long measure, long ticks) {
        KE::CScore* score = View()->GetScore();
        score->WaitForLayout();
        KE::CTextCellPtr handle(score, FirstTrack(), measure, KE::CSlice::FromTicks(ticks), KE::kLyricKind,
                                &KE::CLyric::classCLyric);
        return dynamic_cast<KE::CLyric*>(handle.Resolve(false));
    }
    // Keys go where the program has put the keyboard focus, as a user's do.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        Settle();
    }
    QString LastStep() const {
        KE::CUndoTransaction* last = View()->GetSong()->GetUndoManager()->GetLastCompletedTransaction();
        return last ? QString::fromStdString(last->GetNameText()) : QString();
    }
    // The top-level windows now shown with the title.
    static int Shown(const QString& title) {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) ++count;
        return count;
    }
    // A lyric "la" under the first note of measure 2, selected in select
    // mode, with the lyric tool current and the keyboard in the view.
    bool SelectNewLyric() {
        Tools()->MouseModes().OnAddMode();
        Tools()->SwitchToTool(Tools()->Tool(CToolMgr::kLyric));
        Settle();
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, UnderNote(1, 0));
        Settle();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("la"));
        Key(Qt::Key_Escape);
        Tools()->MouseModes().OnSelectMode();
        Settle();
        KE::CLyric* lyric = Lyric(1, 0);
        if (!lyric) return false;
        auto dc = View()->ClientContextForRegion();
        const KE::CRect r = lyric->GetAbsoluteBounds(dc.get());
        const QRect box = View()->PageToDevice(QRect(int(r.left), int(r.top), int(r.Width()), int(r.Height())));
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, box.center());
        Settle();
        View()->setFocus();
        Settle();
        return View()->GetScore()->GetSelectionCount() == 1 &&
               Tools()->GetCurrentTool() == Tools()->Tool(CToolMgr::kLyric);
    }
};

TEST_F(KeyBindingsTest, TextKeysReachTheirCommandsOnASelectedText) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SelectNewLyric());
    struct SCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* step;  // the undo step the key leaves, from its start
    } const cases[] = {
        {Qt::Key_B, Qt::ControlModifier, "Set Bold Text"},
        {Qt::Key_B, Qt::ControlModifier, "Set Text Not Bold"},
        {Qt::Key_I, Qt::ControlModifier, "Set ItalicsText"},
        {Qt::Key_I, Qt::ControlModifier, "Set Text Not Italics"},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "Increase Font Size of "},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "Decrease Font Size of "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.step);
        Key(c.key, c.modifiers);
        EXPECT_TRUE(LastStep().startsWith(QString::fromLatin1(c.step))) << LastStep().toStdString();
    }
    // Ctrl+F opens the lyric's font dialog; cancelling it changes nothing.
    const QString before = LastStep();
    QStringList titles;
    QTimer::singleShot(0, qApp, [&titles] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            titles << dialog->windowTitle();
            dialog->reject();
        }
    });
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Select Font for Lyric")});
    EXPECT_EQ(LastStep(), before);
}

TEST_F(KeyBindingsTest, CtrlBWhileTypingBoldsTheTextBeingTyped) {
    ASSERT_TRUE(Start());
    Tools()->MouseModes().OnAddMode();
    Tools()->SwitchToTool(Tools()->Tool(CToolMgr::kLyric));
    Settle();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, UnderNote(1, 0));
    Settle();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("la"));
    ASSERT_NE(QApplication::focusWidget(), View());  // the in-place editor has the keyboard
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(LastStep(), QStringLiteral("Set Bold Text"));
    Key(Qt::Key_Escape);
    KE::CLyric* lyric = Lyric(1, 0);
    ASSERT_NE(lyric, nullptr);
    EXPECT_EQ(lyric->GetTextPtr(), std::string("la"));
}

TEST_F(KeyBindingsTest, CtrlMOpensTheMetronomeSetupOnceButCentresPageTexts) {
    ASSERT_TRUE(Start());
    const QString title = QStringLiteral("Metronome Setup");
    Key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Shown(title), 1);
    // A second Ctrl+M only focuses the open dialog.
    View()->activateWindow();
    View()->setFocus();
    Settle();
    Key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Shown(title), 1);
    CloseLeftWindows();
    ASSERT_EQ(Shown(title), 0);
    // With the page-text tool current, Ctrl+M is its "Center (middle) on page".
    program->App().GetMainWindow()->activateWindow();
    Tools()->MouseModes().OnSelectMode();
    Tools()->SwitchToTool(Tools()->Tool(CToolMgr::kPageText));
    View()->setFocus();
    Settle();
    ASSERT_EQ(Tools()->GetCurrentTool(), Tools()->Tool(CToolMgr::kPageText));
    Key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Shown(title), 0);
}

// Keys of menu-bar commands that the score view takes itself rather than a
// shortcut of the window; the graph's copy and paste are the Edit menu's own
// keys, which copy and paste the graph while a graph palette shows.
const std::map<int, int> kKeyOfAnotherCommand = {
    {CommandId::EditCopyGraph, CommandId::EditCopy},
    {CommandId::EditPasteGraph, CommandId::EditPaste},
};
const char* const kViewKeys[] = {"Ctrl+Home", "Ctrl+End", "Alt+Space", "Ctrl+Shift+Space"};

// "Ctrl + F4" as a key sequence; empty when the hint is no single key chord.
QKeySequence KeyOfHint(QString hint) {
    hint.remove(QLatin1Char(' '));
    if (!hint.contains(QLatin1String("Ctrl+")) && !hint.contains(QLatin1String("Alt+"))) return {};
    if (hint.contains(QLatin1Char(',')) || hint.contains(QLatin1String("or"))) return {};
    const QKeySequence key(hint);
    return key.count() == 1 ? key : QKeySequence();
}

TEST_F(KeyBindingsTest, EveryMenuKeyIsBoundToItsCommandAndNoKeyTwice) {
    ASSERT_TRUE(Start());
    auto* bar = dynamic_cast<CCantrixMenuBar*>(program->Frame()->GetMenuBarMenu());
    ASSERT_NE(bar, nullptr);
    int checked = 0;
    for (const SMenu& menu : CCommandTable::Menus())
        for (const SMenuEntry& entry : menu.entries) {
            if (entry.kind != SMenuEntry::kCommand) continue;
            const QKeySequence key = KeyOfHint(CCommandTable::Hint(entry.id));
            if (key.isEmpty()) continue;
            const QString shown = key.toString(QKeySequence::PortableText);
            SCOPED_TRACE(CCommandTable::Text(entry.id).toStdString() + " " + shown.toStdString());
            if (std::find_if(std::begin(kViewKeys), std::end(kViewKeys), [&](const char* k) {
                    return QKeySequence(QString::fromLatin1(k)) == key;
                }) != std::end(kViewKeys))
                continue;
            const auto other = kKeyOfAnotherCommand.find(entry.id);
            const int owner = other == kKeyOfAnotherCommand.end() ? entry.id : other->second;
            ++checked;
            EXPECT_EQ(CCommandTable::Shortcut(owner), key);
            QAction* action = bar->FindAction(owner);
            ASSERT_NE(action, nullptr);
            EXPECT_TRUE(action->shortcuts().contains(key));
        }
    EXPECT_GT(checked, 0);

    // No two shortcuts of the window answer one key where the focus lies: Qt
    // would report the key ambiguous and run neither. The score view first,
    // then with a page text's Ctrl keys claimed by its tool.
    QWidget* window = program->App().GetMainWindow();
    for (QWidget* focus : {static_cast<QWidget*>(View()), window}) {
        std::map<QString, QStringList> owners;
        for (const SBinding& b : LiveBindings(window, focus))
            owners[b.key.toString(QKeySequence::PortableText)] << b.owner;
        for (const auto& [key, list] : owners)
            EXPECT_EQ(list.size(), 1) << key.toStdString() << ": " << list.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(KeyBindingsTest, TextToolsClaimTheirCtrlKeysAheadOfTheWindow) {
    ASSERT_TRUE(Start());
    auto* text = dynamic_cast<CTextTool*>(Tools()->Tool(CToolMgr::kText));
    auto* page = dynamic_cast<CPageTextTool*>(Tools()->Tool(CToolMgr::kPageText));
    ASSERT_TRUE(text && page);
    struct SCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;    // the text commands' key, 0 for none
        bool pageText;  // claimed by the page-text tool
    } const cases[] = {
        {Qt::Key_B, Qt::ControlModifier, CommandId::TextBoldAccel, true},
        {Qt::Key_I, Qt::ControlModifier, CommandId::TextItalicAccel, true},
        {Qt::Key_F, Qt::ControlModifier, CommandId::TextFontProperties, true},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, CommandId::TextLargerAccel, true},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, CommandId::TextSmallerAccel, true},
        // The main keyboard's Ctrl + minus splits a lyric; Ctrl+Shift+F is a page-text field.
        {Qt::Key_Minus, Qt::ControlModifier, 0, false},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, 0, true},
        {Qt::Key_M, Qt::ControlModifier, 0, true},
        {Qt::Key_A, Qt::ControlModifier, 0, true},
        {Qt::Key_B, Qt::NoModifier, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        EXPECT_EQ(CTextTool::AcceleratorCommand(c.key, c.modifiers), c.command);
        EXPECT_EQ(text->ClaimsKey(c.key, c.modifiers), c.command != 0);
        EXPECT_EQ(page->ClaimsKey(c.key, c.modifiers), c.pageText);
    }
}

// What the menus, tooltips and the keyboard page show: no notes copied from
// elsewhere, no menu numbers, no tabs.
TEST(CommandTextsTest, AreProgramTextsWithoutNotes) {
    const QRegularExpression note(QStringLiteral(R"("\s*\(|\(\d{3,}\b|\(\d+\.\d+|\t|\\n)"));
    for (const SCommand& c : CCommandTable::Commands())
        for (const char* text : {c.text, c.hint, c.tooltip}) {
            if (!text) continue;
            EXPECT_FALSE(note.match(QString::fromUtf8(text)).hasMatch()) << c.name << ": " << text;
        }
}

}  // namespace
}  // namespace CX
