// Reads arbitrary bytes as a MIDI file into a new song, then writes the song
// back out: neither may crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KE::CSong song(nullptr, nullptr, nullptr, 0);
    KE::CMidiImportOptions options;
    options.quiet = true;
    if (!KE::LoadMidiFileIntoSong(data, size, song, options)) return 0;
    std::vector<std::uint8_t> out;
    KE::SaveSongAsMidiFile(song, out, KE::CMidiExportOptions{});
    return 0;
}
