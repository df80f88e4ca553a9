// Information pages: how they are built from their texts, and their links.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextBrowser>

#include "app/shell/QVHtmlView.h"
#include "scrivel/engrave/EngineAppTexts.h"

namespace CX {
namespace {

// A line holding only "-" parts the groups: the title, the intro, then one group for each link
// with its name, picture and texts. The pictures cover the cases of the size note: none, a full
// one, and one whose width is no number.
const QString kSource = QStringLiteral(
    "Title of %APPSHORTNAME%\n-\nIntro $who\n"
    "-\nUseBuiltInBrowser\n$UseBuiltBrowser.gif\nBuilt in\nDescribed\n"
    "-\nReviewUpdate\nCheckForLatestUpdate.gif(41,48)\nUpdate\nNew things\n"
    "-\nBroken\nOdd.gif(x,30)\nOdd\nSized badly\n"
    "-\nLast\nLast.gif\n");  // incomplete group: ends the list

TEST(HtmlViewPage, ImagesSubstitutionsAndSizes) {
    // With no substitutions the "$" before the picture name simply goes away and the name stands
    // for itself. A picture without a size note is drawn 48 by 48.
    const QString bare = CQVHtmlView::BuildPage(kSource, {}, "Cantrix");
    EXPECT_TRUE(bare.contains("<img src='RES:UseBuiltBrowser.gif' width='48' height='48'>"));
    EXPECT_TRUE(bare.contains("<img src='RES:CheckForLatestUpdate.gif' width='41' height='48'>"));
    // The two sizes are read apart from each other: "x" leaves the width at 48, while the height
    // of 30 is still taken.
    EXPECT_TRUE(bare.contains("<img src='RES:Odd.gif' width='48' height='30'>"));
    EXPECT_TRUE(bare.contains("Title of Cantrix"));
    EXPECT_FALSE(bare.contains("href='Last'"));
    EXPECT_TRUE(bare.contains("<table width='95%'"));

    // The list of substitutions opens with "@" and each pair begins with "$". A key may be a
    // picture's file name, which is how a page swaps one picture for another, and a value may be
    // empty.
    const QString with = CQVHtmlView::BuildPage(kSource, "@$who=everyone$UseBuiltBrowser.gif=CheckMark.gif$empty=$",
                                                "C");
    EXPECT_TRUE(with.contains("Intro everyone"));
    EXPECT_TRUE(with.contains("RES:CheckMark.gif"));
    EXPECT_FALSE(with.contains("RES:UseBuiltBrowser.gif"));
}

TEST(HtmlViewPage, EveryPageHoldsItsLinksInOrder) {
    const std::pair<int, QStringList> pages[] = {
        {2161, {"FindMidiFiles", "SetUpInternetBrowser", "Return"}},
        {2163, {"DownloadDbgHelpInfo", "Return"}},
        {2174, {"ReviewUpdate", "InstallUpdate", "Return"}},
        {2181, {"UseBuiltInBrowser", "UseExternalBrowser", "Return"}},
        {2182, {"StartTutorial", "DownloadDocumentation", "RemoveTutorialOptionFromFrontPanel", "Return"}},
        {2269, {"Return"}},
        {404, {"UsersGuide", "Forum", "KnowledgeBase", "SupportViaEmail", "Return"}},
    };
    for (const auto& [id, links] : pages) {
        const QString html = CQVHtmlView::BuildPage(CQVHtmlView::PageSource(id), {}, "Cantrix");
        // The search starts at the table and moves on from each link found. A link that is missing
        // or stands too early gives -1 or a later hit's failure, so the order is tested as well as
        // the presence.
        int at = html.indexOf("<table");
        for (const QString& link : links) {
            const int next = html.indexOf("href='" + link + "'", at);
            EXPECT_GT(next, at) << id << " " << link.toStdString();
            at = next;
        }
        EXPECT_FALSE(html.contains("%APPSHORTNAME%")) << id;
    }
    EXPECT_TRUE(CQVHtmlView::PageSource(1).isEmpty());
    EXPECT_EQ(CQVHtmlView::FindHtmlLinkCommand("Return"), CQVHtmlView::kCmdClose);
    // Names are matched by exact case, and a name that is not known leads to the user's guide.
    EXPECT_EQ(CQVHtmlView::FindHtmlLinkCommand("return"), CQVHtmlView::kCmdUsersGuide);
}

// Each action only records its call, so the tests can tell which command a link ran and how often.
struct HtmlViewTest : ::testing::Test {
    CQVHtmlView view;
    std::vector<int> topics;
    QStringList urls;
    std::vector<bool> choices;
    int closed = 0, tutorialOff = 0, findMidi = 0;
    void SetUp() override {
        CQVHtmlView::Actions a;
        a.showHelp = [this](int t) { topics.push_back(t); };
        a.openUrl = [this](const QString& u) { urls << u; };
        a.setUseInternalBrowser = [this](bool b) { choices.push_back(b); };
        a.removeTutorialOption = [this] { ++tutorialOff; };
        a.findMidiFiles = [this] { ++findMidi; };
        a.close = [this] { ++closed; };
        // Commands that lead to another page come back to the same view, so PageId and Browser
        // show the result.
        a.showPage = [this](int id, bool full) { view.ShowPage(id, {}, full); };
        view.SetActions(a);
    }
};

TEST_F(HtmlViewTest, LinksRunTheirCommands) {
    ASSERT_TRUE(view.ShowPage(CQVHtmlView::kPageTutorial));
    for (const char* link : {"StartTutorial", "RemoveTutorialOptionFromFrontPanel", "NoSuchLink", "FindMidiFiles",
                             "Forum", "SupportViaEmail", "Return"})
        view.OnLinkClicked(QString::fromLatin1(link));
    // StartTutorial asks for topic 1230; NoSuchLink falls back to topic 1000. The other links add
    // no topic.
    EXPECT_EQ(topics, (std::vector<int>{1230, 1000}));
    EXPECT_EQ(tutorialOff, 1);
    EXPECT_EQ(findMidi, 1);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[0].startsWith("https://"));
    EXPECT_TRUE(urls[1].startsWith("mailto:"));
}

TEST_F(HtmlViewTest, BrowserChoiceIsStoredAndShown) {
    // The page opens with the external browser chosen, so the click on the built-in one has
    // something to change.
    ASSERT_TRUE(view.ShowPage(CQVHtmlView::kPageBrowserChoice, CQVHtmlView::BrowserChoiceSubstitutions(false)));
    view.OnLinkClicked("UseBuiltInBrowser");
    EXPECT_EQ(choices, std::vector<bool>{true});
    const QString html = view.Browser()->toHtml();
    // The built-in browser stands first on the page, so its choice puts the ticked picture before
    // the unticked one. The "RES:" in the search text keeps the first search from matching inside
    // "NoCheckMark.gif".
    EXPECT_LT(html.indexOf("RES:CheckMark.gif"), html.indexOf("RES:NoCheckMark.gif"));
    view.OnLinkClicked("UseExternalBrowser");
    EXPECT_EQ(choices, (std::vector<bool>{true, false}));
    view.OnLinkClicked("SetUpInternetBrowser");
    EXPECT_EQ(view.PageId(), CQVHtmlView::kPageBrowserChoice);
    KE::SetEngineAppShortName("Cantrix");
    view.ShowPage(CQVHtmlView::kPageBrowserChoice, CQVHtmlView::BrowserChoiceSubstitutions(true));
    view.resize(900, 560);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.grab().save(QCoreApplication::applicationDirPath() + "/HtmlViewBrowserChoice.png"));
}

}  // namespace
}  // namespace CX
