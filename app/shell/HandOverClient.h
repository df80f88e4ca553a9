#pragma once
// The later start's side of the one-copy socket, in plain POSIX: the
// program's small first stage runs it before any library of the program is
// loaded, and CSingleInstance uses the same code, so both stages check the
// socket's folder and the peer's user id alike.
#include <sys/un.h>

#include <string>

namespace CX {

class CHandOverClient {
public:
    static constexpr int kConnectTimeoutMs = 200;
    static constexpr std::size_t kMaxPathBytes = 64 * 1024;

    // The socket's path: a name of this user in the runtime folder when that
    // is private, else in a folder of this user's own in the temporary folder
    // (made when missing). Empty when neither is private to the user.
    static std::string SocketPath();
    // A real folder (not a link) owned by this user that no one else may
    // enter, read or write.
    static bool IsPrivateFolder(const std::string& folder);
    // The user id of the process at the socket's other end; -1 when unknown.
    static long long PeerUserId(int descriptor);
    // The AF_UNIX address of the socket's path; false (errno set) when the
    // path is empty or too long for one.
    static bool SocketAddress(const std::string& socketPath, sockaddr_un& address);
    // A running copy of this user took the path (empty: only raise it): true.
    // False: no copy answered, the socket's folder is not private, or the
    // listener runs as another user (then nothing is sent).
    static bool HandOver(const std::string& path, const std::string& socketPath);
    // Whether a program listens at the socket: it takes a connection within
    // the time (of any user: the caller checks the folder).
    static bool Answers(const std::string& socketPath, int timeoutMs);

    // The file a command line names (its first word that is not a flag),
    // made absolute against the current folder; empty when none.
    static std::string FileArgument(int argc, const char* const* argv);
    static bool IsFlagWord(const std::string& word);
    static std::string AbsolutePath(const std::string& file);
};

}  // namespace CX
