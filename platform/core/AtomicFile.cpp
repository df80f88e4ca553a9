#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The process's umask, read without changing it (umask() itself would race
// with other threads creating files).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

bool fail(std::string* error, const std::string& path, const char* what, int err) {
    if (error) *error = "Cannot write \"" + path + "\": " + what + " (" + std::strerror(err) + ")";
    return false;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace

bool CAtomicFile::Write(const std::string& path, const void* data, size_t size, std::string* error) {
    if (path.empty()) return fail(error, path, "no file name", EINVAL);
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Hidden, and short enough for the file system even when the name is at its limit.
    std::string temp = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();

    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, path, "cannot create a temporary file", errno);

    auto abandon = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(error, path, what, err);
    };

    struct stat old {};
    mode_t mode = (::stat(target.c_str(), &old) == 0) ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the permissions");
    if (!writeAll(fd, static_cast<const char*>(data), size)) return abandon("write failed");
    if (::fsync(fd) != 0) return abandon("cannot flush to disk");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(error, path, "write failed", err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(error, path, "cannot replace the file", err);
    }
    // Make the rename itself durable; a failure here no longer risks the data.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
