#include "app/shell/SingleInstance.h"

#include <unistd.h>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

namespace CX {

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {
    // No access option: with one, listen binds in a scratch folder and
    // renames over the path, so two copies starting together would both win.
    // The socket is private because its folder is (see SocketPath).
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::onConnection);
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::SocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(folder);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (folder.isEmpty() || !info.isDir() || info.ownerId() != ::getuid() || (info.permissions() & others))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("cantrix-%1.socket").arg(::getuid()));
}

bool CSingleInstance::HandOver(const QString& path, const QString& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QByteArray bytes = path.toUtf8();
    if (bytes.size() > kMaxPathBytes) bytes.clear();  // too long for any file system: only raise
    char length[4];
    qToBigEndian<quint32>(quint32(bytes.size()), length);
    socket.write(length, 4);
    socket.write(bytes);
    if (!socket.waitForBytesWritten(1000)) return false;
    // The first copy closes once it has read the whole path.
    socket.waitForDisconnected(1000);
    return true;
}

bool CSingleInstance::Listen(const QString& socketPath) {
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
