// The program's small first stage, the file a user starts: a later start
// hands its file to the running copy from here, before any of the program's
// libraries (Qt, the engine, MIDI) is loaded, and ends; otherwise it becomes
// the program itself, which lies beside it in the same folder.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/HandOverClient.h"
#include "platform/core/AllocatorPolicy.h"

int main(int argc, char** argv) {
    const std::string socket = CX::CHandOverClient::SocketPath();
    if (!socket.empty() && CX::CHandOverClient::HandOver(CX::CHandOverClient::FileArgument(argc, argv), socket))
        return 0;
    // Found from this executable's own place, never from the current folder
    // or a search path that someone else may control.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "Cantrix: cannot find the program's folder: %s\n", std::strerror(errno));
        return 127;
    }
    self[length] = '\0';
    std::string program(self);
    program = program.substr(0, program.rfind('/') + 1) + CANTRIX_PROGRAM_NAME;
    KE::CAllocatorPolicy::PrepareEnvironment();
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Cantrix: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
