// The start page: its placeholders, its links and the recent files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextBrowser>

#include "app/shell/FrontPanelView.h"
#include "app/shell/HelpService.h"
#include "app/shell/QVHtmlView.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// Checks the start page from two sides: the HTML that FillPlaceholders makes out of the page
// template, and what OnLinkClicked does with a link name on a real view. The fixture hands the
// view callbacks that only record, so a test clicks a link and then reads the lists and counters.
// Recent files come from one list, newest first, and a link carries just an index into it, so a
// test sets that list before it clicks.
QStringList Files(int n) {
    QStringList files;
    for (int i = 0; i < n; ++i) files << QStringLiteral("/home/anna/Songs/song%1.mid").arg(i);
    return files;
}

// view is declared last and so destroyed first, while the settings it points to and the lists its
// callbacks write to are still alive.
struct StartPageTest : ::testing::Test {
    SettingsFiles files;
    SettingsRun run{files};
    QStringList recent;
    QStringList opened, urls;
    std::vector<int> topics, pages;
    int newSongs = 0, openFiles = 0, deviceSetups = 0;
    std::unique_ptr<CFrontPanelView> view;

    void SetUp() override {
        view = std::make_unique<CFrontPanelView>(&run.settings);
        // Reads recent at the time of the call, so a test can fill the list after SetUp; a list
        // captured by value here would stay empty.
        view->SetRecentFileSource([this] { return recent; });
        CFrontPanelView::Actions a;
        a.openRecentFile = [this](const QString& p) { opened << p; };
        a.openUrl = [this](const QString& u) { urls << u; };
        a.openFile = [this] { ++openFiles; };
        a.newSong = [this] { ++newSongs; };
        a.showHelp = [this](int t) { topics.push_back(t); };
        a.showHtmlPage = [this](int p) { pages.push_back(p); };
        a.deviceSetup = [this] { ++deviceSetups; };
        view->SetActions(a);
    }
};

TEST_F(StartPageTest, RecentFilesListTheFirstFiveNewestFirst) {
    // Eight files go in and indexes 0 to 4 come out as links; song0 is first in the list and must
    // come first in the page.
    const QString page = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), Files(8), false, 0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(page.contains(QStringLiteral("href='OpenFile:%1'").arg(i))) << i;
    EXPECT_FALSE(page.contains("OpenFile:5"));
    EXPECT_LT(page.indexOf("song0.mid"), page.indexOf("song1.mid"));
    EXPECT_TRUE(page.contains("Select one of the following recently opened files:"));
    // A dollar sign opens a placeholder, so none may be left once the page is filled.
    EXPECT_FALSE(page.contains('$'));

    // The index in the link must lead back to the same file: OpenFile:3 opens song3.mid.
    recent = Files(8);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(view->OnLinkClicked(QStringLiteral("OpenFile:%1").arg(i)));
    EXPECT_EQ(opened, Files(5));
}

TEST_F(StartPageTest, EmptyListShowsNoRecentSection) {
    const QString page = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), {}, false, 0);
    EXPECT_FALSE(page.contains("OR --"));
    EXPECT_FALSE(page.contains("recently opened"));
    EXPECT_FALSE(page.contains('$'));
}

TEST_F(StartPageTest, FileNamesHoldingMarkupShowAsText) {
    // The second name holds a real placeholder; it would turn into a colour if names already put
    // in were searched for placeholders again.
    const QStringList evil = {"/tmp/<b>bold</b>&<img src=x>.mid", "/tmp/$BackgroundColor'.mid"};
    // The invisible break after a slash would split the closing tag in the first name, so the
    // breaks are taken out before the text is compared.
    const QString page = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), evil, false, 0)
                             .remove(QStringLiteral("&#8203;"));
    EXPECT_FALSE(page.contains("<b>bold"));
    EXPECT_FALSE(page.contains("<img src=x>"));
    EXPECT_TRUE(page.contains("&lt;b&gt;bold&lt;/b&gt;&amp;&lt;img src=x&gt;.mid"));
    // A quote cannot end the attribute, and a placeholder in a name stays text.
    EXPECT_TRUE(page.contains("$BackgroundColor&#39;.mid") || page.contains("$BackgroundColor'.mid"));

    recent = evil;
    view->LoadPage();
    // 0x200b is 8203, the same break character as in the HTML, here already decoded by the text
    // browser.
    const QString shown = view->Browser()->toPlainText().remove(QChar(0x200b));
    EXPECT_TRUE(shown.contains("/tmp/<b>bold</b>&<img src=x>.mid")) << shown.toStdString();
    // The path comes from the list by index, not from the escaped page text, so it arrives as it
    // was.
    ASSERT_TRUE(view->OnLinkClicked("OpenFile:0"));
    EXPECT_EQ(opened, QStringList{evil[0]});
}

TEST_F(StartPageTest, LongPathsMayWrapAtSlashesButOpenUnchanged) {
    recent = {"/home/anna/Music/Very Long Folder Name/And Another One/tune.mid"};
    const QString page = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), recent, false, 0);
    // The break stands behind a slash, not inside a folder name, and the click below must still
    // give the path without it.
    EXPECT_TRUE(page.contains("/&#8203;home/&#8203;anna/&#8203;Music"));
    ASSERT_TRUE(view->OnLinkClicked("OpenFile:0"));
    EXPECT_EQ(opened, recent);
}

TEST_F(StartPageTest, IndexesOutsideTheListAndUnknownLinksDoNothing) {
    // With five files 4 is the last good index and 5 the first one outside. Link names are matched
    // by case: Help is a link, help and HELP are not.
    recent = Files(5);
    for (const char* link : {"OpenFile:9", "OpenFile:5", "OpenFile:-1", "OpenFile:", "OpenFile:x", "help", "HELP",
                             "createnewsong", "LearnAboutOtherOndrelProducts", "javascript:alert(1)"})
        view->OnLinkClicked(QString::fromLatin1(link));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(topics.empty());
    EXPECT_TRUE(urls.isEmpty());
    EXPECT_EQ(newSongs, 0);
    // With eight files, only the five listed can be opened.
    recent = Files(8);
    // Index 6 exists in the list of eight but has no link on the page, so the limit of five must
    // hold for clicks as well.
    EXPECT_FALSE(view->OnLinkClicked("OpenFile:6"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(StartPageTest, NamedLinksRunTheirActions) {
    run.settings.SetInitialWebPage("https://midi.example.org/start");
    // The order matters, because the records are compared in click order: Help before
    // GettingStarted gives the two topics, and the web search link is the first of three that open
    // an address, so urls[0] is the page set above.
    const char* links[] = {"CreateNewSong",
                           "OpenMIDIOnComputer",
                           "OpenBrenloFileOnComputer",
                           "Help",
                           "GettingStarted",
                           "TutorialOptions",
                           "SetUpInternetBrowser",
                           "DeviceSetup",
                           "SearchOndrelSoftwareWebSiteForMidiFiles",
                           "Forum",
                           "VisitWebSite"};
    for (const char* link : links) EXPECT_TRUE(view->OnLinkClicked(QString::fromLatin1(link))) << link;
    EXPECT_EQ(newSongs, 1);
    EXPECT_EQ(openFiles, 2);
    EXPECT_EQ(deviceSetups, 1);
    EXPECT_EQ(topics, (std::vector<int>{CHelpService::kContents, CHelpService::kQuickStart}));
    EXPECT_EQ(pages, (std::vector<int>{CQVHtmlView::kPageTutorial, CQVHtmlView::kPageBrowserChoice}));
    ASSERT_EQ(urls.size(), 3);
    EXPECT_EQ(urls[0], "https://midi.example.org/start");
    for (const QString& u : urls) EXPECT_TRUE(u.startsWith("https://")) << u.toStdString();
}

TEST_F(StartPageTest, TutorialBlockFollowsTheSettingAndColourTheTheme) {
    run.settings.SetDisplayFirstTip(true);
    // The third argument switches the tutorial block on. RGB keeps red in the lowest byte while
    // HTML wants it first, so a mix-up would give #c10bfa; 0x0b also needs its leading zero, or
    // the colour would have five digits.
    const QString with = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), {}, true,
                                                           RGB(0xfa, 0x0b, 0xc1));
    EXPECT_TRUE(with.contains("href='TutorialOptions'"));
    EXPECT_TRUE(with.contains("bgcolor='#fa0bc1'"));
    const QString without = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), {}, false, 0);
    EXPECT_FALSE(without.contains("TutorialOptions"));
    EXPECT_TRUE(without.contains("bgcolor='#000000'"));
    // The page keeps every link name the program answers to.
    for (const char* link : {"Help", "Forum", "VisitWebSite", "CreateNewSong",
                             "SearchOndrelSoftwareWebSiteForMidiFiles", "SetUpInternetBrowser", "OpenMIDIOnComputer"})
        EXPECT_TRUE(without.contains(QStringLiteral("href='%1'").arg(link))) << link;
}

TEST_F(StartPageTest, Screenshot) {
    run.settings.SetDisplayFirstTip(true);
    recent = {"/home/anna/Songs/Für Elise.mid", "/home/anna/Downloads/midi/Greensleeves.kar",
              "/home/anna/Songs/Moonlight Sonata (first movement).ond"};
    // The recent list has to be set before this call, which builds the page from it.
    view->LoadPage();
    view->resize(900, 640);
    view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(QCoreApplication::applicationDirPath() + "/StartPage.png"));
}

}  // namespace
}  // namespace CX
