#pragma once
// Reading a file the user named without trusting what it is. Only a regular
// file is read (a symbolic link is followed): a name that leads to a device
// such as /dev/zero, a pipe, a socket or a folder is refused at once rather
// than blocking on it or reading without end. Reading stops at the size the
// file had when it was opened, so a file that keeps growing is read as it
// was then.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CInputFile {
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // False with the reason in `error` when the file cannot be opened or is
    // not a regular file.
    bool Open(const std::string& path, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The size when opened.
    std::uint64_t GetSize() const { return m_size; }
    // Up to `n` bytes into `buffer`; fewer only at the end (0 there). False
    // with the reason when the system fails to read.
    bool Read(void* buffer, size_t n, size_t& got, std::string* error = nullptr);
    // The rest of the file, up to its size when opened.
    bool ReadAll(std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

    // Opens and reads a whole regular file.
    static bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};
