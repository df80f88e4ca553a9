#pragma once
// One running copy per user: the first copy listens on a user-only local
// socket in the runtime folder; a later copy hands it the file to open (an
// absolute path, length-prefixed UTF-8) and ends.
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

    // The socket's path: the runtime folder and a name of this user.
    static QString SocketPath();

    // A running copy took the path (empty: only raise it): true, and this
    // copy ends. False: no copy answered.
    static bool HandOver(const QString& path, const QString& socketPath = SocketPath());
    // Listens as the running copy, removing a socket a killed copy left.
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
