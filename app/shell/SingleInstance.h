#pragma once
// One running copy per user: the first copy listens on a local socket in a
// folder private to the user; a later copy hands it the file to open (an
// absolute path, length-prefixed UTF-8) and ends. Each end talks only to a
// peer of its own user id. Plain POSIX sockets watched by the event loop, so
// that the start loads no network library.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace CX {

class CSingleInstance : public QObject {
public:
    static constexpr int kConnectTimeoutMs = 200;
    static constexpr qint64 kMaxPathBytes = 64 * 1024;
    // A peer that has not sent its whole path by then is dropped.
    static constexpr int kPeerTimeoutMs = 5000;
    // Peers served at once; more wait in the listen queue or are refused.
    static constexpr int kMaxPeers = 16;

    explicit CSingleInstance(QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The socket's path: a name of this user in the runtime folder, or else
    // in a folder of this user's own in the temporary folder. Empty when
    // neither is private to the user: this copy then starts alone.
    static QString SocketPath();
    // A real folder (not a link) owned by this user that no one else may
    // enter, read or write.
    static bool IsPrivateFolder(const QString& folder);
    // The user id of the process at the socket's other end; -1 when unknown.
    static long long PeerUserId(qintptr descriptor);

    // A running copy took the path (empty: only raise it): true, and this
    // copy ends. False: no copy of this user answered, or the socket's
    // folder is not private.
    static bool HandOver(const QString& path, const QString& socketPath = SocketPath());
    // Listens as the running copy, removing a socket a killed copy left.
    // False without listening when the socket's folder is not private.
    bool Listen(const QString& socketPath = SocketPath());
    bool IsListening() const { return m_listener >= 0; }

    // A later copy asked to be raised, and to open the path when not empty.
    void SetActivatedHandler(std::function<void(const QString& path)> handler) { m_activated = std::move(handler); }

private:
    struct SPeer;

    // Binds and listens at the path; false (errno set) when that failed.
    bool bindAndListen(const QByteArray& path);
    void close();
    void onConnection();
    void onPeerReadable(SPeer* peer);
    void dropPeer(SPeer* peer);

    // Declared first so that it is freed after the socket has closed.
    std::unique_ptr<QLockFile> m_life;
    int m_listener = -1;
    QByteArray m_boundPath;
    struct SBoundFile {
        quint64 device = 0, inode = 0;
        bool operator==(const SBoundFile&) const = default;
    } m_boundFile;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::unique_ptr<SPeer>> m_peers;
    std::function<void(const QString&)> m_activated;
};

}  // namespace CX
