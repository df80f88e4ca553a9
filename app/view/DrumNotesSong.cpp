/*
 * Builds a two-track MIDI file from a patch's drum notes, converts it to song bytes and opens
 * these as a new document. Open drives the steps: MidiFile writes the notes, songBytesOf converts
 * them, and the result waits in one static buffer that PendingSongBytes reads. The buffer is
 * filled just before OpenDocumentFile runs and cleared right after it. The new view is then found
 * by comparing the view list with the one taken before, and its tracks are set to the patch's
 * sound.
 */
#include "app/view/DrumNotesSong.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/document/QVDoc.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/view/BuiltInMidiSong.h"
#include "app/view/QVView.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

namespace {

constexpr int kQuarter = 480;
constexpr int kDrumChannel = 9;

// Writes delta time 0, 0xFF, the type, the length and the text. The length counts bytes, not
// characters, so a multi-byte name still parses.
void appendMeta(QByteArray& out, unsigned char type, const std::string& text) {
    BuiltInMidiSong::AppendVarLen(out, 0);
    out.append('\xFF').append(char(type));
    BuiltInMidiSong::AppendVarLen(out, unsigned(text.size()));
    out.append(text.data(), qsizetype(text.size()));
}

QByteArray& pending() {
    static QByteArray bytes;
    return bytes;
}

QByteArray songBytesOf(const QByteArray& midi) {
    KE::CTranscriptionOptions transcription;
    transcription.splitVoices = 0;
    // Drum names run longer than sung syllables.
    transcription.longestShownLyric = 64;
    transcription.removeOverlaps = 1;
    return BuiltInMidiSong::SongBytesOfMidi(midi, transcription);
}

}  // namespace

QByteArray CDrumNotesSong::MidiFile(const KE::CMidiProgram& program, bool recording) {
    const KE::CListDrumNote* notes = program.GetDrumNotes();
    if (!notes || notes->GetCount() == 0) return {};
    // Format 1: the names stay with the notes of their own track. The notes
    // are written at their pitches (a pitched staff, so that every name
    // stands under its note); the staff plays them on the drum channel.
    QByteArray tempo;
    tempo.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);  // 4/4
    tempo.append("\x00\xFF\x51\x03\x07\xA1\x20", 7);      // 500000 us a quarter
    tempo.append("\x00\xFF\x2F\x00", 4);
    QByteArray drums;
    appendMeta(drums, 0x03, program.GetName());
    for (const KE::CDrumNote* note : *notes) {
        const int pitch = recording ? note->GetRecordingPitch() : note->GetPlaybackPitch();
        // Data bytes must stay below 0x80, or a reader takes them for a status byte; such a note
        // is left out together with its name.
        if (pitch < 0 || pitch > 127) continue;
        appendMeta(drums, 0x05, note->GetName());
        BuiltInMidiSong::AppendVarLen(drums, 0);
        drums.append('\x90').append(char(pitch)).append('\x64');
        // The note-off comes 480 ticks later and the next name and note start at delta 0 from
        // there, so the quarters follow each other without gaps.
        BuiltInMidiSong::AppendVarLen(drums, kQuarter);
        drums.append('\x80').append(char(pitch)).append('\x40');
    }
    drums.append("\x00\xFF\x2F\x00", 4);
    // Format 1, two tracks, and 0x01E0 = 480 ticks a quarter, which must agree with kQuarter. The
    // length 14 is passed because the literal contains zero bytes.
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0", 14);
    for (const QByteArray* track : {&tempo, &drums}) BuiltInMidiSong::AppendTrackChunk(file, *track);
    return file;
}

QByteArray CDrumNotesSong::PendingSongBytes() { return pending(); }

bool CDrumNotesSong::Open(CQVApp& app, KE::CMidiProgram& program, bool recording) {
    const QByteArray midi = MidiFile(program, recording);
    if (midi.isEmpty()) return false;
    pending() = songBytesOf(midi);
    if (pending().isEmpty()) return false;
    const std::vector<CQVView*> before = CQVView::AllViews();
    const bool opened = app.OpenDocumentFile(QString::fromLatin1(CQVDoc::kDrumNotesPath));
    // Emptied before the result is tested, so a failed open leaves no bytes behind.
    pending().clear();
    if (!opened) return false;
    CQVView* view = nullptr;
    for (CQVView* each : CQVView::AllViews())
        if (std::find(before.begin(), before.end(), each) == before.end()) view = each;
    KE::CSong* song = view ? view->GetSong() : nullptr;
    if (!song) return false;
    // The staff plays on the patch it shows: set-up, not an edit.
    const int undo = song->SetUndoEnabled(0);
    KE::CMidiBank* bank = program.GetBank();
    KE::CMidiDevice* device = bank ? bank->GetDevice() : nullptr;
    KE::POSITION pos = nullptr;
    // Without a bank or device the loop body does not run; the song stays open and Open still
    // returns true.
    for (KE::CTrack* track = song->GetFirstTrack(pos, 1); track && device; track = song->GetNextTrack(pos)) {
        track->SetOutputDeviceName(nullptr, device->GetName());
        track->SetMidiChannel(nullptr, kDrumChannel);
        // The mask keeps the program in 0..127; 130 would become 2.
        track->SetInstrumentSound(nullptr, bank->GetValue(), program.GetNumber() & 0x7F, true);
        if (KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig())
            track->ResolveOutputDevice(*config, true);
    }
    song->SetUndoEnabled(undo);
    view->setFocus();
    return true;
}

}  // namespace CX
