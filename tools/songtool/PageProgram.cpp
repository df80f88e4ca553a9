#include "tools/songtool/PageProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/AllocatorPolicy.h"

namespace songtool {

int RunPageProgram(char** argv) {
    // Our own folder, never the search path or the current folder.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "songtool: cannot find its own folder to draw pages: %s\n", error.message().c_str());
        return 1;
    }
    const std::string program = (self.parent_path() / kPageProgramName).string();
    std::string name = kPageProgramName;
    argv[0] = name.data();
    // Later settings win in glibc's list, so the user's own come last.
    std::string tunables = KE::CAllocatorPolicy::PageProgramTunables();
    if (const char* own = std::getenv("GLIBC_TUNABLES"); own && *own) tunables += std::string(":") + own;
    ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    std::fflush(stdout);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "songtool: cannot start %s to draw pages: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace songtool
