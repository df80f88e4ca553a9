// The running copy's socket under peers that misbehave: a length over the
// limit or a path that never ends costs that peer its connection, never the
// next copy its hand-over; and the socket goes with the copy that made it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "app/shell/HandOverClient.h"
#include "app/shell/SingleInstance.h"

namespace CX {
namespace {

int connectTo(const QString& path) {
    sockaddr_un address{};
    if (!CHandOverClient::SocketAddress(QFile::encodeName(path).toStdString(), address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Serves events until the listener closes the peer; false when it did not in time.
bool closedByListener(int fd, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd wait{fd, POLLIN, 0};
        char byte = 0;
        if (::poll(&wait, 1, 10) > 0 && ::read(fd, &byte, 1) <= 0) return true;
    }
    return false;
}

TEST(SingleInstanceSocket, AMalformedPeerLosesItsConnectionAndTheNextHandOverIsServed) {
    QTemporaryDir folder;
    const QString path = folder.filePath("cantrix.socket");
    CSingleInstance first;
    ASSERT_TRUE(first.Listen(path));
    QStringList opened;
    first.SetActivatedHandler([&](const QString& file) { opened << file; });

    struct SCase {
        const char* name;
        QByteArray bytes;
        int timeoutMs;
    };
    const SCase cases[] = {
        {"a length over the limit", QByteArray("\x00\x01\x00\x01", 4), 2000},
        {"a path that never ends", QByteArray("\x00\x00\x00\x0a/so", 7), CSingleInstance::kPeerTimeoutMs + 3000},
        {"nothing at all", QByteArray(), CSingleInstance::kPeerTimeoutMs + 3000},
    };
    // All at once: the silent ones are dropped on one clock, not one after another.
    std::vector<int> peers;
    for (const SCase& c : cases) {
        peers.push_back(connectTo(path));
        ASSERT_GE(peers.back(), 0);
        ASSERT_EQ(::write(peers.back(), c.bytes.constData(), size_t(c.bytes.size())), ssize_t(c.bytes.size()));
    }
    for (std::size_t i = 0; i < peers.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(closedByListener(peers[i], cases[i].timeoutMs));
        ::close(peers[i]);
    }
    EXPECT_TRUE(opened.isEmpty());

    std::atomic<bool> done = false, handed = false;
    std::thread later([&] {
        handed = CSingleInstance::HandOver(QStringLiteral("/songs/b.mid"), path);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    later.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(handed);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/songs/b.mid")});
}

TEST(SingleInstanceSocket, TheSocketGoesWithItsCopyButNothingPutInItsPlace) {
    QTemporaryDir folder;
    const QString path = folder.filePath("cantrix.socket");
    {
        CSingleInstance first;
        ASSERT_TRUE(first.Listen(path));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    {
        CSingleInstance first;
        ASSERT_TRUE(first.Listen(path));
        ASSERT_TRUE(QFile::remove(path));
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace CX
