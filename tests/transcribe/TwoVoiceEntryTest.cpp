// Two voices on the road from a MIDI file to the pages: a voice that comes
// in after a two-voice stretch starts begins it with a rest, and a held note
// keeps one voice along its whole tie chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "quality/WrittenChecks.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace two_voice_entry_test {

using tx::Played;

class TwoVoiceEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // The program's defaults, voices split.
    CSong& Open(const Bytes& file) {
        CTranscriptionOptions options;
        options.splitVoices = 1;
        m_song = tx::TranscribeFile(file, options);
        return *m_song;
    }

    std::unique_ptr<CSong> m_song;
};

TEST_F(TwoVoiceEntry, LateVoiceStartsWithARestAndTieChainsKeepTheirVoice) {
    struct Case {
        const char* what;
        int num, power;
        std::vector<Played> notes;
        int held;  // the pitch whose tie chain must stay in one voice
    };
    // clang-format off
    const Case cases[] = {
        {"a held note struck alone, two shorter notes under it", 4, 2,
         {{60, 0, 480}, {64, 0, 480}, {75, 480, 1140}, {72, 600, 720}, {68, 720, 840}, {72, 1920, 3840}}, 75},
        {"a held bass note, the melody above it coming in a sixteenth late", 4, 2,
         {{67, 0, 480}, {48, 480, 1400}, {72, 600, 840}, {74, 840, 960}, {76, 960, 1440}, {60, 1920, 3840}}, 48},
        // Picked strings: each note rings until its string is struck again. The
        // overlap clean-up cuts a held note away from the start of a measure.
        {"a bass cut at the barline by the clean-up, a held note above", 6, 3,
         {{65, 0, 5759}, {43, 0, 1439}, {59, 480, 5759}, {55, 960, 1919}, {48, 1440, 4319}, {55, 1920, 3839},
          {60, 2400, 3359}, {64, 2880, 5759}, {60, 3360, 5279}, {55, 3840, 4799}, {47, 4320, 7199},
          {55, 4800, 6719}, {60, 5280, 6239}}, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        CSong& song = Open(tx::PianoFile(c.num, c.power, c.notes));
        tx::ExpectEngravedMeasuresAddUp(song, c.what);
        for (CTrack* t : smf::tracksOf(song))
            for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) {
                if (!e->IsNoteOn() || static_cast<CEventNoteOn*>(e)->GetPitch() != c.held) continue;
                auto* first = static_cast<CTrackMeasureNote*>(static_cast<CEventNoteOn*>(e)->GetEngraveNote());
                ASSERT_NE(first, nullptr) << c.what;
                for (CTrackMeasureNote* p = first->GetNextPiece(); p; p = p->GetNextPiece())
                    EXPECT_EQ(p->GetVoice(), first->GetVoice()) << c.what;
            }
    }
}

// Humanised triplets: the bass held from the first measure is cut at the
// barline, so the lower voice has nothing left in the second measure's
// two-voice stretches: rests of its own there would leave the measure's
// opening rest no room (written as a rest of no length).
TEST_F(TwoVoiceEntry, VoiceEmptiedByTheCleanUpGetsNoOpeningRest) {
    const std::vector<Played> notes = {{64, 965, 1125},  {58, 965, 12166}, {55, 1119, 1278}, {68, 2362, 2400},
                                       {69, 2392, 2692}, {69, 2880, 3198}, {63, 3198, 3360}};
    CSong& song = Open(tx::PianoFile(4, 2, notes, 937500));
    CMeasureEngravingPass pass;
    pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
    for (CTrack* t : smf::tracksOf(song))
        for (int i = 0; i < t->GetMeasureCount(); ++i) {
            const SEngravedMeasure* engraved = pass.FindMeasure(t, i);
            ASSERT_NE(engraved, nullptr);
            const SWrittenMeasure& m = engraved->written;
            for (int voice : {kVoiceUpper, kVoiceLower}) {
                LONG at = 0;
                for (int c : m.TimeOrder()) {
                    const SWrittenChord& chord = m.chords[size_t(c)];
                    if (chord.IsSmall() || (chord.voice != kVoiceSingle && chord.voice != voice)) continue;
                    EXPECT_GT(chord.writtenDuration, 0) << "measure " << i << " voice " << voice;
                    EXPECT_GE(chord.position, at) << "measure " << i << " voice " << voice;
                    at = chord.wholeMeasureRest ? m.length : chord.position + chord.writtenDuration;
                }
                EXPECT_LE(at, m.length) << "measure " << i << " voice " << voice;
            }
        }
}

}  // namespace two_voice_entry_test
