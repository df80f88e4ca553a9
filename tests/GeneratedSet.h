#pragma once
// Generated test sets: a Python script under tests/ writes the set into the
// test program's build folder at test time.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace KE::TestSets {

// Runs tests/SCRIPT with the output folder as its argument; false when it
// could not be run or failed.
inline bool Generate(const std::string& script, const std::filesystem::path& folder) {
    const std::string path = std::string(KE_TEST_DATA_DIR) + "/../" + script;
    const std::string out = folder.string();
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(path.c_str()),
                               const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder the test program lives in, where sets and reports are written.
inline std::filesystem::path BuildFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace KE::TestSets
