// The song the drum notes dialog makes of a patch's drum map: one quarter per
// drum note, at the chosen pitches, named.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/view/DrumNotesSong.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {
namespace drum_notes_song_test {

// Each note-on's channel, tick and pitch, and the lyrics, over every track.
struct SRead {
    std::vector<std::tuple<int, long, int>> notes;
    int lyrics = 0;
};

// Reads the made MIDI bytes back through the importer, so the test checks what the file really
// holds. A failed import gives an empty result, which the size check in the test then reports.
SRead ReadMidi(const QByteArray& midi) {
    SRead read;
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    // The song lives only for this call, so its import needs no undo history.
    song.SetUndoEnabled(0);
    KE::CMidiImportOptions options;
    options.quiet = true;
    if (!KE::LoadMidiFileIntoSong(midi.constData(), size_t(midi.size()), song, options)) return read;
    KE::POSITION pos = nullptr;
    // Notes are gathered track after track, each track in stream order. The test compares them by
    // index, so this order has to agree with the order of the drum map.
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext()) {
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e))
                read.notes.emplace_back(track->GetMidiChannel(), on->GetTick(), on->GetPitch());
            if (dynamic_cast<KE::CEventLyric*>(e)) ++read.lyrics;
        }
    return read;
}

TEST(DrumNotesSong, OneQuarterPerDrumNoteAtThePlaybackOrRecordingPitch) {
    auto setup = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDevice* synth = KE::CMidiDevice::Create(setup->GetDevices(), "Synth", false);
    KE::CMidiBank* bank = synth->AddBank(0, "Drums");
    KE::CMidiProgram* kit = KE::CMidiProgram::Create(bank->GetPrograms(), 0, "Standard Kit");
    // A program without drum notes gives no bytes at all, not a file with an empty track. This has
    // to be asked before the kit is filled.
    EXPECT_TRUE(CDrumNotesSong::MidiFile(*kit, false).isEmpty()) << "no drum notes, nothing to show";

    kit->FillGeneralMidiDrums();
    std::vector<int> playback, recording;
    for (KE::CDrumNote* note : *kit->GetDrumNotes()) {
        // The size is 1 only at the second note, because the push comes after this test. That note
        // alone gets a recording pitch two above its playback pitch, so the two lists differ at
        // index 1 and a mixed-up flag is noticed.
        if (playback.size() == 1) note->SetRecordingPitch(note->GetPlaybackPitch() + 2);
        playback.push_back(note->GetPlaybackPitch());
        recording.push_back(note->GetRecordingPitch());
    }
    // More than two notes, so the shifted one has a neighbour on either side.
    ASSERT_GT(playback.size(), 2u);
    for (const bool atRecording : {false, true}) {
        const SRead read = ReadMidi(CDrumNotesSong::MidiFile(*kit, atRecording));
        const std::vector<int>& pitches = atRecording ? recording : playback;
        ASSERT_EQ(read.notes.size(), pitches.size());
        for (size_t i = 0; i < pitches.size(); ++i) {
            // Each note starts one quarter of 480 ticks after the one before: note 0 at 0, note 1
            // at 480, note 3 at 1440.
            EXPECT_EQ(std::get<1>(read.notes[i]), long(i) * 480);
            EXPECT_EQ(std::get<2>(read.notes[i]), pitches[i]);
        }
        // The names travel as lyric events, so there must be as many lyrics as notes.
        EXPECT_EQ(read.lyrics, int(pitches.size())) << "every note is named";
    }
}

}  // namespace drum_notes_song_test
}  // namespace CX
