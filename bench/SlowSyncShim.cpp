// Preloaded into the program by bench_startup: a disk whose syncs are slow.
// Every fsync, fdatasync and syncfs waits SLOW_SYNC_MS milliseconds (20 by
// default) before it runs.
#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

namespace {

void WaitLikeASlowDisk() {
    const char* text = std::getenv("SLOW_SYNC_MS");
    const long ms = text ? std::atol(text) : 20;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
    WaitLikeASlowDisk();
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    WaitLikeASlowDisk();
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}

int syncfs(int fd) {
    WaitLikeASlowDisk();
    static const auto next = Next<int (*)(int)>("syncfs");
    return next(fd);
}
}
