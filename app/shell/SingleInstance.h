#pragma once
// One running copy per user: the first copy listens on a local socket in a
// folder private to the user; a later copy hands it the file to open (an
// absolute path, length-prefixed UTF-8) and ends. Each end talks only to a
// peer of its own user id.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace CX {

class CSingleInstance : public QObject {
public:
    static constexpr int kConnectTimeoutMs = 200;
    static constexpr qint64 kMaxPathBytes = 64 * 1024;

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
    bool IsListening() const { return m_server.isListening(); }

    // A later copy asked to be raised, and to open the path when not empty.
    void SetActivatedHandler(std::function<void(const QString& path)> handler) { m_activated = std::move(handler); }

private:
    void onConnection();

    // Declared first so that it is freed after the server has closed.
    std::unique_ptr<QLockFile> m_life;
    QLocalServer m_server;
    std::function<void(const QString&)> m_activated;
};

}  // namespace CX
