// Reads arbitrary bytes as a MIDI file into a new song, then writes the song
// back out: neither may crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KE::CSong song(nullptr, nullptr, nullptr, 0);
    int karaoke = 0;
    if (!KE::LoadMidiFileIntoSong(data, size, 1, &song, nullptr, 1, nullptr, 1, nullptr, &karaoke, nullptr))
        return 0;
    std::vector<std::uint8_t> out;
    try {
        KE::SaveSongAsMidiFile(nullptr, &song, out, nullptr, nullptr, 1, 1);
    } catch (const KE::COndrelException&) {
    }
    return 0;
}
