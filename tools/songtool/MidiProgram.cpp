/*
 * Swaps the running process for the MIDI program found beside its own executable, so a return from
 * here means failure.
 */
#include "tools/songtool/MidiProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace songtool {

int RunMidiProgram(char** argv) {
    // Our own folder, never the search path or the current folder.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "songtool: cannot find its own folder for MIDI ports: %s\n", error.message().c_str());
        return 1;
    }
    const std::string program = (self.parent_path() / kMidiProgramName).string();
    // execv takes writable argument strings, hence a copy of the constant.
    std::string name = kMidiProgramName;
    argv[0] = name.data();
    // Buffered output would be lost when execv replaces the process image.
    std::fflush(stdout);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "songtool: cannot start %s for MIDI ports: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace songtool
