#include "app/shell/SingleInstance.h"

#include "app/shell/HandOverClient.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QtEndian>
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

bool isOwnUser(qintptr descriptor) { return CSingleInstance::PeerUserId(descriptor) == (long long)::geteuid(); }

}  // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {
    // No access option: with one, listen binds in a scratch folder and
    // renames over the path, so two copies starting together would both win.
    // The socket is private because its folder is (see SocketPath).
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::onConnection);
}

CSingleInstance::~CSingleInstance() = default;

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

bool CSingleInstance::Listen(const QString& socketPath) {
    if (!socketFolderIsPrivate(socketPath)) return false;
    // The listening copy holds this lock for its life, so a copy that takes
    // it knows that a socket at the path was left by a killed copy, and need
    // not wait to see whether it wakes.
    auto life = std::make_unique<QLockFile>(socketPath + QStringLiteral(".lock"));
    life->setStaleLockTime(0);  // only a dead holder frees it, never age
    if (life->tryLock(0)) {
        if (!m_server.listen(socketPath)) {
            if (m_server.serverError() != QAbstractSocket::AddressInUseError) return false;
            // A copy that listens without the lock still keeps its socket.
            QLocalSocket probe;
            probe.connectToServer(socketPath);
            if (probe.waitForConnected(kConnectTimeoutMs)) return false;
            QLocalServer::removeServer(socketPath);
            if (!m_server.listen(socketPath)) return false;
        }
        m_life = std::move(life);
        return true;
    }
    if (m_server.listen(socketPath)) return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError) return false;
    // Two copies finding a silent socket together: only one may replace it.
    QLockFile lock(socketPath + QStringLiteral(".takeover.lock"));
    if (!lock.tryLock(2000)) return false;
    // A copy starting at this moment may have bound the socket but not yet
    // listen on it: only one that stays silent is taken over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt) QThread::msleep(50);
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(kConnectTimeoutMs)) return false;
    }
    QLocalServer::removeServer(socketPath);
    return m_server.listen(socketPath);
}

void CSingleInstance::onConnection() {
    while (QLocalSocket* raw = m_server.nextPendingConnection()) {
        QPointer<QLocalSocket> socket(raw);
        connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
        if (!isOwnUser(raw->socketDescriptor())) {
            qWarning("Cantrix: a program of another user asked to hand over a file; it was refused.");
            raw->abort();
            raw->deleteLater();
            continue;
        }
        auto readAll = [this, socket] {
            if (!socket) return;
            if (socket->bytesAvailable() < 4) return;
            char head[4];
            socket->peek(head, 4);
            const quint32 length = qFromBigEndian<quint32>(head);
            if (length > kMaxPathBytes) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(4 + length)) return;
            socket->read(4);
            const QString path = QString::fromUtf8(socket->read(length));
            socket->disconnectFromServer();
            if (m_activated) m_activated(path);
        };
        connect(raw, &QLocalSocket::readyRead, this, readAll);
        readAll();
    }
}

}  // namespace CX
