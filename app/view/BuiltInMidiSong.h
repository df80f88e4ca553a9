#pragma once
// The program's built-in songs are written as small Standard MIDI Files and
// read the way a user's file is: imported and transcribed into song bytes.
#include <QByteArray>

namespace KE {
class CTranscriptionOptions;
}

namespace CX::BuiltInMidiSong {

// A MIDI variable-length quantity.
void AppendVarLen(QByteArray& out, unsigned value);
// An "MTrk" chunk holding the track's bytes.
void AppendTrackChunk(QByteArray& file, const QByteArray& track);
// The song file bytes of the MIDI file imported and transcribed with the
// options; empty when the engine refused it.
QByteArray SongBytesOfMidi(const QByteArray& midi, const KE::CTranscriptionOptions& transcription);

}  // namespace CX::BuiltInMidiSong
