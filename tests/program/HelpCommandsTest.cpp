// The Help menu, the information pages, the browser choice, the colour theme
// and the pitch-to-command setup, run through the program's command chain as
// a menu item runs them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QUrl>

#include "ProgramFixture.h"
#include "app/dialogs/PitchToCommandSetupDlg.h"
#include "app/program/HelpCommands.h"
#include "app/shell/AppSettings.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CommandTable.h"
#include "app/shell/FrontPanelView.h"
#include "app/shell/HelpService.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/QVHtmlView.h"
#include "scrivel/foundation/PitchName.h"

namespace CX {
namespace {

class HelpCommandsTest : public ProgramFixture {
protected:
    bool Start() {
        if (!StartOn(SmallSong())) return false;
        // Help that is only online is noted with the other web pages.
        CHelpService::SetUrlOpener([this](const QString& address) {
            pages << address;
            return true;
        });
        return true;
    }

    void TearDown() override {
        CHelpService::SetUrlOpener({});
        ProgramFixture::TearDown();
    }

    std::vector<CQVHtmlView*> PageViews() const {
        std::vector<CQVHtmlView*> views;
        for (QMdiSubWindow* sub : program->Frame()->MdiArea()->subWindowList())
            if (auto* view = dynamic_cast<CQVHtmlView*>(sub->widget())) views.push_back(view);
        return views;
    }

    CFrontPanelView* StartPage() const {
        CChildFrame* child = program->Frame()->StartPage();
        return child ? dynamic_cast<CFrontPanelView*>(child->View()) : nullptr;
    }

    CAppSettings& Settings() { return *program->App().GetSettings(); }

    // A message from the MIDI keyboard, as an open input hands it to the program.
    void Play(std::vector<unsigned char> bytes) {
        program->App().GetMidiProcedures()->OnMidiIn(1, bytes.data(), bytes.size());
    }

    template <class Dialog>
    Dialog* OpenDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<Dialog*>(w); dialog && dialog->isVisible()) return dialog;
        return nullptr;
    }
};

struct SCase {
    int command;
    enum EKind { kHelpTopic, kPage, kAddress, kWindow, kPrompt } kind;
    // The help page's file, the page's text, the address, the window's title or the message.
    const char* expected;
    int pageId = 0;
};

TEST_F(HelpCommandsTest, EachCommandShowsItsWindowPageOrAddress) {
    ASSERT_TRUE(Start());
    using C = SCase;
    const SCase cases[] = {
        {CommandId::HelpUsersGuide, C::kHelpTopic, "1000.html"},
        {CommandId::HelpQuickStartTutorial, C::kHelpTopic, "1230.html"},
        {CommandId::HelpFindMidiFiles, C::kPage, "How to Find MIDI Files", CQVHtmlView::kPageFindMidiFiles},
        {CommandId::HelpTechnicalSupport, C::kPage, "Technical Support for", CQVHtmlView::kPageSupport},
        {CommandId::HelpSoftwareUpdates, C::kPage, "Check for Latest Software Update", CQVHtmlView::kPageUpdate},
        {CommandId::HelpErrorReporting, C::kPage, "Reporting an Internal Program Error", CQVHtmlView::kPageErrorReport},
        {CommandId::SettingsChooseBrowser, C::kPage, "Which Internet Browser", CQVHtmlView::kPageBrowserChoice},
        {CommandId::SettingsUseBuiltInBrowser, C::kPage, "Which Internet Browser", CQVHtmlView::kPageBrowserChoice},
        {CommandId::HelpVisitWebSite, C::kAddress, CHelpCommands::kHomePage},
        {CommandId::HelpUserForum, C::kAddress, CHelpCommands::kForum},
        {CommandId::HelpSendComments, C::kAddress, CHelpCommands::kComments},
        {CommandId::HelpKeyboardShortcuts, C::kWindow, "Cantrix Help"},
        {CommandId::ViewColorTheme, C::kWindow, "Color Theme"},
        {CommandId::SettingsPitchToCommandSetup, C::kWindow, "Set Up Pitch to Command"},
        // A switch: on, then off again as it was.
        {CommandId::SettingsToggleErrorReporting, C::kPrompt, "Ctrl + F7 has turned on"},
        {CommandId::SettingsToggleErrorReporting, C::kPrompt, "Ctrl + F7 has turned off"},
    };
    QStringList opened;
    for (const SCase& c : cases) {
        SCOPED_TRACE(CCommandTable::Find(c.command)->name);
        ASSERT_TRUE(EnsureSongOpen());
        const int shown = watcher->Shown();
        const size_t prompts = prompt.Prompts().size();
        pages.clear();
        ASSERT_TRUE(program->Frame()->OnCmdMsg(c.command));
        Settle();
        const QString expected = QString::fromUtf8(c.expected);
        switch (c.kind) {
        case C::kHelpTopic:
            EXPECT_TRUE(watcher->Titles().mid(shown).contains(QStringLiteral("Cantrix Help")));
            EXPECT_EQ(CHelpWindow::Instance().Browser()->source().fileName(), expected);
            break;
        case C::kPage: {
            const std::vector<CQVHtmlView*> views = PageViews();
            // One page window serves every page.
            ASSERT_EQ(views.size(), 1u);
            EXPECT_EQ(views[0]->PageId(), c.pageId);
            EXPECT_TRUE(views[0]->Browser()->toPlainText().contains(expected)) << views[0]->PageId();
            EXPECT_EQ(program->Frame()->ActiveView(), views[0]);
            break;
        }
        case C::kAddress:
            EXPECT_EQ(pages, QStringList{expected});
            EXPECT_EQ(watcher->Shown(), shown);
            break;
        case C::kWindow:
            EXPECT_TRUE(watcher->Titles().mid(shown).contains(expected)) << watcher->Titles().join(", ").toStdString();
            break;
        case C::kPrompt:
            ASSERT_EQ(prompt.Prompts().size(), prompts + 1);
            EXPECT_TRUE(prompt.Prompts().back().text.startsWith(expected));
            break;
        }
        opened += pages;
        CloseLeftWindows();
    }
    // The safe form: nothing but web addresses went to a browser.
    for (const QString& address : opened)
        EXPECT_TRUE(address.startsWith(QLatin1String("https://"))) << address.toStdString();
}

TEST_F(HelpCommandsTest, KeyboardShortcutsPageListsTheProgramsKeysAndQuickCodes) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::HelpKeyboardShortcuts));
    Settle();
    const QString text = CHelpWindow::Instance().Browser()->toPlainText();
    // Keys and codes of the table, with the commands' texts and without their mnemonics.
    for (const char* shown : {"Keyboard Shortcuts", "File menu", "Open...", "Ctrl+O", "Metronome on", "qmet",
                              "Report errors", "Ctrl+F7", "Pitch-to-command enable", "qpc", "t + Up Arrow"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    EXPECT_FALSE(text.contains(QLatin1String("&Open")));
    // A code is listed in its command's row, once.
    const QString page = CHelpCommands::KeyboardShortcutsPage();
    const QString row = page.section(QStringLiteral("qmet"), 0, 0).section(QStringLiteral("<tr>"), -1);
    EXPECT_TRUE(row.contains(QLatin1String("Metronome on"))) << row.toStdString();
    EXPECT_EQ(page.count(QStringLiteral("<kbd>qpc</kbd>")), 1);
    // Its Contents link leads to the help pages.
    CHelpWindow::Instance().show();
    emit CHelpWindow::Instance().Browser()->anchorClicked(QUrl(QStringLiteral("1000.html")));
    EXPECT_EQ(CHelpWindow::Instance().Browser()->source().fileName(), QStringLiteral("1000.html"));
}

TEST_F(HelpCommandsTest, BrowserChoicePageShowsAndStoresTheChoice) {
    ASSERT_TRUE(Start());
    Settings().Set(ESetting::UseInternalBrowser, 0);
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::SettingsChooseBrowser));
    Settle();
    ASSERT_EQ(PageViews().size(), 1u);
    CQVHtmlView* view = PageViews()[0];
    // The built-in row comes first: unchecked, the desktop's checked.
    QString html = view->Browser()->toHtml();
    EXPECT_LT(html.indexOf(QLatin1String("RES:NoCheckMark.gif")), html.indexOf(QLatin1String("RES:CheckMark.gif")));
    emit view->Browser()->anchorClicked(QUrl(QStringLiteral("UseBuiltInBrowser")));
    Settle();
    EXPECT_EQ(Settings().Get(ESetting::UseInternalBrowser), 1);
    // Shown again, the page checks the stored choice.
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::SettingsChooseBrowser));
    Settle();
    ASSERT_EQ(PageViews().size(), 1u);
    html = PageViews()[0]->Browser()->toHtml();
    EXPECT_GT(html.indexOf(QLatin1String("RES:NoCheckMark.gif")), html.indexOf(QLatin1String("RES:CheckMark.gif")));
    // Return closes the page window.
    emit PageViews()[0]->Browser()->anchorClicked(QUrl(QStringLiteral("Return")));
    EXPECT_TRUE(WaitFor([this] { return PageViews().empty(); }));
}

TEST_F(HelpCommandsTest, PageLinksReachThePagesTheStartPageAndTheWeb) {
    ASSERT_TRUE(Start());
    CFrontPanelView* start = StartPage();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(Settings().GetDisplayFirstTip());
    ASSERT_TRUE(start->PageText().contains(QLatin1String("TutorialOptions")));

    // The start page's tutorial link opens the tutorial page.
    EXPECT_TRUE(start->OnLinkClicked(QStringLiteral("TutorialOptions")));
    Settle();
    ASSERT_EQ(PageViews().size(), 1u);
    CQVHtmlView* view = PageViews()[0];
    EXPECT_EQ(view->PageId(), CQVHtmlView::kPageTutorial);
    // Removing the tutorial option stores it and takes the block off the start page at once.
    emit view->Browser()->anchorClicked(QUrl(QStringLiteral("RemoveTutorialOptionFromFrontPanel")));
    Settle();
    EXPECT_FALSE(Settings().GetDisplayFirstTip());
    EXPECT_FALSE(start->PageText().contains(QLatin1String("TutorialOptions")));

    // The start page's browser link shows the choice page in the same window.
    EXPECT_TRUE(start->OnLinkClicked(QStringLiteral("SetUpInternetBrowser")));
    Settle();
    ASSERT_EQ(PageViews().size(), 1u);
    EXPECT_EQ(PageViews()[0]->PageId(), CQVHtmlView::kPageBrowserChoice);

    // The start page's web links go to the browser, never to a page of no web scheme.
    pages.clear();
    EXPECT_TRUE(start->OnLinkClicked(QStringLiteral("Forum")));
    EXPECT_EQ(pages, QStringList{QString::fromLatin1(CHelpCommands::kForum)});

    // The support page's forum link too.
    pages.clear();
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::HelpTechnicalSupport));
    Settle();
    emit PageViews()[0]->Browser()->anchorClicked(QUrl(QStringLiteral("Forum")));
    Settle();
    EXPECT_EQ(pages, QStringList{QString::fromLatin1(CHelpCommands::kForum)});

    // The device set-up link opens the quick set-up.
    const int shown = watcher->Shown();
    start->OnLinkCommand(CFrontPanelView::FindLinkIndex(QStringLiteral("DeviceSetup")));
    Settle();
    EXPECT_TRUE(watcher->Titles().mid(shown).contains(QStringLiteral("Quick MIDI Device Setup")));
}

TEST_F(HelpCommandsTest, PitchToCommandSetupKeepsTheNotePlayedOnlyWhenAccepted) {
    ASSERT_TRUE(Start());
    // This test answers the dialog itself.
    watcher.reset();
    CCantrixApp& app = program->App();
    ASSERT_TRUE(app.GetEnablePitchToCommand());
    ASSERT_EQ(app.GetPitchToCommandTriggerKey(), 108);

    auto run = [&](bool accept) {
        EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::SettingsPitchToCommandSetup));
        Settle();
        CPitchToCommandSetupDlg* dialog = OpenDialog<CPitchToCommandSetupDlg>();
        if (!dialog) return;
        // The dialog opens with the stored values.
        EXPECT_EQ(dialog->EnableBox()->isChecked(), app.GetEnablePitchToCommand());
        EXPECT_EQ(dialog->TriggerPitch(), app.GetPitchToCommandTriggerKey());
        // The next note played on the keyboard becomes the command key.
        Play({0x90, 72, 100});
        EXPECT_TRUE(WaitFor([&] { return dialog->TriggerPitch() == 72; }, 5000));
        EXPECT_EQ(dialog->PitchLabel()->text(), QString::fromStdString(KE::FormatPitchName(72, false)));
        Play({0x80, 72, 0});
        dialog->EnableBox()->setChecked(false);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        Settle();
    };

    run(false);
    EXPECT_TRUE(app.GetEnablePitchToCommand());
    EXPECT_EQ(app.GetPitchToCommandTriggerKey(), 108);
    EXPECT_EQ(Settings().Get(ESetting::EnablePitchToCommand), 1);
    EXPECT_EQ(Settings().Get(ESetting::PitchToCommandTriggerKey), 108);

    run(true);
    EXPECT_FALSE(app.GetEnablePitchToCommand());
    EXPECT_EQ(app.GetPitchToCommandTriggerKey(), 72);
    EXPECT_EQ(Settings().Get(ESetting::EnablePitchToCommand), 0);
    EXPECT_EQ(Settings().Get(ESetting::PitchToCommandTriggerKey), 72);
    EXPECT_EQ(OpenDialog<CPitchToCommandSetupDlg>(), nullptr);
}

}  // namespace
}  // namespace CX
