#pragma once
// A song saved to memory and loaded back, for the tests' song-file round trips.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"

namespace KE::test {

using FileBytes = std::vector<std::uint8_t>;

inline FileBytes SaveSong(CSong& song) {
    FileBytes out;
    song.SaveToMemory(out);
    return out;
}

inline std::unique_ptr<CSong> LoadSong(const FileBytes& bytes, std::string* error = nullptr) {
    std::unique_ptr<CSong> song;
    CEngineResult result = CSong::LoadFromMemory(bytes.data(), bytes.size(), CSongLoadOptions{}, song);
    if (!result && error) *error = result.Text();
    return song;
}

// The loading pass the file's song was last saved with.
inline int LastPassOf(const FileBytes& file) {
    const size_t at = 6 + 5;  // FF FF, schema, name length, "CSong"
    return file.size() > at + 1 ? file[at] | (file[at + 1] << 8) : -1;
}

}  // namespace KE::test
