// The song file's frame: the header, the passes and their end markers, and
// write-read-write of whole songs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"

using namespace KE;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Save(CSong& song) {
    Bytes out;
    song.SaveToMemory(out);
    return out;
}

std::unique_ptr<CSong> Load(const Bytes& bytes, std::string* error = nullptr) {
    return std::unique_ptr<CSong>(CSong::LoadFromMemory(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, error));
}

}  // namespace

TEST(SongFileFrame, NewSongHeaderAndRoundTrip) {
    CSong song(nullptr, nullptr, nullptr, 0);
    Bytes first = Save(song);
    const Bytes header = {0xFF, 0xFF, 0x58, 0x02, 0x05, 0x00, 'C', 'S', 'o', 'n', 'g', 0x69, 0x02};
    ASSERT_GE(first.size(), header.size());
    EXPECT_EQ(Bytes(first.begin(), first.begin() + header.size()), header);
    std::string error;
    auto read = Load(first, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(Save(*read), first);
}
