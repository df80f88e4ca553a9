/*
 * Lets a newly started copy pass a file path to the copy already running, over a Unix socket.
 * FileArgument finds the file on the command line, SocketPath chooses the socket's place, and
 * HandOver checks the folder, connects, checks the peer's user id and only then sends. The sockets
 * are non-blocking and each wait is bounded by a steady-clock deadline, so a listener that hangs
 * delays the start only briefly.
 */
#include "app/shell/HandOverClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace CX {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as "wait for ever". The cast cuts off
// fractions, so less than a millisecond left counts as 0.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Works on the text alone, without resolving links, and always returns an absolute path.
// "/home//u/./x/../y.mid" becomes "/home/u/y.mid"; a ".." at the root is dropped, and an empty
// path gives "/".
std::string cleanPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        // After the last slash find returns npos, which min cuts to the path's size; at then moves
        // past the size and the loop ends.
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts) clean += "/" + part;
    return clean.empty() ? std::string("/") : clean;
}

// Expects a cleaned path, which always holds a slash. "/run/x.socket" gives "/run" and "/x.socket"
// gives "/".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void warnFolder(const std::string& folder) {
    std::fprintf(stderr, "Cantrix: the folder %s is not private to this user; this copy starts on its own.\n",
                 folder.c_str());
}

// Closes the socket on every early return of HandOver and Answers. It cannot be copied, since two
// owners would close the same number twice and might hit a descriptor opened in between. A failed
// socket call's -1 may be held and is not closed.
class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Needs a non-blocking descriptor, otherwise connect itself could wait beyond the time allowed.
bool connectWithin(int fd, const sockaddr_un& address, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // The listener's queue is full: it may drain within the time allowed.
            if (remainingMs(deadline) == 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (errno != EINPROGRESS) return false;
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, remainingMs(deadline)) <= 0) return false;
        // A writable socket only shows that the attempt has ended; SO_ERROR tells how, with 0 for
        // connected.
        int error = 0;
        socklen_t length = sizeof error;
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

// A send may take only part of the data: if 4 of 10 bytes go out, the next one starts at byte 4
// with 6 left. The deadline is looked at only when the socket has no room.
bool writeAll(int fd, const char* bytes, std::size_t count, Clock::time_point deadline) {
    while (count > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t sent = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            count -= std::size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN) return false;
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, remainingMs(deadline)) <= 0) return false;
    }
    return true;
}

}  // namespace

// lstat looks at a link itself, so a link to a private folder fails. The mask 077 covers group and
// others: mode 0700 passes, 0750 does not.
bool CHandOverClient::IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The kernel supplies these credentials, not the peer's own message. The wide return type holds
// every user id and still leaves -1 free.
long long CHandOverClient::PeerUserId(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
    return (long long)credentials.uid;
}

// For user 1000 the result is, for instance, /run/user/1000/cantrix-1000.socket, or
// /tmp/cantrix-1000/cantrix-1000.socket with the folder made on the way.
std::string CHandOverClient::SocketPath() {
    const std::string uid = std::to_string(::geteuid());
    const std::string name = "cantrix-" + uid + ".socket";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && IsPrivateFolder(runtime)) return cleanPath(runtime) + "/" + name;
    // No runtime folder of our own (su, cron, ssh without a login manager):
    // a folder of this user's in the temporary folder, never one that
    // someone else made first.
    const char* temp = std::getenv("TMPDIR");
    const std::string own = cleanPath(temp && *temp ? temp : "/tmp") + "/cantrix-" + uid;
    // An existing folder is no failure here, as an earlier start may have made it; the check that
    // follows judges new and found folders alike.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "Cantrix: cannot make the folder %s; this copy starts on its own.\n", own.c_str());
        return {};
    }
    if (!IsPrivateFolder(own)) {
        warnFolder(own);
        return {};
    }
    return own + "/" + name;
}

bool CHandOverClient::SocketAddress(const std::string& socketPath, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The size itself is refused too, because a closing zero must fit: with 108 bytes of sun_path
    // the longest path has 107. The zeroed structure supplies that zero.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        errno = socketPath.empty() ? ENOENT : ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    return true;
}

// Connects and closes again without sending anything, so the listener sees a connection with no
// message.
bool CHandOverClient::Answers(const std::string& socketPath, int timeoutMs) {
    sockaddr_un address{};
    if (!SocketAddress(socketPath, address)) return false;
    CDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    return socket.Get() >= 0 && connectWithin(socket.Get(), address, timeoutMs);
}

bool CHandOverClient::HandOver(const std::string& path, const std::string& socketPath) {
    // Only a socket in a private folder is ours: another user could have made
    // a folder of the same name first, or planted a socket to listen on.
    if (socketPath.empty() || socketPath[0] != '/') return false;
    const std::string folder = folderOf(cleanPath(socketPath));
    if (!IsPrivateFolder(folder)) {
        warnFolder(folder);
        return false;
    }
    sockaddr_un address{};
    if (!SocketAddress(socketPath, address)) return false;
    CDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0 || !connectWithin(socket.Get(), address, kConnectTimeoutMs)) return false;
    // Only a connected socket has a peer to ask, and the check has to come before the first write,
    // so that another user never receives the path.
    if (PeerUserId(socket.Get()) != (long long)::geteuid()) {
        std::fprintf(stderr, "Cantrix: the program at %s runs as another user; nothing is handed over.\n",
                     socketPath.c_str());
        return false;
    }
    // An absolute path, length-prefixed (32 bits, big-endian) UTF-8.
    std::string bytes = path;
    if (bytes.size() > kMaxPathBytes) bytes.clear();  // too long for any file system: only raise
    const std::uint32_t length = std::uint32_t(bytes.size());
    std::string message(4, '\0');
    // A path of 300 bytes is 0x12C long, so the prefix is 0, 0, 1, 44. An empty path sends four
    // zeros and nothing more.
    message[0] = char(length >> 24 & 0xFF);
    message[1] = char(length >> 16 & 0xFF);
    message[2] = char(length >> 8 & 0xFF);
    message[3] = char(length & 0xFF);
    message += bytes;
    const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    if (!writeAll(socket.Get(), message.data(), message.size(), deadline)) return false;
    // The first copy closes once it has read the whole path.
    const auto closed = Clock::now() + std::chrono::milliseconds(1000);
    // A read of 0 means that the other end has closed; anything it sends is thrown away. A
    // time-out or read error still ends in true, since the message was already written in full.
    for (;;) {
        pollfd wait{socket.Get(), POLLIN, 0};
        if (::poll(&wait, 1, remainingMs(closed)) <= 0) break;
        char sink[64];
        const ssize_t got = ::read(socket.Get(), sink, sizeof sink);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    return true;
}

// A lone "-" or "/" is too short to be a flag, while "-x.mid" is one despite its ending.
bool CHandOverClient::IsFlagWord(const std::string& word) {
    if (word.size() < 2) return false;
    if (word[0] == '-') return true;
    // "/TRACE" is a flag; "/home/x.mid" or "/x.mid" is a file.
    return word[0] == '/' && word.find('/', 1) == std::string::npos && word.find('.') == std::string::npos;
}

std::string CHandOverClient::AbsolutePath(const std::string& file) {
    if (file.empty()) return {};
    if (file[0] == '/') return cleanPath(file);
    std::vector<char> folder(4096);
    // ERANGE means that the buffer is too small, so it doubles from 4096 to 8192 and on. Other
    // errors, such as a current folder that was deleted, give an empty path.
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) return {};
        folder.resize(folder.size() * 2);
    }
    return cleanPath(std::string(folder.data()) + "/" + file);
}

// Starts at 1 to pass over the program's name. In /home/u, the words "--trace song.mid" give
// /home/u/song.mid.
std::string CHandOverClient::FileArgument(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (!IsFlagWord(word) && !word.empty()) return AbsolutePath(word);
    }
    return {};
}

}  // namespace CX
