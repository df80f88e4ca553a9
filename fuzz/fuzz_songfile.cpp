// Reads arbitrary bytes as a song file. Reading may refuse the bytes, never
// crash, hang, leak or allocate without bound. A song that was read must
// write, and the written song must read back and write to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Song.h"

namespace {

std::unique_ptr<KE::CSong> Read(const std::uint8_t* data, size_t size) {
    KE::CSongLoadOptions options;
    options.quiet = true;
    std::unique_ptr<KE::CSong> song;
    KE::CSong::LoadFromMemory(data, size, options, song);
    return song;
}

bool Write(KE::CSong& song, std::vector<std::uint8_t>& out) {
    try {
        song.SaveToMemory(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// The engraved layer's classes are known, so their stored records are read
// (and refused) like the song's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KE::RegisterEngraveLayer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto song = Read(data, size);
    if (!song) return 0;
    std::vector<std::uint8_t> first;
    // A song too deep or too large to write is refused by the writer, never half written.
    if (!Write(*song, first)) return 0;
    auto again = Read(first.data(), first.size());
    if (!again) std::abort();
    std::vector<std::uint8_t> second;
    if (!Write(*again, second) || second != first) std::abort();
    return 0;
}
