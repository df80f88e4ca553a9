// The real program under an X server: File > Open from web address fetches
// a MIDI file from a local server, saves it where the user types and opens
// it. The network and zip code is a module the program loads only then, so
// this is where a module that is missing or does not bind would show.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <thread>

#include "../view/EndToEndSession.h"

namespace CX {
namespace {

// Answers every GET on 127.0.0.1 with one MIDI file, until destroyed.
class CMidiSite {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back. If a
    // step fails, no thread starts and Port() stays 0, which the caller must check.
    explicit CMidiSite(QByteArray body) : m_body(std::move(body)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses the listener at once.
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // listener closed, so the thread never polls a closed descriptor. An idle server stops within
    // about 100 ms.
    ~CMidiSite() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    int Port() const { return m_port; }
    int Requests() const { return m_requests; }

private:
    // Serves one connection at a time on its own thread and sends the same file whatever path is
    // asked for.
    void serve() {
        while (!m_stop) {
            pollfd wait{m_listener, POLLIN, 0};
            // The timeout lets the loop look at m_stop again even when nobody connects.
            if (::poll(&wait, 1, 100) <= 0) continue;
            const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            QByteArray request;
            char chunk[1024];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers.
            while (!request.contains("\r\n\r\n")) {
                pollfd more{peer, POLLIN, 0};
                // A client silent for two seconds is no longer waited for; it is still counted and
                // sent the reply.
                if (::poll(&more, 1, 2000) <= 0) break;
                const ssize_t got = ::read(peer, chunk, sizeof chunk);
                if (got <= 0) break;
                request.append(chunk, got);
            }
            // Counted before the reply goes out, so a client holding the whole file is already in
            // the count.
            ++m_requests;
            const QByteArray reply =
                "HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nConnection: close\r\n"
                "Content-Length: " +
                QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body;
            // send() may take only part of the reply, so the loop continues from what has gone.
            // MSG_NOSIGNAL turns a client that hung up into an error return instead of a signal
            // that would end the test process.
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(peer, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += n;
            }
            ::close(peer);
        }
    }

    QByteArray m_body;
    int m_listener = -1;
    int m_port = 0;
    // Atomic, like the request count, because the test's thread and the server's thread both use
    // it.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

TEST(DownloadEndToEnd, OpenFromWebAddressSavesAndOpensTheFile) {
    QString cantrix, songtool;
    if (const QString why = CEndToEndSession::FindProgramAndSongTool(cantrix, songtool); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    CEndToEndSession session;
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    CMidiSite site(CEndToEndSession::LongSong(8));
    ASSERT_NE(site.Port(), 0);
    ASSERT_TRUE(session.Start(cantrix, QString())) << session.Error().toStdString();

    ASSERT_TRUE(session.Keys({"alt+f", "w"}));
    ASSERT_TRUE(session.AnswerDialog(QStringLiteral("Open from web address"),
                                     QStringLiteral("http://127.0.0.1:%1/songs/tune.mid").arg(site.Port())))
        << session.Error().toStdString();
    const QString saved = session.TempPath("fetched.mid");
    ASSERT_TRUE(session.AnswerDialog(QStringLiteral("Save Downloaded File"), saved)) << session.Error().toStdString();
    // Waits up to 150 times 100 ms, about 15 seconds, for the program to report an opened file.
    for (int i = 0; i < 150 && !session.ReadOutput().contains(QStringLiteral("opened ")); ++i) QThread::msleep(100);
    EXPECT_TRUE(session.Output().contains(QStringLiteral("opened ") + saved)) << session.Output().toStdString();
    // An equal size shows that the file was not cut short on its way to disk.
    EXPECT_EQ(QFileInfo(saved).size(), CEndToEndSession::LongSong(8).size());
    // One request in all: opening the saved file did not fetch it again.
    EXPECT_EQ(site.Requests(), 1);
    session.Stop();
}

}  // namespace
}  // namespace CX
