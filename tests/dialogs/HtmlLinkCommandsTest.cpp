/*
 * Checks how link clicks in the information view become commands: a click posts a command, and the
 * event loop later runs it. The fixture replaces the view's actions and the desktop opener with
 * functions that write to one log, so each test clicks, lets events run and reads the log. The
 * address of the MIDI files page is checked against several stored settings as well.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "app/dialogs/HtmlLinkCommands.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/QVHtmlView.h"
#include "app/shell/WebPageOpener.h"

namespace CX {
namespace {

// An information view whose commands are written down instead of carried out.
struct HtmlLinkCommandsTest : ::testing::Test {
    HtmlLinkCommandsTest() {
        CQVHtmlView::Actions actions;
        actions.close = [this] { log << QStringLiteral("close"); };
        actions.showHelp = [this](int topic) { log << QStringLiteral("help %1").arg(topic); };
        actions.openUrl = [this](const QString& address) { log << QStringLiteral("open ") + address; };
        view.SetActions(actions);
        view.ShowPage(CQVHtmlView::kPageFindMidiFiles);
        // Unlike the view's actions, this opener is static and outlives the fixture. It captures
        // the fixture, so the destructor has to take it out again.
        CWebPageOpener::SetDesktopOpener([this](const QString& address) {
            log << QStringLiteral("desktop ") + address;
            return true;
        });
    }
    ~HtmlLinkCommandsTest() override { CWebPageOpener::SetDesktopOpener(nullptr); }

    // Emits the browser's signal directly, so no page layout or mouse position is involved.
    void Click(const QString& link) { emit view.Browser()->anchorClicked(QUrl(link)); }

    CQVHtmlView view;
    QStringList log;
};

// The command runs after the click has returned, once; the browser stays on its page.
TEST_F(HtmlLinkCommandsTest, ClicksPostTheirCommand) {
    CHtmlLinkCommands::Attach(view);
    CHtmlLinkCommands::Attach(view);  // a second attach changes nothing
    const QUrl page = view.Browser()->source();
    const struct {
        const char* link;
        // Link names are case-sensitive: "Return" closes the view, while "return" is treated like
        // an unknown name and opens the help topic.
        const char* done;
    } cases[] = {
        {"Return", "close"}, {"OK", "close"}, {"Exit", "close"}, {"return", "help 1000"}, {"Nowhere", "help 1000"}};
    for (const auto& c : cases) {
        log.clear();
        Click(QString::fromLatin1(c.link));
        // Nothing may have run yet at this point; the command waits for processEvents.
        EXPECT_TRUE(log.isEmpty()) << c.link;
        QCoreApplication::processEvents();
        // Comparing the whole list also catches a command that ran twice, which matters after the
        // double attach.
        EXPECT_EQ(log, QStringList{QString::fromLatin1(c.done)}) << c.link;
        EXPECT_EQ(view.Browser()->source(), page) << c.link;
    }
    EXPECT_EQ(CHtmlLinkCommands::PostLinkCommand(view, QStringLiteral("return")), CQVHtmlView::kCmdUsersGuide);
    // Lets the command just posted run while the view and the log still exist.
    QCoreApplication::processEvents();
}

TEST_F(HtmlLinkCommandsTest, ALinkWithoutTargetPostsNothing) {
    CHtmlLinkCommands::Attach(view);
    EXPECT_EQ(CHtmlLinkCommands::PostLinkCommand(view, QString()), 0);
    Click(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
}

// Only a web address is taken from the setting; the built-in page stands in for anything else.
TEST_F(HtmlLinkCommandsTest, FindMidiFilesOpensTheMidiFilesPage) {
    CHtmlLinkCommands::Attach(view);
    Click(QStringLiteral("FindMidiFiles"));
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 1);
    // Null settings are allowed and give the built-in address.
    EXPECT_EQ(log[0], QStringLiteral("desktop ") + CHtmlLinkCommands::MidiFilesAddress(nullptr));
    EXPECT_TRUE(CHtmlLinkCommands::MidiFilesAddress(nullptr).startsWith(QStringLiteral("https://")));

    const QString builtIn = CHtmlLinkCommands::MidiFilesAddress(nullptr);
    // A stored address is kept with either http or https. A file address, a bare program name or a
    // script falls back to the built-in page.
    const struct {
        const char* stored;
        bool kept;
    } cases[] = {{"https://example.org/midi/", true}, {"http://example.org/", true},
                 {"file:///usr/bin/xterm", false},    {"xterm", false},
                 {"javascript:alert(1)", false},      {"", false}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // The same file is rewritten for each case, and the settings are built and loaded afresh
        // so that they pick up the new value.
        CSettingsStore maker = CSettingsStore::AtFile((dir.path() + "/maker.ini").toStdString());
        maker.WriteProfileString("", "MidiFilesURL", c.stored);
        CAppFolders folders;
        CAppSettings settings(folders, CSettingsStore::AtFile((dir.path() + "/profile.ini").toStdString()), maker);
        settings.LoadSettings();
        EXPECT_EQ(CHtmlLinkCommands::MidiFilesAddress(&settings), c.kept ? QString::fromLatin1(c.stored) : builtIn)
            << c.stored;
    }
}

TEST_F(HtmlLinkCommandsTest, EveryViewShownLaterIsAttached) {
    // Called before the view exists; showing the view is what gets it attached, and the property
    // records that.
    CHtmlLinkCommands::AttachToEveryView();
    CQVHtmlView later;
    later.show();
    EXPECT_TRUE(later.property("cxLinkCommandsPosted").toBool());
}

}  // namespace
}  // namespace CX
