// One pitch struck again within a few milliseconds: reading the file and
// transcribing it keeps every strike as a note of its own, written on a
// position of its own, and writing the song out and reading it back keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "quality/WrittenChecks.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/transcribe/NoteClusterArray.h"

using namespace KE;

namespace repeated_pitch_test {

using tx::Played;

// "tick:pitch+length" of every played note, by tick and pitch.
std::vector<std::string> playedNotes(const CSong& song) {
    std::vector<std::array<std::int32_t, 3>> notes;
    for (CTrack* t : smf::tracksOf(song))
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) {
                auto* on = static_cast<CEventNoteOn*>(e);
                notes.push_back({on->GetTick(), on->GetPitch(), on->GetEndTime() - on->GetTick()});
            }
    std::sort(notes.begin(), notes.end());
    std::vector<std::string> out;
    for (const auto& n : notes)
        out.push_back(std::to_string(n[0]) + ":" + std::to_string(n[1]) + "+" + std::to_string(n[2]));
    return out;
}

// The written start of every note of the pitch, and "grace" for each grace
// note group of the song.
std::vector<std::string> writtenStarts(const CSong& song, int pitch) {
    std::vector<std::string> out;
    const CConductor* conductor = song.GetConductor();
    for (CTrack* t : smf::tracksOf(song))
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) {
            if (!e->IsNoteOn() || static_cast<CEventNoteOn*>(e)->GetPitch() != pitch) continue;
            auto* note = static_cast<CTrackMeasureNote*>(static_cast<CEventNoteOn*>(e)->GetEngraveNote());
            if (!note) continue;
            out.push_back(std::to_string(conductor->GetTickOfLocation(note->GetStartLocation())));
        }
    for (CTrack* t : smf::tracksOf(song))
        for (int i = 0; i < t->GetMeasureCount(); ++i)
            for (CTrackMeasureSlice* s = t->GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
                 s = s->GetNext())
                if (s->FindGraceNoteGroup()) out.push_back("grace");
    return out;
}

class RepeatedPitch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
};

TEST_F(RepeatedPitch, EveryStrikeStaysANoteThroughTranscriptionAndBack) {
    struct Case {
        const char* what;
        std::vector<Played> notes;
        // What reading makes of the strikes (sorted), and where the pitch 72 is written.
        std::vector<std::string> played;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"a gap of 4 ticks",
         {{60, 0, 480}, {72, 960, 972}, {72, 976, 1080}, {64, 1440, 1920}},
         {"0:60+480", "960:72+12", "976:72+104", "1440:64+480"},
         {"930", "960", "grace"}},
        {"struck again at the release",
         {{60, 0, 480}, {72, 960, 972}, {72, 972, 1080}, {64, 1440, 1920}},
         {"0:60+480", "960:72+12", "972:72+108", "1440:64+480"},
         {"930", "960", "grace"}},
        // The second note-on cuts the first note short as it is read.
        {"overlapping strikes",
         {{60, 0, 480}, {72, 960, 1000}, {72, 970, 1080}, {64, 1440, 1920}},
         {"0:60+480", "960:72+9", "970:72+110", "1440:64+480"},
         {"930", "960", "grace"}},
        // The chord keeps its place; the tone struck again follows it.
        {"a chord tone struck again",
         {{60, 960, 1900}, {64, 960, 1900}, {72, 960, 968}, {72, 972, 1900}},
         {"960:60+940", "960:64+940", "960:72+8", "972:72+928"},
         {"960", "990"}},
        // No room before the first beat: the first strike is a grace note on it.
        {"at the song's start",
         {{72, 0, 8}, {72, 10, 480}, {64, 480, 960}},
         {"0:72+8", "10:72+470", "480:64+480"},
         {"0", "30", "grace"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto song = tx::TranscribeFile(tx::PianoFile(4, 2, c.notes), tx::ImportDefaults());
        ASSERT_TRUE(song);
        EXPECT_EQ(playedNotes(*song), c.played);
        EXPECT_EQ(writtenStarts(*song, 72), c.written);
        tx::ExpectEveryNoteWritten(*song);
        tx::ExpectEngravedMeasuresAddUp(*song, c.what);

        auto again = tx::TranscribeFile(smf::save(*song), tx::ImportDefaults());
        ASSERT_TRUE(again);
        EXPECT_EQ(playedNotes(*again), c.played);
        EXPECT_EQ(writtenStarts(*again, 72), c.written);
    }
}

TEST(RepeatedPitchClusters, ARollThatStrikesAPitchAgainEndsThere) {
    // (pitch, onset ms): a rolled chord whose last note repeats its first.
    CNoteClusterArray a;
    for (auto [pitch, onset] : std::vector<std::pair<int, int>>{{60, 0}, {64, 40}, {60, 80}, {67, 100}}) {
        STranscribeNote n;
        n.pitch = pitch;
        n.tick = n.workStart = onset;
        n.endTick = n.workEnd = onset + 600;
        a.GetNotes().GetNotes().push_back(n);
    }
    a.BuildClusters(false);
    std::vector<int> sizes;
    for (const CNoteCluster& c : a.GetClusters()) sizes.push_back(c.noteCount);
    EXPECT_EQ(sizes, (std::vector<int>{2, 2}));
}

}  // namespace repeated_pitch_test
