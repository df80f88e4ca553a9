/*
 * Reads a regular file through a descriptor, bounded by the size taken when it was opened. Open
 * sets the descriptor, size and position only after its checks have passed; Read advances the
 * position, and ReadAll sizes a vector from what is left and fills it through Read. Failures
 * return false, with the reason in the caller's string if one was given. Nothing here locks, so
 * calls on one object must not overlap.
 */
#include "platform/core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Why a file of this kind is not read.
const char* kindRefused(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

}  // namespace

CInputFile::~CInputFile() { Close(); }

void CInputFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = m_position = 0;
}

bool CInputFile::Open(const std::string& path, std::string* error) {
    Close();
    // The kind first, so that opening never touches a device or waits for a
    // pipe's writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(error, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(error, kindRefused(st.st_mode));
    // Non-blocking, in case the name was changed into a pipe meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(error, std::strerror(errno));
    // Checks the opened file itself, since the path may lead elsewhere by now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Built before close, which may overwrite errno.
        const std::string reason = S_ISREG(st.st_mode) ? std::strerror(errno) : kindRefused(st.st_mode);
        ::close(fd);
        return fail(error, reason);
    }
    m_fd = fd;
    m_size = std::uint64_t(st.st_size);
    m_position = 0;
    return true;
}

bool CInputFile::Read(void* buffer, size_t n, size_t& got, std::string* error) {
    got = 0;
    if (m_fd < 0) return fail(error, std::strerror(EBADF));
    // Limits the request to what is left: with size 100, position 90 and n 40, it reads 10. At the
    // end n becomes 0 and the loop is skipped.
    n = size_t(std::min<std::uint64_t>(n, m_size - m_position));
    auto* p = static_cast<char*>(buffer);
    while (got < n) {
        ssize_t k = ::read(m_fd, p + got, n - got);
        if (k < 0) {
            // A signal came before any data was read, so the same read is tried again.
            if (errno == EINTR) continue;
            return fail(error, std::strerror(errno));
        }
        if (k == 0) break;  // the file shrank
        got += size_t(k);
    }
    m_position += got;
    return true;
}

bool CInputFile::ReadAll(std::vector<std::uint8_t>& bytes, std::string* error) {
    bytes.clear();
    // Cannot wrap below zero, because Read never takes the position past the size. On a closed
    // object both are 0, and the Read below reports the error.
    const std::uint64_t left = m_size - m_position;
    if (left > bytes.max_size()) return fail(error, "the file is too large to be read into memory");
    try {
        bytes.resize(size_t(left));
    } catch (const std::bad_alloc&) {
        return fail(error, "not enough memory to read the file");
    }
    size_t got = 0;
    if (!Read(bytes.data(), bytes.size(), got, error)) {
        bytes.clear();
        return false;
    }
    // Cuts off the unfilled tail if the file shrank: 100 bytes expected and 60 read leaves 60.
    bytes.resize(got);
    return true;
}

bool CInputFile::ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error) {
    CInputFile file;
    return file.Open(path, error) && file.ReadAll(bytes, error);
}
