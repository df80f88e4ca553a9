// Downloads from hostile servers stay bounded: a reply that never ends stops
// at the size limit, and a zip of thousands of files is unpacked off the UI
// thread, capped, and offered in a list that can be searched.
#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/download/ZipExtractor.h"
#include "app/shell/OpenZippedMidiFileDlg.h"
#include "app/shell/WebDownload.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

QByteArray TinyMidi() {
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    return QByteArray("MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\0\x0c\0\x90\x3c\x40\x83\x60\x80\x3c\0\0\xff\x2f\0", 34);
}

// A zip of `count` tiny MIDI files named m00000.mid, m00001.mid, ...
void MakeManyZip(const QString& path, int count) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // Static because libzip reads a buffer source when the archive is closed, not when the entry
    // is added. The last argument 0 below tells it not to free the bytes, so one copy serves all
    // entries.
    static const QByteArray midi = TinyMidi();
    for (int i = 0; i < count; ++i) {
        zip_source_t* s = zip_source_buffer(z, midi.constData(), zip_uint64_t(midi.size()), 0);
        // Padding to five digits makes the order of names the order of numbers: entry 995 is
        // m00995.mid.
        const QByteArray name = QStringLiteral("m%1.mid").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
        ASSERT_GE(zip_file_add(z, name.constData(), s, 0), 0);
    }
    // The file is written here, and errors in the entries' data would show up at this point.
    ASSERT_EQ(zip_close(z), 0);
}

// Answers every request with one body, or with zeros in chunks for ever.
class CTestSite : public QObject {
public:
    explicit CTestSite(QByteArray body, bool endless = false, QByteArray headers = {})
        : m_body(std::move(body)), m_endless(endless), m_headers(std::move(headers)) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) serve(s);
        });
        // Port 0 lets the system choose a free one, which Url() reads back from the server. Tests
        // can then run side by side without sharing a fixed port.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Counts what was handed to the socket, with the chunk framing included.
    qint64 Sent() const { return m_sent; }
    int Closed() const { return m_closed; }

private:
    void serve(QTcpSocket* s) {
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            ++m_closed;
            // Deleted later because this runs inside a signal of the same socket.
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            s->readAll();
            // A request may arrive in several pieces, each with its own signal. The mark keeps the
            // reply from being sent twice; the request itself is read and dropped.
            if (s->property("answered").toBool()) return;
            s->setProperty("answered", true);
            if (!m_endless) {
                // Extra headers go in directly before the blank line that ends the head, so each
                // must bring its own line ending. Content-Length tells the client where the body
                // stops, as the connection is not closed here.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                         QByteArray::number(m_body.size()) + "\r\n" + m_headers + "\r\n" + m_body);
                return;
            }
            // Chunked encoding announces no size, so the client cannot refuse in advance and has
            // to count as it reads. The closing chunk of length 0 is never sent.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nTransfer-Encoding: chunked\r\n\r\n");
            // Whenever the socket has passed some bytes on, the queue is topped up. A client that
            // stops reading thereby stops the sending as well.
            connect(s, &QTcpSocket::bytesWritten, this, [this, s] { feed(s); });
            feed(s);
        });
    }
    // Keeps a little queued, so that Sent() counts what the peer let through.
    void feed(QTcpSocket* s) {
        // The size line is hexadecimal: 10000 is 65536 bytes, the same as the body built beside
        // it.
        static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, '\0') + "\r\n";
        // Fills up to two chunks and then returns. Without this bound the loop would go on queuing
        // in memory and never give the event loop back.
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 2 * chunk.size()) {
            s->write(chunk);
            m_sent += chunk.size();
        }
    }

    QTcpServer m_server;
    QByteArray m_body;
    bool m_endless;
    QByteArray m_headers;
    qint64 m_sent = 0;
    int m_closed = 0;
};

// Common ground for the download tests: a folder to save in, a recorder for prompts, and lists of
// what was opened and reported. `done` counts finished downloads and `lastOpened` keeps the result
// of the latest, so a test starts a download, waits for `done` to grow and then looks at the rest.
struct WebDownloadBounds : ::testing::Test {
    QTemporaryDir saveDir;
    CScriptedPrompt prompt;
    QStringList opened, status;
    int done = 0;
    bool lastOpened = false;
    std::function<void(const QString&)> onStatus;

    // The program's own hooks, with the save question and the opening answered here.
    std::unique_ptr<CWebDownload> MakeDownload() {
        auto d = std::make_unique<CWebDownload>();
        d->SetShowProgress(false);
        // Starts from the hooks already installed and replaces three of them, so the others, the
        // file chooser among them, keep working as in the program.
        CWebDownload::Hooks h = d->GetHooks();
        h.askSavePath = [this](const QString& name, CWebDownload::EKind) { return saveDir.path() + "/" + name; };
        h.openDocument = [this](const QString& path) {
            opened << path;
            return true;
        };
        h.statusText = [this](const QString& text) {
            status << text;
            // Looked up at each status text, so a test may set it after the download has been
            // made.
            if (onStatus) onStatus(text);
        };
        d->SetHooks(h);
        d->SetFinishedHandler([this](bool ok) {
            ++done;
            lastOpened = ok;
        });
        return d;
    }
    QStringList SavedMidi() const { return QDir(saveDir.path()).entryList({"*.mid"}, QDir::Files); }
    QString LastPrompt() const { return prompt.Prompts().empty() ? QString() : prompt.Prompts().back().text; }
};

TEST_F(WebDownloadBounds, EndlessReplyStopsAtTheLimitWithAMessage) {
    CTestSite site({}, true);
    auto d = MakeDownload();
    // 1 << 20 bytes is the 1 MB that the message must name.
    d->SetMaxBytes(1 << 20);
    ASSERT_TRUE(d->Start(QUrl(site.Url("/endless.mid")), CWebDownload::EKind::Midi));
    // Waiting runs the event loop, which serves both the test server and the download, as both
    // live on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 20000)) << "still reading after " << site.Sent();
    EXPECT_FALSE(lastOpened);
    EXPECT_FALSE(d->IsRunning());
    EXPECT_TRUE(LastPrompt().contains("larger than 1 MB")) << LastPrompt().toStdString();
    EXPECT_TRUE(SavedMidi().isEmpty());
    // The connection is dropped, and what the server got through is the
    // limit plus what socket buffers hold, not a stream without end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.Closed() > 0; }, 5000));
    // Once the connection is closed the count must stand still; a later growth would mean that the
    // server is still being read.
    const qint64 sent = site.Sent();
    QTest::qWait(100);
    EXPECT_EQ(site.Sent(), sent);
    // 64 MB is deliberately far above the 1 MB limit, since the size of socket buffers differs
    // between systems.
    EXPECT_LT(sent, qint64(64) << 20);
}

// gzip of the bytes (zlib's gzip wrapping).
QByteArray Gzip(const QByteArray& bytes) {
    z_stream s{};
    // 15 is the largest window, and adding 16 asks zlib for a gzip header and trailer in place of
    // its own.
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, so that a single call with Z_FINISH can complete
    // the stream.
    QByteArray out(int(deflateBound(&s, uLong(bytes.size()))), '\0');
    // The cast is needed for the type of next_in; deflate only reads from it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// A body sent gzip-encoded is unpacked within the size limit: a small body
// that unpacks to far more is refused as too large, a damaged one is said.
TEST_F(WebDownloadBounds, AnEncodedBodyIsUnpackedWithinTheLimit) {
    // No limit is set here, so the default of 32 MB holds. 40 MB of zeros pack into a small body,
    // which shows that the unpacked size is what counts. Cutting the stream to 20 bytes damages
    // it, and "br" names an encoding the body does not have.
    const struct {
        QByteArray body;
        QByteArray headers;
        const char* said;  // empty: opened
    } cases[] = {
        {Gzip(TinyMidi()), "Content-Encoding: gzip\r\n", ""},
        {Gzip(QByteArray(40 << 20, '\0')), "Content-Encoding: gzip\r\n", "larger than 32 MB"},
        {Gzip(TinyMidi()).left(20), "Content-Encoding: gzip\r\n", "cannot be read"},
        {TinyMidi(), "Content-Encoding: br\r\n", "cannot be read"},
    };
    for (const auto& c : cases) {
        CTestSite site(c.body, false, c.headers);
        auto d = MakeDownload();
        // The fixture's count runs on from case to case, so each round waits for it to pass its
        // own starting value.
        const int before = done;
        opened.clear();
        ASSERT_TRUE(d->Start(QUrl(site.Url("/song.mid")), CWebDownload::EKind::Midi));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done > before; }, 20000)) << c.said;
        if (*c.said) {
            EXPECT_FALSE(lastOpened);
            EXPECT_TRUE(LastPrompt().contains(c.said)) << LastPrompt().toStdString();
            EXPECT_TRUE(SavedMidi().isEmpty());
        } else {
            EXPECT_TRUE(lastOpened);
            QFile saved(saveDir.path() + "/song.mid");
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), TinyMidi());
            // Removed so that the later cases, which expect no saved file, start from an empty
            // folder.
            saved.remove();
        }
    }
}

// Entries of one name in different folders each keep a name of their own.
TEST(WebDownloadZipBounds, EntriesOfOneNameAreAllKept) {
    QTemporaryDir tmp;
    const QString zipPath = tmp.path() + "/dups.zip";
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // Each body is different, so a file written under another entry's name would be noticed. The
    // array also has to live until zip_close, when libzip reads it.
    const QByteArray bodies[] = {"first", "second", "third", "fourth"};
    const char* stored[] = {"a/song.mid", "b/song.mid", "c/SONG.mid", "song (2).mid"};
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(zip_file_add(z, stored[i],
                               zip_source_buffer(z, bodies[i].constData(), zip_uint64_t(bodies[i].size()), 0), 0),
                  0);
    ASSERT_EQ(zip_close(z), 0);
    CZipExtractor zip(zipPath);
    QStringList names;
    ASSERT_TRUE(zip.List(names));
    // Names are compared without regard to case, so SONG.mid becomes the third of its kind. The
    // last entry's own name has already been given to the second, so it receives a further number.
    EXPECT_EQ(names, (QStringList{"song.mid", "song (2).mid", "SONG (3).mid", "song (2) (2).mid"}));
    const QString out = tmp.path() + "/out";
    QDir().mkpath(out);
    QStringList written;
    ASSERT_EQ(zip.Extract(out, written), CZipExtractor::EResult::Ok);
    // Extract reports names in the order List gave them, which lets the loop below pair each file
    // with its body by index.
    EXPECT_EQ(written, names);
    for (int i = 0; i < 4; ++i) {
        QFile file(out + "/" + names[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bodies[i]);
    }
}

TEST(WebDownloadZipBounds, EntriesAreCappedAndUnpackingCanStop) {
    QTemporaryDir tmp;
    const QString zipPath = tmp.path() + "/many.zip";
    MakeManyZip(zipPath, 5000);
    CZipExtractor zip(zipPath);
    QStringList names;
    ASSERT_TRUE(zip.List(names));
    EXPECT_EQ(names.size(), CZipExtractor::kMaxEntries);
    EXPECT_EQ(zip.MidiEntryCount(), 5000);
    // The cap keeps the first entries in archive order, so the last name is number kMaxEntries -
    // 1. MidiEntryCount still gives the full 5000, which a message to the user can quote.
    EXPECT_EQ(names.back(), QStringLiteral("m%1.mid").arg(CZipExtractor::kMaxEntries - 1, 5, 10, QLatin1Char('0')));

    const QString out = tmp.path() + "/out";
    QDir().mkpath(out);
    QStringList written;
    int told = 0;
    // The callback's result says whether to go on. It is called after a file is written: at 10 it
    // returns false, and ten files are there. Extract leaves them in place, so clearing up is the
    // caller's task.
    EXPECT_EQ(zip.Extract(out, written, {},
                          [&](int done, int total) {
                              EXPECT_EQ(total, CZipExtractor::kMaxEntries);
                              return ++told, done < 10;
                          }),
              CZipExtractor::EResult::Cancelled);
    EXPECT_EQ(written.size(), 10);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 10);
}

TEST_F(WebDownloadBounds, ZipOfFiveThousandUnpacksInTheBackgroundIntoASearchableList) {
    QTemporaryDir siteDir;
    MakeManyZip(siteDir.path() + "/many.zip", 5000);
    QFile f(siteDir.path() + "/many.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The zip is served from memory and lies in a folder of its own, so that the saved copy in
    // saveDir is the download's work.
    CTestSite site(f.readAll());
    auto d = MakeDownload();

    // The UI thread keeps turning between the start of the unpacking and the
    // choice (the program's own chooser, called through).
    bool unpacking = false;
    int turnsWhileUnpacking = 0;
    onStatus = [&](const QString& text) { unpacking = unpacking || text.startsWith("Unpacking"); };
    CWebDownload::Hooks hooks = d->GetHooks();
    // The original chooser is copied into the lambda before the hook is overwritten; calling
    // through hooks.chooseFile itself would end in this lambda again. Clearing the flag first
    // keeps the time spent in the dialog out of the count.
    hooks.chooseFile = [&, choose = hooks.chooseFile](const QStringList& names, const QString& folder) {
        unpacking = false;
        return choose(names, folder);
    };
    d->SetHooks(hooks);
    QTimer turn;
    // A timer of 0 ms fires on each turn of the event loop, and adding the flag counts the turns
    // during unpacking. If the unpacking held up this thread, the count would stay at 0.
    QObject::connect(&turn, &QTimer::timeout, [&] { turnsWhileUnpacking += unpacking; });
    turn.start(0);

    // The program's chooser: narrow the list by a typed text, take the one found.
    int listed = -1, shownFor0099 = -1;
    QString picked;
    QTimer watcher;
    // The dialog opens while the test is waiting, so a timer looks for it among the top-level
    // windows and operates it. Accepting hides it, and the visibility check makes later ticks pass
    // it by.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<COpenOneOfMultipleZippedMidiFilesDlg*>(w);
            if (!dlg || !dlg->isVisible()) continue;
            QListWidget* list = dlg->List();
            listed = list->count();
            // Typed in capitals to show that case does not matter. It matches m00990 to m00999,
            // ten names.
            dlg->Filter()->setText("M0099");
            shownFor0099 = 0;
            for (int i = 0; i < list->count(); ++i) shownFor0099 += !list->item(i)->isHidden();
            // Narrows the list to one row, which SelectedName must then return without a click on
            // it.
            dlg->Filter()->setText("m00995");
            picked = dlg->SelectedName();
            dlg->accept();
        }
    });
    watcher.start(20);

    ASSERT_TRUE(d->Start(QUrl(site.Url("/many.zip")), CWebDownload::EKind::Zip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 120000));
    EXPECT_GT(turnsWhileUnpacking, 0);
    EXPECT_EQ(listed, CZipExtractor::kMaxEntries);
    EXPECT_EQ(shownFor0099, 10);
    EXPECT_EQ(picked, "m00995.mid");
    EXPECT_TRUE(lastOpened);
    EXPECT_EQ(opened, QStringList{saveDir.path() + "/m00995.mid"});
    // The unpacked files all stay in the save folder; choosing one decides just which is opened.
    EXPECT_EQ(SavedMidi().size(), CZipExtractor::kMaxEntries);
    // The prompt names both numbers, the 5000 found and the cap, so the user learns that some were
    // left out.
    EXPECT_EQ(LastPrompt(), QString::fromLatin1(CWebDownload::kTooManyFiles).arg(5000).arg(CZipExtractor::kMaxEntries));
    // After a successful unpacking the downloaded zip is removed, in contrast to the cancelled
    // case below.
    EXPECT_FALSE(QFileInfo::exists(saveDir.path() + "/many.zip"));
}

TEST_F(WebDownloadBounds, CancelledUnpackingLeavesTheFolderAsItWasAndKeepsTheZip) {
    QTemporaryDir siteDir;
    MakeManyZip(siteDir.path() + "/many.zip", 50);
    QFile f(siteDir.path() + "/many.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    CTestSite site(f.readAll());
    auto d = MakeDownload();
    onStatus = [&](const QString& text) {
        // Cancels from inside the status callback, at the moment when unpacking is announced, so
        // the download must bear being stopped during its own call.
        if (text.startsWith("Unpacking")) d->Cancel();
    };
    ASSERT_TRUE(d->Start(QUrl(site.Url("/many.zip")), CWebDownload::EKind::Zip));
    // A cancelled download still calls the finished handler, with false; otherwise this wait would
    // run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 20000));
    EXPECT_FALSE(lastOpened);
    EXPECT_FALSE(d->IsRunning());
    EXPECT_TRUE(SavedMidi().isEmpty());
    // The zip is kept because its contents were not delivered, so the user can still unpack it
    // without a new download.
    EXPECT_TRUE(QFileInfo::exists(saveDir.path() + "/many.zip"));
    EXPECT_TRUE(opened.isEmpty());
    // The user asked for the stop, so no message is shown about it.
    EXPECT_TRUE(prompt.Prompts().empty());
}

}  // namespace
}  // namespace CX
