// Downloads of MIDI, song and zip files from a local HTTP server, and the
// unpacking of zips, hostile ones included.
#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/download/ZipExtractor.h"
#include "app/shell/WebDownload.h"
#include "app/shell/WebHistory.h"
#include "app/shell/WebPageOpener.h"
#include "tests/appsupport/ScriptedPrompt.h"

#ifdef CANTRIX_HAVE_HTTPSERVER
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#endif

namespace CX {
namespace {

// A small but well-formed MIDI file: one track, one note.
QByteArray MidiBytes(char note = 60) {
    QByteArray b("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    const QByteArray track("\0\x90", 2);
    QByteArray events = track + QByteArray(1, note) + QByteArray("\x40\x60\x80", 3) + QByteArray(1, note) +
                        QByteArray("\0\0\xFF\x2F\0", 5);
    b += "MTrk";
    const int n = int(events.size());
    b += char(0);
    b += char(0);
    b += char(0);
    b += char(n);
    return b + events;
}

struct SEntry {
    QString name;
    QByteArray data;
    bool symlink = false;
};

QByteArray MakeZip(const QString& path, const std::vector<SEntry>& entries) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return {};
    for (const SEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        if (e.symlink) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    zip_close(z);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(WebDownloadLinks, ClassifiesByNameAndQuery) {
    using K = CWebDownload::EKind;
    const std::pair<const char*, K> cases[] = {
        {"http://h/song.MID", K::Midi},     {"https://h/a/b.kar", K::Midi},     {"http://h/x.rmi", K::Midi},
        {"http://h/x.OND", K::Midi},        {"http://h/pack.Zip", K::Zip},      {"http://h/play.mid?x=1", K::Page},
        {"http://h/get.zip?id=3", K::Page}, {"http://h/index.html", K::Page},   {"http://h/", K::Page},
        {"ftp://h/song.mid", K::Page},      {"file:///tmp/song.mid", K::Page},  {"javascript:x.mid", K::Page},
        {"http://h/midi/", K::Page},        {"http://h/song.mid#top", K::Midi},
    };
    for (const auto& [address, kind] : cases)
        EXPECT_EQ(CWebDownload::ClassifyAddress(QUrl(QString::fromLatin1(address))), kind) << address;
    EXPECT_EQ(CWebDownload::ClassifyDownload("x.bin", "audio/midi"), K::Midi);
    EXPECT_EQ(CWebDownload::ClassifyDownload("x.bin", "application/zip"), K::Zip);
    EXPECT_EQ(CWebDownload::ClassifyDownload("tune.kar", "application/octet-stream"), K::Midi);
    EXPECT_EQ(CWebDownload::ClassifyDownload("x.exe", "application/octet-stream"), K::Page);
}

TEST(WebDownloadLinks, NamesAreDecodedAndMadeSafe) {
    const struct {
        const char* address;
        const char* disposition;
        const char* name;
    } cases[] = {
        {"http://h/files/My%20Song.mid", "", "My Song.mid"},
        {"http://h/a/..%2F..%2Fetc%2Fpasswd.mid", "", "passwd.mid"},
        {"http://h/a/x.mid", "attachment; filename=\"../../evil.kar\"", "evil.kar"},
        {"http://h/a/x.mid", "attachment; filename*=UTF-8''F%C3%BCr%20Elise.mid", "F\xC3\xBCr Elise.mid"},
        {"http://h/a/x.mid", "attachment; filename=plain.rmi", "plain.rmi"},
        {"http://h/.hidden.mid", "", "hidden.mid"},
        {"http://h/a%3Ab%7Cc%0A.kar", "", "a_b_c_.kar"},
        {"http://h/a/..%5C..%5Cwin.mid", "", "win.mid"},
        {"http://h/", "", "download"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWebDownload::SafeFileName(QUrl(QString::fromLatin1(c.address)), QString::fromUtf8(c.disposition)),
                  QString::fromUtf8(c.name))
            << c.address;
}

TEST(WebDownloadLinks, HistoryKeepsOneHundredWithoutRepeats) {
    CWebHistory history;
    EXPECT_TRUE(history.Add("http://a/"));
    EXPECT_FALSE(history.Add("http://a/"));
    EXPECT_TRUE(history.Add("http://A/"));  // compared as written
    EXPECT_EQ(history.Entries().size(), 2);
    for (int i = 0; i < 99; ++i) history.Add(QStringLiteral("http://h/%1").arg(i));
    ASSERT_EQ(history.Entries().size(), CWebHistory::kMaxEntries);
    EXPECT_EQ(history.Entries().front(), "http://h/98");
    EXPECT_EQ(history.Entries().back(), "http://A/");
    EXPECT_FALSE(history.Entries().contains("http://a/"));
}

// Run as root the browser engine ends the program unless its sandbox is off:
// the program then takes the desktop browser.
TEST(WebDownloadLinks, TheBuiltInBrowserDoesNotStartAsRootWithItsSandbox) {
    const struct {
        unsigned uid;
        QByteArray disable, flags;
        bool starts;
    } cases[] = {
        {1000, "", "", true},
        {0, "", "", false},
        {0, "0", "", false},
        {0, "1", "", true},
        {0, "", "--no-sandbox", true},
        {0, "", "--disable-gpu --no-sandbox", true},
        {0, "", "--no-sandboxing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWebPageOpener::BuiltInBrowserCanStart(c.uid, c.disable, c.flags), c.starts)
            << c.uid << " " << c.disable.toStdString() << " " << c.flags.toStdString();
}

TEST(WebDownloadLinks, AddressesGoToTheChosenBrowser) {
    QStringList builtIn, desktop;
    bool choice = true;
    CWebPageOpener::SetDesktopOpener([&](const QString& a) {
        desktop << a;
        return true;
    });
    EXPECT_TRUE(CWebPageOpener::OpenUrl("https://a.example/"));  // none built in
    CWebPageOpener::SetBuiltInBrowser([&](const QString& a) {
        builtIn << a;
        return true;
    });
    CWebPageOpener::SetChoice([&] { return choice; });
    EXPECT_TRUE(CWebPageOpener::OpenUrl("https://b.example/"));
    EXPECT_TRUE(CWebPageOpener::OpenUrl("mailto:support@example.org"));
    EXPECT_FALSE(CWebPageOpener::OpenUrl("file:///etc/passwd"));
    choice = false;
    EXPECT_TRUE(CWebPageOpener::OpenUrl("http://c.example/"));
    CWebPageOpener::SetBuiltInBrowser({});
    CWebPageOpener::SetChoice({});
    CWebPageOpener::SetDesktopOpener({});
    EXPECT_EQ(builtIn, QStringList{"https://b.example/"});
    EXPECT_EQ(desktop, (QStringList{"https://a.example/", "mailto:support@example.org", "http://c.example/"}));
}

TEST(WebDownloadZip, RefusesEntriesThatLeaveTheFolder) {
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/out";
    QDir().mkpath(folder);
    const struct {
        const char* what;
        std::vector<SEntry> entries;
        CZipExtractor::EResult result;
    } cases[] = {
        {"dot-dot", {{"good.mid", MidiBytes()}, {"../x.mid", MidiBytes()}}, CZipExtractor::EResult::UnsafeEntry},
        {"nested dot-dot", {{"a/../../x.mid", MidiBytes()}}, CZipExtractor::EResult::UnsafeEntry},
        {"absolute", {{"/tmp/x.mid", MidiBytes()}}, CZipExtractor::EResult::UnsafeEntry},
        {"drive", {{"C:\\x.mid", MidiBytes()}}, CZipExtractor::EResult::UnsafeEntry},
        {"link", {{"x.mid", QByteArray("/etc/passwd"), true}}, CZipExtractor::EResult::UnsafeEntry},
        {"oversized", {{"big.mid", QByteArray(3 * 1024 * 1024, '\0')}}, CZipExtractor::EResult::TooLarge},
        {"no MIDI", {{"readme.txt", "hello"}}, CZipExtractor::EResult::NoMidiFiles},
    };
    for (const auto& c : cases) {
        const QString zipPath = tmp.path() + "/t.zip";
        MakeZip(zipPath, c.entries);
        CZipExtractor zip(zipPath, 1024 * 1024);
        QStringList written;
        EXPECT_EQ(zip.Extract(folder, written), c.result) << c.what;
        EXPECT_TRUE(written.isEmpty()) << c.what;
        EXPECT_TRUE(QDir(folder).isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/x.mid")) << c.what;
    }
    QFile garbage(tmp.path() + "/bad.zip");
    garbage.open(QIODevice::WriteOnly);
    garbage.write("PK\x03\x04 this is not a zip");
    garbage.close();
    QStringList names;
    CZipExtractor::EResult why{};
    EXPECT_FALSE(CZipExtractor(garbage.fileName()).List(names, &why));
    EXPECT_EQ(why, CZipExtractor::EResult::Unreadable);
}

TEST(WebDownloadZip, TakesOnlyMidiEntriesAndAsksBeforeReplacing) {
    QTemporaryDir tmp;
    const QString zipPath = tmp.path() + "/pack.zip";
    MakeZip(zipPath, {{"Songs/One.MID", MidiBytes(61)},
                      {"notes.txt", "x"},
                      {"two.kar", MidiBytes(62)},
                      {"three.Rmi", MidiBytes(63)},
                      {"cover.jpg", "y"}});
    QFile old(tmp.path() + "/two.kar");
    old.open(QIODevice::WriteOnly);
    old.write("older");
    old.close();
    CZipExtractor zip(zipPath);
    QStringList names;
    ASSERT_TRUE(zip.List(names));
    EXPECT_EQ(names, (QStringList{"One.MID", "two.kar", "three.Rmi"}));
    QStringList asked, written;
    EXPECT_EQ(zip.Extract(tmp.path(), written,
                          [&](const QString& p) {
                              asked << p;
                              return false;
                          }),
              CZipExtractor::EResult::Ok);
    EXPECT_EQ(asked, QStringList{tmp.path() + "/two.kar"});
    EXPECT_EQ(written, (QStringList{"One.MID", "three.Rmi"}));
    old.open(QIODevice::ReadOnly);
    EXPECT_EQ(old.readAll(), "older");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/Songs"));
}

#ifdef CANTRIX_HAVE_HTTPSERVER

// The local web site: pages, MIDI and song files, zips, a redirect and a named download.
struct WebDownloadServer : ::testing::Test {
    QTemporaryDir site, saveDir;
    QHttpServer server;
    QString base;
    std::map<QString, QByteArray> files;
    CScriptedPrompt prompt;

    QStringList proposed, opened;
    std::vector<CWebDownload::EKind> kinds;
    QStringList choices;
    QString choose;           // the name the choice dialog gives (empty: Cancel)
    bool cancelSave = false;  // the save dialog is cancelled
    int done = 0;
    bool lastOpened = false;

    void SetUp() override {
        files["song.MID"] = MidiBytes();
        files["tune.kar"] = MidiBytes(64);
        files["damaged.mid"] = "MThd but nothing after";
        files["links.html"] = "<a href='song.MID'>song</a> <a href='play.mid?x=1'>play</a>";
        files["one.zip"] = MakeZip(site.path() + "/one.zip", {{"only.mid", MidiBytes(70)}});
        files["three.zip"] = MakeZip(site.path() + "/three.zip",
                                     {{"a.mid", MidiBytes(71)}, {"b.mid", MidiBytes(72)}, {"c.kar", MidiBytes(73)}});
        files["dotdot.zip"] = MakeZip(site.path() + "/dotdot.zip", {{"../x.mid", MidiBytes()}});
        files["absolute.zip"] = MakeZip(site.path() + "/absolute.zip", {{"/tmp/x.mid", MidiBytes()}});
        files["symlink.zip"] = MakeZip(site.path() + "/symlink.zip", {{"x.mid", "/etc/passwd", true}});
        files["oversized.zip"] = MakeZip(site.path() + "/oversized.zip", {{"big.mid", QByteArray(3 << 20, 'M')}});
        files["nomidi.zip"] = MakeZip(site.path() + "/nomidi.zip", {{"readme.txt", "no music here"}});
        files["broken.zip"] = "PK\x03\x04 broken";
        files["huge.mid"] = QByteArray(3 << 20, 'M');

        server.route("/redirect", [this](const QHttpServerRequest&) {
            QHttpServerResponse r(QHttpServerResponder::StatusCode::Found);
            r.addHeader("Location", (base + "/files/song.MID").toUtf8());
            return r;
        });
        server.route("/download", [this](const QHttpServerRequest&) {
            QHttpServerResponse r("application/octet-stream", files["tune.kar"]);
            r.addHeader("Content-Disposition", "attachment; filename=\"Karaoke Night.kar\"");
            return r;
        });
        server.route("/files/<arg>", [this](const QString& name, const QHttpServerRequest&) {
            const auto it = files.find(name);
            if (it == files.end()) return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            return QHttpServerResponse("application/octet-stream", it->second);
        });
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    std::unique_ptr<CWebDownload> MakeDownload() {
        auto d = std::make_unique<CWebDownload>();
        d->SetShowProgress(false);
        d->SetMaxBytes(1 << 20);
        CWebDownload::Hooks h;
        h.askSavePath = [this](const QString& name, CWebDownload::EKind kind) {
            proposed << name;
            kinds.push_back(kind);
            return cancelSave ? QString() : saveDir.path() + "/" + name;
        };
        h.openDocument = [this](const QString& path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly) ||
                f.readAll() != MidiBytes(f.fileName().contains("only")                                       ? 70
                                         : f.fileName().contains("b.mid")                                    ? 72
                                         : f.fileName().contains("tune") || f.fileName().contains("Karaoke") ? 64
                                                                                                             : 60))
                return false;
            opened << path;
            return true;
        };
        h.chooseFile = [this](const QStringList& names, const QString&) {
            choices = names;
            return choose;
        };
        h.engineError = [] { return QStringLiteral("Not a MIDI file (no MTrk chunk)"); };
        d->SetHooks(h);
        d->SetFinishedHandler([this](bool ok) {
            ++done;
            lastOpened = ok;
        });
        return d;
    }

    bool Run(CWebDownload& d, const QString& path, CWebDownload::EKind kind) {
        const int before = done;
        if (!d.Start(QUrl(base + path), kind)) return false;
        return QTest::qWaitFor([&] { return done > before; }, 10000);
    }

    QStringList Saved() const { return QDir(saveDir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    QString LastPrompt() const { return prompt.Prompts().empty() ? QString() : prompt.Prompts().back().text; }
};

TEST_F(WebDownloadServer, MidiFileIsSavedUnderItsOwnNameAndOpened) {
    auto d = MakeDownload();
    ASSERT_TRUE(Run(*d, "/files/song.MID", CWebDownload::ClassifyAddress(QUrl(base + "/files/song.MID"))));
    EXPECT_EQ(proposed, QStringList{"song.MID"});
    EXPECT_EQ(kinds, std::vector<CWebDownload::EKind>{CWebDownload::EKind::Midi});
    EXPECT_EQ(opened, QStringList{saveDir.path() + "/song.MID"});
    EXPECT_TRUE(lastOpened);
    EXPECT_TRUE(prompt.Prompts().empty()) << LastPrompt().toStdString();
    EXPECT_EQ(CWebDownload::ClassifyAddress(QUrl(base + "/files/play.mid?x=1")), CWebDownload::EKind::Page);
}

TEST_F(WebDownloadServer, RedirectAndNamedDownloadKeepTheirNames) {
    auto d = MakeDownload();
    ASSERT_TRUE(Run(*d, "/redirect", CWebDownload::EKind::Midi));
    ASSERT_TRUE(Run(*d, "/download", CWebDownload::EKind::Midi));
    EXPECT_EQ(proposed, (QStringList{"song.MID", "Karaoke Night.kar"}));
    EXPECT_EQ(opened, (QStringList{saveDir.path() + "/song.MID", saveDir.path() + "/Karaoke Night.kar"}));
}

TEST_F(WebDownloadServer, CancelledSaveLeavesNoFile) {
    cancelSave = true;
    auto d = MakeDownload();
    ASSERT_TRUE(Run(*d, "/files/song.MID", CWebDownload::EKind::Midi));
    ASSERT_TRUE(Run(*d, "/files/one.zip", CWebDownload::EKind::Zip));
    EXPECT_EQ(proposed.size(), 2);
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(lastOpened);
    EXPECT_TRUE(prompt.Prompts().empty());
}

TEST_F(WebDownloadServer, BadInputIsReportedAndLosesNothing) {
    auto d = MakeDownload();
    // A damaged file is said and not left among the songs.
    ASSERT_TRUE(Run(*d, "/files/damaged.mid", CWebDownload::EKind::Midi));
    EXPECT_EQ(LastPrompt(),
              CWebDownload::BadDownloadText(saveDir.path() + "/damaged.mid", "Not a MIDI file (no MTrk chunk)"));
    EXPECT_TRUE(LastPrompt().contains("is not a correctly formatted MIDI file"));
    EXPECT_FALSE(QFileInfo::exists(saveDir.path() + "/damaged.mid"));

    ASSERT_TRUE(Run(*d, "/files/broken.zip", CWebDownload::EKind::Zip));
    EXPECT_EQ(LastPrompt(), CWebDownload::kZipNotDetermined);
    ASSERT_TRUE(Run(*d, "/files/nomidi.zip", CWebDownload::EKind::Zip));
    EXPECT_TRUE(LastPrompt().startsWith("Unzip failed, perhaps because there were no MIDI files in the zip file."));

    ASSERT_TRUE(Run(*d, "/files/missing.mid", CWebDownload::EKind::Midi));
    EXPECT_TRUE(LastPrompt().startsWith(CWebDownload::kCannotOpenMidi));
    ASSERT_TRUE(Run(*d, "/files/missing.zip", CWebDownload::EKind::Zip));
    EXPECT_TRUE(LastPrompt().startsWith(CWebDownload::kCannotOpenZip));

    // Over the size limit nothing is asked and nothing saved.
    const int asked = int(proposed.size());
    ASSERT_TRUE(Run(*d, "/files/huge.mid", CWebDownload::EKind::Midi));
    EXPECT_TRUE(LastPrompt().contains("larger than 1 MB"));
    EXPECT_EQ(proposed.size(), asked);
    EXPECT_FALSE(QFileInfo::exists(saveDir.path() + "/huge.mid"));

    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/song.mid", "javascript:alert(1)"}) {
        EXPECT_FALSE(d->Start(QUrl(QString::fromLatin1(address)), CWebDownload::EKind::Midi)) << address;
        EXPECT_EQ(LastPrompt(), CWebDownload::kOnlyWeb);
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebDownloadServer, ZipWithOneFileOpensItAndWithThreeOffersTheChoice) {
    auto d = MakeDownload();
    ASSERT_TRUE(Run(*d, "/files/one.zip", CWebDownload::EKind::Zip));
    EXPECT_EQ(proposed, QStringList{"one.zip"});
    EXPECT_EQ(opened, QStringList{saveDir.path() + "/only.mid"});
    EXPECT_TRUE(choices.isEmpty());
    // The zip itself goes once its files are out.
    EXPECT_FALSE(QFileInfo::exists(saveDir.path() + "/one.zip"));

    choose = "b.mid";
    ASSERT_TRUE(Run(*d, "/files/three.zip", CWebDownload::EKind::Zip));
    EXPECT_EQ(choices, (QStringList{"a.mid", "b.mid", "c.kar"}));
    EXPECT_EQ(opened.back(), saveDir.path() + "/b.mid");

    // Cancelling the choice opens nothing; the files stay for later.
    choose.clear();
    const int count = int(opened.size());
    ASSERT_TRUE(Run(*d, "/files/three.zip", CWebDownload::EKind::Zip));
    EXPECT_EQ(opened.size(), count);
    EXPECT_TRUE(Saved().contains("c.kar"));
    EXPECT_TRUE(prompt.Prompts().empty() || prompt.Prompts().back().buttons == EPromptButtons::YesNo);
}

TEST_F(WebDownloadServer, HostileZipsAreRefused) {
    auto d = MakeDownload();
    for (const char* name : {"dotdot.zip", "absolute.zip", "symlink.zip", "oversized.zip"}) {
        ASSERT_TRUE(Run(*d, QStringLiteral("/files/") + name, CWebDownload::EKind::Zip)) << name;
        EXPECT_EQ(LastPrompt(), CWebDownload::kUnsafeZip) << name;
        EXPECT_TRUE(Saved().isEmpty()) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(saveDir.path()).absolutePath() + "/x.mid"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebDownloadServer, StoppingASlowReplyLeavesNoFile) {
    // A server that sends the headers and a little data, then nothing.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = slow.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nContent-Type: audio/midi\r\n\r\nMThd");
        });
    });
    auto d = MakeDownload();
    ASSERT_TRUE(d->Start(QUrl(QStringLiteral("http://127.0.0.1:%1/slow.mid").arg(slow.serverPort())),
                         CWebDownload::EKind::Midi));
    QTest::qWait(200);
    EXPECT_TRUE(d->IsRunning());
    d->Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 5000));
    EXPECT_FALSE(lastOpened);
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_TRUE(prompt.Prompts().empty());
}

#endif

}  // namespace
}  // namespace CX
