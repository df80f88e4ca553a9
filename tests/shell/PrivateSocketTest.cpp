// The one-copy socket lives only in a folder private to the user, and each
// end talks only to a peer of its own user id. Cases with another user id
// run where the test may change its user (as root), in a child process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <thread>

#include "app/shell/SingleInstance.h"

namespace CX {
namespace {

constexpr uid_t kOtherUser = 65534;

// Sets an environment variable for one test.
class CEnvironment {
public:
    CEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~CEnvironment() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// Serves events until the child ends; its exit status, or -1 when it was killed.
int waitServing(pid_t child) {
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 20000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrivateSocketTest, AFolderOthersCanReachIsRefusedAtBothEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString privateFolder = dir.filePath("own");
    ASSERT_TRUE(QDir().mkdir(privateFolder));
    setMode(privateFolder, 0700);
    struct SCase {
        const char* name;
        mode_t mode;
        bool link;
        bool otherOwner;
    };
    const SCase cases[] = {
        {"open to all", 0777, false, false},
        {"readable by the group", 0750, false, false},
        {"a link to a private folder", 0700, true, false},
        {"of another user", 0700, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) continue;  // only root can give a folder away
        const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        if (c.link) {
            ASSERT_EQ(::symlink(QFile::encodeName(privateFolder).constData(), QFile::encodeName(folder).constData()),
                      0);
        } else {
            ASSERT_TRUE(QDir().mkdir(folder));
            setMode(folder, c.mode);
            if (c.otherOwner) {
                ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
            }
        }
        EXPECT_FALSE(CSingleInstance::IsPrivateFolder(folder));
        const QString socket = folder + QStringLiteral("/cantrix.socket");
        CSingleInstance instance;
        EXPECT_FALSE(instance.Listen(socket));
        EXPECT_FALSE(instance.IsListening());
        EXPECT_FALSE(CSingleInstance::HandOver(QStringLiteral("/home/me/song.mid"), socket));
        EXPECT_FALSE(QFile::exists(socket));
    }
    EXPECT_TRUE(CSingleInstance::IsPrivateFolder(privateFolder));
    EXPECT_FALSE(CSingleInstance::IsPrivateFolder({}));
    // A relative name would land in the shared temporary folder.
    CSingleInstance relative;
    EXPECT_FALSE(relative.Listen(QStringLiteral("cantrix.socket")));
}

// Without a private runtime folder the socket goes into a folder of the
// user's own, made private, or nowhere when someone else made that first.
TEST(PrivateSocketTest, TheSocketPathNeverLeadsIntoAFolderOfSomeoneElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString planted = dir.filePath("runtime");
    ASSERT_TRUE(QDir().mkdir(planted));
    setMode(planted, 0777);
    const QString temp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(temp));
    CEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(planted));
    CEnvironment tmp("TMPDIR", QFile::encodeName(temp));
    const QString own = temp + QStringLiteral("/cantrix-%1").arg(::geteuid());

    const QString path = CSingleInstance::SocketPath();
    EXPECT_EQ(path, own + QStringLiteral("/cantrix-%1.socket").arg(::geteuid()));
    ASSERT_TRUE(CSingleInstance::IsPrivateFolder(own));
    {
        CSingleInstance first;
        ASSERT_TRUE(first.Listen(path));
        QString opened;
        first.SetActivatedHandler([&](const QString& file) { opened = file; });
        bool done = false, handed = false;
        std::thread later([&] {
            handed = CSingleInstance::HandOver(QStringLiteral("/songs/a.mid"), CSingleInstance::SocketPath());
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        later.join();
        QCoreApplication::processEvents();
        EXPECT_TRUE(handed);
        EXPECT_EQ(opened, QStringLiteral("/songs/a.mid"));
    }

    // The same folder opened to others, or taken by a link: no socket path.
    setMode(own, 0755);
    EXPECT_TRUE(CSingleInstance::SocketPath().isEmpty());
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(planted).constData(), QFile::encodeName(own).constData()), 0);
    EXPECT_TRUE(CSingleInstance::SocketPath().isEmpty());
    EXPECT_FALSE(CSingleInstance::HandOver(QStringLiteral("/songs/a.mid"), CSingleInstance::SocketPath()));
}

// A child of another user id connects to the socket (its folder opened up
// for the test after the listener checked it): the listener takes nothing.
TEST(PrivateSocketTest, AHandOverFromAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user id";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setMode(dir.path(), 0700);
    const QString socket = dir.filePath("cantrix.socket");
    CSingleInstance first;
    ASSERT_TRUE(first.Listen(socket));
    int activations = 0;
    first.SetActivatedHandler([&](const QString&) { ++activations; });
    setMode(dir.path(), 0711);
    setMode(socket, 0777);

    const QByteArray name = QFile::encodeName(socket);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(11);
        const char message[] = {0, 0, 0, 4, '/', 'e', 'v', 'l'};
        if (::write(fd, message, sizeof message) != ssize_t(sizeof message)) ::_exit(0);  // already cut off
        char byte = 0;
        ::read(fd, &byte, 1);  // ends when the listener closes
        ::_exit(0);
    }
    EXPECT_EQ(waitServing(child), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 0);
    EXPECT_TRUE(first.IsListening());
}

// A listener of another user id on our socket's path gets nothing.
TEST(PrivateSocketTest, NothingIsHandedToAListenerOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user id";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setMode(dir.path(), 0700);
    const QString socket = dir.filePath("cantrix.socket");
    const QByteArray name = QFile::encodeName(socket);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Bound as root in the private folder, listening as the other user:
        // the peer's credentials are those of the listen call.
        ::close(ready[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(10);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(11);
        if (::listen(fd, 1) != 0) ::_exit(12);
        ::write(ready[1], "r", 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        if (peer < 0) ::_exit(13);
        char bytes[64];
        const ssize_t got = ::read(peer, bytes, sizeof bytes);
        ::_exit(got > 0 ? 1 : 0);  // 1: the path reached the other user
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_FALSE(CSingleInstance::HandOver(QStringLiteral("/home/me/private-song.mid"), socket));
    EXPECT_EQ(waitServing(child), 0) << "the file path reached a listener of another user";
}

}  // namespace
}  // namespace CX
