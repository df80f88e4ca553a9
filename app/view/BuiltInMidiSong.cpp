/*
 * Writes pieces of a MIDI file and turns a whole MIDI file held in memory into the bytes of a
 * saved song.
 */
#include "app/view/BuiltInMidiSong.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX::BuiltInMidiSong {

// Seven bits go into each byte, highest group first, with the top bit set on all but the last: 480
// becomes 0x83 0x60. Four bytes hold 28 bits, so the value must stay below 0x10000000.
void AppendVarLen(QByteArray& out, unsigned value) {
    unsigned char bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    while (n > 1) out.append(static_cast<char>(bytes[--n] | 0x80));
    out.append(static_cast<char>(bytes[0]));
}

void AppendTrackChunk(QByteArray& file, const QByteArray& track) {
    file.append("MTrk", 4);
    const auto size = static_cast<quint32>(track.size());
    // MIDI files store the chunk length high byte first, whatever the machine's own byte order.
    for (int shift = 24; shift >= 0; shift -= 8) file.append(static_cast<char>((size >> shift) & 0xFF));
    file.append(track);
}

// An empty array means failure: the import or the transcription reported none, or a std::exception
// was thrown on the way.
QByteArray SongBytesOfMidi(const QByteArray& midi, const KE::CTranscriptionOptions& transcription) {
    try {
        KE::CSong song(nullptr, nullptr, nullptr, 1);
        song.SetUndoEnabled(0);
        KE::CMidiImportOptions options;
        options.quiet = true;
        if (!KE::LoadMidiFileIntoSong(midi.constData(), size_t(midi.size()), song, options)) return {};
        if (!KE::TranscribeImportedSong(song, transcription, KE::SImportTranscriptionOptions{})) return {};
        std::vector<std::uint8_t> bytes;
        song.SaveToMemory(bytes);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace CX::BuiltInMidiSong
