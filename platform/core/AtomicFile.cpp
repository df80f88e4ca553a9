#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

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

// A temporary file that is closed and removed unless kept. errno survives
// the clean-up, so the caller can still report why it failed.
class CTemporaryFile {
public:
    CTemporaryFile(const std::string& path, int fd) : m_path(path), m_fd(fd) {}
    ~CTemporaryFile() {
        const int err = errno;
        if (m_fd >= 0) ::close(m_fd);
        if (!m_kept) ::unlink(m_path.c_str());
        errno = err;
    }
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd);
    }
    void Keep() { m_kept = true; }

private:
    std::string m_path;
    int m_fd;
    bool m_kept = false;
};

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

// Over the file-size limit a write would otherwise end the process without a
// word and leave the temporary file behind.
void CAtomicFile::IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool CAtomicFile::Write(const std::string& path, const void* data, size_t size, std::string* error) {
    return Write(
        path, [&](const Append& append) { return append(data, size); }, error);
}

namespace {

// One file written to its temporary name, waiting to be renamed over its target.
struct CStagedFile {
    std::string path;  // as the caller named it, for messages
    fs::path target;
    fs::path folder;
    std::unique_ptr<CTemporaryFile> temp;
    std::string tempName;
};

// How a staged file reaches the disk: synced by itself, or (one of a set)
// written out without a sync of its own, which the set's folder sync makes
// durable together with the renames.
enum class EStagedSync { Own, WithFolder };

bool stage(const std::string& path, const std::function<bool(const CAtomicFile::Append& append)>& produce,
           CStagedFile& staged, std::string* error, EStagedSync sync = EStagedSync::Own) {
    if (path.empty()) return fail(error, path, "no file name", EINVAL);
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // Renaming over a device, a FIFO or a folder would replace something that is not ours to replace.
    if (exists && !S_ISREG(old.st_mode)) {
        if (error) *error = "Cannot write \"" + path + "\": it is not a regular file";
        return false;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Hidden, and short enough for the file system even when the name is at its limit.
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // "." + a temporary string.
    std::string name = ".";
    name.append(target.filename().string(), 0, 200);
    name += ".XXXXXX";
    std::string temp = (folder / name).string();

    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, path, "cannot create a temporary file", errno);
    // From here on the temporary file goes again on every way out, an
    // exception's included, until it has become the target.
    auto guard = std::make_unique<CTemporaryFile>(temp, fd);

    mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) return fail(error, path, "cannot set the permissions", errno);
    int writeError = 0;
    const CAtomicFile::Append append = [&](const void* data, size_t size) {
        if (writeError) return false;
        if (writeAll(fd, static_cast<const char*>(data), size)) return true;
        writeError = errno;
        return false;
    };
    const bool complete = produce(append);
    if (writeError) return fail(error, path, "write failed", writeError);
    if (!complete) return fail(error, path, "the content could not be made", ECANCELED);
    // A file of a set has its data on the disk before the folder's sync commits it.
    const bool written = sync == EStagedSync::WithFolder &&
                         ::sync_file_range(
                             fd, 0, 0,
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0;
    if (!written && ::fsync(fd) != 0) return fail(error, path, "cannot flush to disk", errno);
    if (guard->Close() != 0) return fail(error, path, "write failed", errno);
    staged = CStagedFile{path, target, folder, std::move(guard), temp};
    return true;
}

// Makes the renames in a folder durable; a failure here no longer risks the data.
void syncFolder(const fs::path& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool commit(CStagedFile& staged, std::string* error, bool syncTheFolder = true) {
    if (::rename(staged.tempName.c_str(), staged.target.c_str()) != 0)
        return fail(error, staged.path, "cannot replace the file", errno);
    staged.temp->Keep();
    if (syncTheFolder) syncFolder(staged.folder);
    return true;
}

}  // namespace

bool CAtomicFile::Write(const std::string& path, const std::function<bool(const Append& append)>& produce,
                        std::string* error) {
    CStagedFile staged;
    return stage(path, produce, staged, error) && commit(staged, error);
}

// A page set of dozens of files costs one sync of each folder at the end,
// not a sync per file and per rename.
bool CAtomicFile::WriteSet(const std::vector<std::pair<std::string, std::string_view>>& files, std::string* error) {
    std::vector<CStagedFile> staged(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string_view bytes = files[i].second;
        if (!stage(
                files[i].first, [&](const Append& append) { return append(bytes.data(), bytes.size()); }, staged[i],
                error, EStagedSync::WithFolder))
            return false;  // the staged temporaries go with `staged`
    }
    std::vector<fs::path> folders;
    for (CStagedFile& file : staged) {
        if (!commit(file, error, false)) return false;
        if (std::find(folders.begin(), folders.end(), file.folder) == folders.end()) folders.push_back(file.folder);
    }
    for (const fs::path& folder : folders) syncFolder(folder);
    return true;
}
