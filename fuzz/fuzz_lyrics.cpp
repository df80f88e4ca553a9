// Lyrics by the thousand at a few ticks, as a damaged or made-up karaoke file
// holds them: the input gives the count (up to 20,000), the ticks and the
// syllables (line breaks included). The file is read and transcribed as a
// MIDI document is opened; the work must follow the lyrics, never their square.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace {

void PutVarlen(std::vector<std::uint8_t>& out, std::uint32_t n) {
    std::uint8_t bytes[5];
    int count = 0;
    do {
        bytes[count++] = std::uint8_t(n & 0x7F);
        n >>= 7;
    } while (n);
    while (count > 1) out.push_back(std::uint8_t(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

void PutChunk(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& body) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    const std::uint32_t n = std::uint32_t(body.size());
    file.insert(file.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    file.insert(file.end(), body.begin(), body.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        return true;
    }();
    (void)registered;
    if (size < 3) return 0;
    const int lyrics = 1 + (int(data[0]) << 8 | data[1]) % 20000;
    const int ticks = 1 + data[2] % 4;  // how many ticks they crowd onto
    const std::string syllables(reinterpret_cast<const char*>(data + 3), size - 3);

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    PutChunk(file, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> body = {0x00, 0x90, 60, 80};
    size_t at = 0;
    for (int i = 0; i < lyrics; ++i) {
        // Each syllable is the next one to eight bytes of the input, round again.
        std::string text;
        const size_t length = syllables.empty() ? 0 : 1 + size_t(i) % 8;
        for (size_t k = 0; k < length; ++k, ++at) text += syllables[at % syllables.size()];
        PutVarlen(body, i > 0 && i % (lyrics / ticks + 1) == 0 ? 240 : 0);
        body.insert(body.end(), {0xFF, 0x05});
        PutVarlen(body, std::uint32_t(text.size()));
        body.insert(body.end(), text.begin(), text.end());
    }
    body.insert(body.end(), {0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    PutChunk(file, body);

    KE::CSong song(nullptr, nullptr, nullptr, 1);
    song.SetUndoEnabled(0);
    KE::CMidiImportOptions options;
    options.quiet = true;
    options.makeTrackParts = false;
    if (!KE::LoadMidiFileIntoSong(file.data(), file.size(), song, options)) return 0;
    KE::CTranscriptionOptions transcription;
    transcription.splitVoices = 1;
    (void)KE::TranscribeImportedSong(song, transcription, KE::SImportTranscriptionOptions{});
    return 0;
}
