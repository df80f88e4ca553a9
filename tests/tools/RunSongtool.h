#pragma once
// songtool run as a user runs it, its arguments as they are (no shell between).
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// The exit status; -1 when it did not exit, 127 when it could not start.
inline int RunSongtool(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(SONGTOOL_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SONGTOOL_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
