#include "app/shell/SingleInstance.h"

#include "app/shell/HandOverClient.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cerrno>

namespace CX {

namespace {

// Only a socket in a private folder is ours: another user could have made
// a folder of the same name first, or planted a socket to listen on.
bool socketFolderIsPrivate(const QString& socketPath) {
    if (socketPath.isEmpty() || !QDir::isAbsolutePath(socketPath)) return false;
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (CSingleInstance::IsPrivateFolder(folder)) return true;
    qWarning("Cantrix: the folder %s is not private to this user; this copy starts on its own.",
             qPrintable(QDir::toNativeSeparators(folder)));
    return false;
}

bool isOwnUser(int descriptor) { return CSingleInstance::PeerUserId(descriptor) == (long long)::geteuid(); }

bool answers(const QString& socketPath) {
    return CHandOverClient::Answers(QFile::encodeName(socketPath).toStdString(), CSingleInstance::kConnectTimeoutMs);
}

void removeSocket(const QString& socketPath) { ::unlink(QFile::encodeName(socketPath).constData()); }

}  // namespace

// One later copy, from its connection until its whole path has come.
struct CSingleInstance::SPeer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;
    QByteArray bytes;
};

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() { close(); }

bool CSingleInstance::IsPrivateFolder(const QString& folder) {
    return CHandOverClient::IsPrivateFolder(QFile::encodeName(folder).toStdString());
}

long long CSingleInstance::PeerUserId(qintptr descriptor) { return CHandOverClient::PeerUserId(int(descriptor)); }

QString CSingleInstance::SocketPath() { return QFile::decodeName(CHandOverClient::SocketPath().c_str()); }

bool CSingleInstance::HandOver(const QString& path, const QString& socketPath) {
    // The same code as the program's small first stage, which hands over
    // before any of the program's libraries is loaded.
    return CHandOverClient::HandOver(path.toUtf8().toStdString(), QFile::encodeName(socketPath).toStdString());
}

bool CSingleInstance::bindAndListen(const QByteArray& path) {
    sockaddr_un address{};
    if (!CHandOverClient::SocketAddress(path.toStdString(), address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // No chmod after bind: the socket is private because its folder is, and
    // binding in place means two copies starting together cannot both win.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 50) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_listener = fd;
    m_boundPath = path;
    struct stat bound {};
    m_boundFile = ::lstat(path.constData(), &bound) == 0 ? SBoundFile{quint64(bound.st_dev), quint64(bound.st_ino)}
                                                         : SBoundFile{};
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CSingleInstance::onConnection);
    return true;
}

bool CSingleInstance::Listen(const QString& socketPath) {
    if (IsListening() || !socketFolderIsPrivate(socketPath)) return false;
    const QByteArray path = QFile::encodeName(socketPath);
    // The listening copy holds this lock for its life, so a copy that takes
    // it knows that a socket at the path was left by a killed copy, and need
    // not wait to see whether it wakes.
    auto life = std::make_unique<QLockFile>(socketPath + QStringLiteral(".lock"));
    life->setStaleLockTime(0);  // only a dead holder frees it, never age
    if (life->tryLock(0)) {
        if (!bindAndListen(path)) {
            if (errno != EADDRINUSE) return false;
            // A copy that listens without the lock still keeps its socket.
            if (answers(socketPath)) return false;
            removeSocket(socketPath);
            if (!bindAndListen(path)) return false;
        }
        m_life = std::move(life);
        return true;
    }
    if (bindAndListen(path)) return true;
    if (errno != EADDRINUSE) return false;
    // Two copies finding a silent socket together: only one may replace it.
    QLockFile lock(socketPath + QStringLiteral(".takeover.lock"));
    if (!lock.tryLock(2000)) return false;
    // A copy starting at this moment may have bound the socket but not yet
    // listen on it: only one that stays silent is taken over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt) QThread::msleep(50);
        if (answers(socketPath)) return false;
    }
    removeSocket(socketPath);
    return bindAndListen(path);
}

void CSingleInstance::close() {
    while (!m_peers.empty()) dropPeer(m_peers.back().get());
    if (m_listener < 0) return;
    m_notifier.reset();
    ::close(m_listener);
    m_listener = -1;
    // A later start then finds no socket and need not probe a dead one;
    // only our own socket goes, never a file put there since.
    struct stat now {};
    if (::lstat(m_boundPath.constData(), &now) == 0 && S_ISSOCK(now.st_mode) &&
        SBoundFile{quint64(now.st_dev), quint64(now.st_ino)} == m_boundFile)
        ::unlink(m_boundPath.constData());
    m_boundPath.clear();
    m_life.reset();
}

void CSingleInstance::onConnection() {
    while (m_listener >= 0 && int(m_peers.size()) < kMaxPeers) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;  // none waiting (or the peer left before it was taken)
        }
        if (!isOwnUser(fd)) {
            qWarning("Cantrix: a program of another user asked to hand over a file; it was refused.");
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<SPeer>();
        SPeer* const raw = peer.get();
        raw->fd = fd;
        raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { onPeerReadable(raw); });
        raw->deadline = new QTimer(this);
        raw->deadline->setSingleShot(true);
        connect(raw->deadline, &QTimer::timeout, this, [this, raw] { dropPeer(raw); });
        raw->deadline->start(kPeerTimeoutMs);
        m_peers.push_back(std::move(peer));
    }
    // At the limit the rest wait in the listen queue until a peer is done.
    if (m_notifier) m_notifier->setEnabled(int(m_peers.size()) < kMaxPeers);
}

void CSingleInstance::onPeerReadable(SPeer* peer) {
    for (;;) {
        qint64 wanted = 4 - peer->bytes.size();
        if (peer->bytes.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(peer->bytes.constData());
            if (length > kMaxPathBytes) {
                dropPeer(peer);
                return;
            }
            wanted = 4 + qint64(length) - peer->bytes.size();
        }
        if (wanted == 0) break;
        char chunk[4096];
        const ssize_t got = ::read(peer->fd, chunk, std::size_t(std::min<qint64>(wanted, qint64(sizeof chunk))));
        if (got > 0) {
            peer->bytes.append(chunk, qsizetype(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        dropPeer(peer);  // gone, or closed before its whole path came
        return;
    }
    const QString path = QString::fromUtf8(peer->bytes.constData() + 4, peer->bytes.size() - 4);
    // Closing tells the later copy that its path was taken.
    dropPeer(peer);
    // Last: the handler may run an event loop of its own.
    if (m_activated) m_activated(path);
}

void CSingleInstance::dropPeer(SPeer* peer) {
    const auto found = std::find_if(m_peers.begin(), m_peers.end(),
                                    [peer](const auto& held) { return held.get() == peer; });
    if (found == m_peers.end()) return;
    std::unique_ptr<SPeer> gone = std::move(*found);
    m_peers.erase(found);
    // Either may be the sender of the signal being served: freed later.
    gone->notifier->setEnabled(false);
    gone->notifier->disconnect(this);
    gone->notifier->deleteLater();
    gone->deadline->stop();
    gone->deadline->disconnect(this);
    gone->deadline->deleteLater();
    ::close(gone->fd);
    if (m_notifier && m_listener >= 0) m_notifier->setEnabled(true);
}

}  // namespace CX
