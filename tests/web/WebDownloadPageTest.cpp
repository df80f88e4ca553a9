// The built-in web page window against a local server: music links are
// caught and downloaded, pages browsed and kept in the history, other
// schemes refused.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "app/shell/WebDownload.h"
#include "app/web/WebSiteView.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {
// Before the application exists: the engine shares its GL contexts. The
// program keeps the engine's sandbox; Chromium cannot start it as root,
// which CI containers are, so only the test turns it off there.
const int g_setup = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return 0;
}();
}  // namespace

namespace CX {
namespace {

TEST(WebDownloadPage, CatchesMusicLinksAndBrowsesPages) {
    CScriptedPrompt prompt;
    QHttpServer server;
    const QByteArray midi("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xFF\x2F\0", 26);
    server.route("/links.html", [] {
        return QHttpServerResponse("text/html",
                                   "<html><body><a id='s' href='song.MID'>song</a>"
                                   "<a id='p' href='play.mid?x=1'>play</a></body></html>");
    });
    server.route("/song.MID", [midi] { return QHttpServerResponse("audio/midi", midi); });
    server.route("/play.mid", [] { return QHttpServerResponse("text/html", "<html><body>player</body></html>"); });
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QTemporaryDir dir;
    CWebSiteView view;
    QStringList opened, proposed;
    CWebDownload::Hooks hooks;
    hooks.askSavePath = [&](const QString& name, CWebDownload::EKind) {
        proposed << name;
        return dir.path() + "/" + name;
    };
    hooks.openDocument = [&](const QString& path) {
        opened << path;
        return true;
    };
    view.Download().SetHooks(hooks);
    view.Download().SetShowProgress(false);
    view.resize(800, 600);
    view.show();

    int loaded = 0;
    QObject::connect(view.Browser(), &QWebEngineView::loadFinished, [&](bool ok) { loaded += ok ? 1 : 0; });
    ASSERT_TRUE(view.NavigateToURL(base + "/links.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded > 0; }, 20000));
    EXPECT_EQ(view.History().Entries(), QStringList{base + "/links.html"});
    // A click on the song link: the page does not go there, the file is downloaded and opened.
    view.Browser()->page()->runJavaScript("document.getElementById('s').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 20000));
    EXPECT_EQ(proposed, QStringList{"song.MID"});
    EXPECT_EQ(opened, QStringList{dir.path() + "/song.MID"});
    EXPECT_FALSE(view.History().Entries().contains(base + "/song.MID"));

    view.Browser()->page()->runJavaScript("document.getElementById('p').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.History().Entries().size() == 2; }, 20000));
    EXPECT_EQ(view.History().Entries().front(), base + "/play.mid?x=1");
    EXPECT_EQ(view.AddressBox()->count(), 2);

    EXPECT_FALSE(view.NavigateToURL("file:///etc/passwd"));
    EXPECT_FALSE(view.OnBeforeNavigate(QUrl("file:///etc/passwd"), true));
    EXPECT_FALSE(view.OnBeforeNavigate(QUrl("ftp://127.0.0.1/x.mid"), true));
    EXPECT_TRUE(prompt.Prompts().empty());
    // The program never turns the sandbox off itself.
    if (geteuid() != 0) EXPECT_TRUE(qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"));
}

}  // namespace
}  // namespace CX
