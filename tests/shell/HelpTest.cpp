// Help by topic: the lookup tables, local pages against the online help,
// F1 and the Help button of dialogs, and the installed pages themselves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/HelpService.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/InitialWebPageDlg.h"
#include "app/shell/OpenZippedMidiFileDlg.h"

namespace CX {
namespace {

// Follows a help topic from its lookup to the page that is shown. The help service is static, so
// the fixture gives it the pages of the source tree and replaces its viewer and its URL opener
// with recorders. A request then ends in shownPages when a local page exists and in openedUrls
// when none does. Dialogs reach the same service through F1 and their Help button, and the last
// tests check the real pages and the window that displays them.
const QString kPages = QStringLiteral(KE_TEST_DATA_DIR "/../../share/help");

struct HelpTest : ::testing::Test {
    QStringList shownPages, openedUrls;
    void SetUp() override {
        CHelpService::SetHelpFolder(kPages);
        CHelpService::SetPageViewer([this](const QString& p) {
            shownPages << QFileInfo(p).fileName();
            return true;
        });
        CHelpService::SetUrlOpener([this](const QString& u) {
            openedUrls << u;
            return true;
        });
    }
    // The recorders capture `this`, so they must be removed before the fixture is destroyed.
    void TearDown() override {
        CHelpService::SetHelpFolder({});
        CHelpService::SetPageViewer({});
        CHelpService::SetUrlOpener({});
    }
};

TEST_F(HelpTest, TablesAnswerTheirTopics) {
    // An id that is not in the dialog table, such as 12345, gives 0, which means no topic.
    const std::pair<int, int> dialogs[] = {{494, 1400}, {1737, 1680}, {2053, 2680}, {378, 1390}, {12345, 0}, {0, 0}};
    for (const auto& [id, topic] : dialogs) EXPECT_EQ(CHelpService::FindHelpIdForCommand(id), topic) << id;
    // Here an unknown id such as 4711 falls back to topic 1000, while 57665 is answered with 0.
    const std::pair<int, int> contexts[] = {{57600, 1490}, {57601, 1390}, {57607, 1580}, {57665, 0}, {4711, 1000}};
    for (const auto& [id, topic] : contexts) EXPECT_EQ(CHelpService::FindHelpIdForContext(id), topic) << id;
}

TEST_F(HelpTest, LocalPageFirstElseTheOnlineTopic) {
    EXPECT_TRUE(CHelpService::ShowHelp(CHelpService::kQuickStart));
    // A page file is named after its topic number, so topic 1230 is 1230.html.
    EXPECT_EQ(shownPages, QStringList{"1230.html"});
    EXPECT_TRUE(openedUrls.isEmpty());

    // The folder exists but holds no pages, so each of the three topics has to go online.
    QTemporaryDir empty;
    CHelpService::SetHelpFolder(empty.path());
    for (int topic : {1000, 1230, 5320}) CHelpService::ShowHelp(topic);
    ASSERT_EQ(openedUrls.size(), 3);
    EXPECT_TRUE(openedUrls[1].startsWith("https://"));
    EXPECT_TRUE(openedUrls[1].endsWith("&contextID=1230"));
    // Still the one page from before: going online does not call the page viewer as well.
    EXPECT_EQ(shownPages.size(), 1);
}

TEST_F(HelpTest, F1AndTheHelpButtonShowTheDialogsTopic) {
    COpenOneOfMultipleZippedMidiFilesDlg dialog({"a.mid", "b.mid"}, "/tmp/songs");
    dialog.show();
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    EXPECT_EQ(dialog.SelectedName(), "a.mid");
    // F1 typed in the list reaches the dialog.
    QTest::keyClick(dialog.List(), Qt::Key_F1);
    EXPECT_EQ(shownPages, QStringList{"1390.html"});
    QPushButton* help = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text().contains("Help")) help = b;
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(shownPages.size(), 2);
    // Asking for help must not close the dialog or choose a file.
    EXPECT_TRUE(dialog.isVisible());

    // A dialog whose template has no topic shows nothing.
    CDialogWithHelp none(12345);
    none.show();
    QTest::keyClick(&none, Qt::Key_F1);
    // The id has no topic, so the call reports false and neither recorder gains an entry.
    EXPECT_FALSE(none.ShowDialogHelp());
    EXPECT_EQ(shownPages.size(), 2);
    EXPECT_TRUE(openedUrls.isEmpty());
}

TEST_F(HelpTest, InitialWebPageGetsASchemeAndItsTopic) {
    CInitialWebPageDlg dialog("www.example.org/midi");
    EXPECT_EQ(dialog.Address(), "http://www.example.org/midi");
    dialog.Field()->setText("https://midi.example.org/");
    EXPECT_EQ(dialog.Address(), "https://midi.example.org/");
    EXPECT_TRUE(dialog.ShowDialogHelp());
    EXPECT_EQ(shownPages, QStringList{"1395.html"});
}

TEST_F(HelpTest, InstalledPagesCoverTheTopicsAndLinkOnlyToEachOther) {
    for (int topic : {1000, 1230, 5320, 1390, 1395, 1490, 1500, 1580})
        EXPECT_FALSE(CHelpService::LocalPage(topic).isEmpty()) << topic;
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    QDirIterator it(kPages, {"*.html"});
    int pages = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("<title>")) << f.fileName().toStdString();
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            // Each link is looked up as a file name in the folder, so a web address or a link with
            // a #fragment would fail here.
            EXPECT_TRUE(QFileInfo::exists(kPages + "/" + target)) << target.toStdString();
        }
        ++pages;
    }
    // Eight topics are required above. The count also catches a missing folder, for which the loop
    // would not run at all.
    EXPECT_GE(pages, 8);
}

TEST_F(HelpTest, HelpWindowShowsAPageAndFollowsItsLinks) {
    CHelpWindow window;
    ASSERT_TRUE(window.ShowPage(kPages + "/1390.html"));
    EXPECT_TRUE(window.Browser()->toPlainText().contains("Opening MIDI and Song Files"));
    // A missing page is reported as false, and the window can still follow a link afterwards.
    EXPECT_FALSE(window.ShowPage(kPages + "/9999.html"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QCoreApplication::applicationDirPath() + "/HelpWindow.png"));
    // Sends the signal of a clicked link; the relative address has to be resolved to a page in the
    // help folder.
    emit window.Browser()->anchorClicked(QUrl("1000.html"));
    EXPECT_TRUE(window.Browser()->toPlainText().contains("Getting started"));
    window.close();
}

}  // namespace
}  // namespace CX
