#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file in the target's folder, are flushed to the disk, and
// the temporary file is renamed over the target. A reader (or a crash) sees
// either the old file or the new one.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CAtomicFile {
public:
    // Writes `size` bytes to `path`. On failure the old file (if any) is left
    // as it was, no temporary file remains, and `error` receives the reason.
    // A symbolic link is followed: the file it names is replaced, the link kept.
    // Anything but a regular file (a device, a FIFO, a folder) is refused.
    // An existing file keeps its permission bits; a new one gets 0666 less the umask.
    // A file over the process's size limit fails like a full disk once the
    // program ignores SIGXFSZ (IgnoreFileSizeSignal).
    static bool Write(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
    static bool Write(const std::string& path, std::string_view bytes, std::string* error = nullptr) {
        return Write(path, bytes.data(), bytes.size(), error);
    }

    // Appends bytes to the file being written; false once a write failed.
    using Append = std::function<bool(const void* data, size_t size)>;
    // Like Write, for content made piece by piece: `produce` hands each
    // piece to the append function and returns whether the content is
    // complete. Nothing replaces the old file unless it returns true and
    // every append succeeded.
    static bool Write(const std::string& path, const std::function<bool(const Append& append)>& produce,
                      std::string* error = nullptr);

    // Writes a set of files (pages of one document) whole or not at all: every
    // file is written under a temporary name first, and only when all are
    // written are they renamed over their targets. Their data is written out
    // first, and each folder is synced once after the renames.
    static bool WriteSet(const std::vector<std::pair<std::string, std::string_view>>& files,
                         std::string* error = nullptr);

    // The process ignores SIGXFSZ from now on, so a write past the file-size
    // limit (ulimit -f) fails with an error that can be reported instead of
    // ending the program. Programs call it at start, before their first write.
    static void IgnoreFileSizeSignal();
};
