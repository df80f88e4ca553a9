// The song file written for songs imported from the data folder's MIDI files
// keeps its bytes: the files in data/saved_songs were written before the
// song file's writer was tuned for speed, and any change to what it writes
// must show here. KE_UPDATE_GOLDEN=1 writes the files anew from what the
// import saves now, for a change meant to alter them.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/smf/SmfTestSupport.h"

using namespace smf;

namespace {

Bytes readData(const std::string& name) {
    std::ifstream f(std::string(KE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(SavedSongBytes, ImportedSongsSaveAsBefore) {
    const char* const names[][2] = {
        {"format1_meters.mid", "format1_meters.ond"},
        {"format0_channels.mid", "format0_channels.ond"},
        {"format0_lyrics.mid", "format0_lyrics.ond"},
        {"xf.mid", "xf.ond"},
        {"sysex_controllers.mid", "sysex_controllers.ond"},
        {"overlaps.mid", "overlaps.ond"},
        {"division96.mid", "division96.ond"},
        {"smpte.mid", "smpte.ond"},
        {"karaoke.kar", "karaoke.ond"},
    };
    for (const auto& [midi, saved] : names) {
        SCOPED_TRACE(midi);
        const Bytes file = readData(midi);
        const Bytes expected = readData(std::string("saved_songs/") + saved);
        ASSERT_FALSE(file.empty());
        ASSERT_FALSE(expected.empty());
        KE::CSong song(nullptr, nullptr, nullptr, 0);
        KE::CMidiImportOptions options;
        options.quiet = true;
        ASSERT_TRUE(KE::LoadMidiFileIntoSong(file.data(), file.size(), song, options));
        Bytes out;
        song.SaveToMemory(out);
        if (const char* update = std::getenv("KE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
            std::ofstream f(std::string(KE_TEST_DATA_DIR) + "/saved_songs/" + saved, std::ios::binary);
            f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
            ASSERT_TRUE(f.good());
            continue;
        }
        const auto [at, _] = std::mismatch(out.begin(), out.end(), expected.begin(), expected.end());
        EXPECT_TRUE(out == expected) << "sizes " << out.size() << " and " << expected.size()
                                     << ", first difference at byte " << (at - out.begin());
    }
}

}  // namespace
