// Songs read from small MIDI files and transcribed as opening them does: the
// measures, staves and keys a musician sees first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace imported_song_pages_test {

// One note of a track: channel, pitch, on and off ticks (480 per quarter).
struct Played {
    int channel, pitch, on, off;
};

// A format-1 file: the conductor (meter, tempo, extra events) and one track
// per list, each named and with the events given.
Bytes midiFile(const std::vector<Ev>& conductor, const std::vector<std::vector<Played>>& tracks,
               const std::vector<std::vector<Ev>>& extra = {}) {
    std::vector<Bytes> chunks;
    // The tempo comes first and the caller's conductor events follow in the order given. They are
    // not sorted as the track events are, so list them by tick.
    std::vector<Ev> head = {{0, smf::tempo(500000)}};
    head.insert(head.end(), conductor.begin(), conductor.end());
    chunks.push_back(smf::track(head));
    for (size_t t = 0; t < tracks.size(); ++t) {
        std::vector<Ev> events = {{0, smf::meta(3, "Track " + std::to_string(t + 1))}};
        // The extra lists are matched to tracks by index and may be fewer; a track beyond their
        // end gets just its name and notes.
        if (t < extra.size()) events.insert(events.end(), extra[t].begin(), extra[t].end());
        for (const Played& n : tracks[t]) {
            events.push_back({std::uint32_t(n.on), smf::on(n.channel, n.pitch)});
            events.push_back({std::uint32_t(n.off), smf::off(n.channel, n.pitch)});
        }
        // Stability matters at equal ticks: the name and the extra events stay ahead of a note at
        // tick 0, and a release stays ahead of the next note's start when the notes are listed in
        // time order.
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        chunks.push_back(smf::track(events));
    }
    // The chunk count includes the conductor, so one track gives 2.
    Bytes out = smf::header(1, int(chunks.size()), 480);
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Quarters from `from`, one a pitch, on the channel.
std::vector<Played> quarters(int channel, int from, const std::vector<int>& pitches, int release = 470) {
    // The release counts from the note's own start, so 470 leaves a gap of 10 ticks before the
    // next quarter. From tick 0 the third note sounds from 960 to 1430.
    std::vector<Played> out;
    for (size_t i = 0; i < pitches.size(); ++i)
        out.push_back({channel, pitches[i], from + 480 * int(i), from + 480 * int(i) + release});
    return out;
}

class ImportedSongPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // The program's defaults: every switch on, rests kept, hands split.
    CSong& Open(const Bytes& file) {
        // Opening another file destroys the song held before, so track and measure pointers from
        // an earlier call must not be kept.
        m_song = tx::TranscribeFile(file, tx::ImportDefaults());
        return *m_song;
    }
    int Measures() { return m_song->GetConductor()->GetMeasureCount(); }

    std::unique_ptr<CSong> m_song;
};

TEST_F(ImportedSongPages, NoMeasureIsAddedForAReleaseJustPastTheLastBarline) {
    struct Case {
        const char* what;
        int lastRelease;
        int measures;
    };
    // The measure ends at 1920. These cases fix that 30 ticks past it adds no measure and 960
    // ticks does; where the limit lies between them is left open.
    const Case cases[] = {
        {"released on the barline", 1920, 1},
        {"released 10 ticks past it", 1930, 1},
        {"released 30 ticks past it", 1950, 1},
        {"held half a measure into the next", 2880, 2},
    };
    for (const Case& c : cases) {
        std::vector<Played> notes = quarters(0, 0, {72, 74, 76});
        notes.push_back({0, 77, 1440, c.lastRelease});
        Open(midiFile({{0, smf::meter(4, 2)}}, {notes}));
        EXPECT_EQ(Measures(), c.measures) << c.what;
        // The import may divide the tune between two hands, so the count is checked on whatever
        // tracks result, against the same number as the conductor's.
        for (CTrack* t : smf::tracksOf(*m_song)) EXPECT_EQ(t->GetMeasureCount(), c.measures) << c.what;
        // The performance keeps its release.
        std::int32_t lastEnd = 0;
        for (CTrack* t : smf::tracksOf(*m_song))
            for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext())
                if (e->IsNoteOn()) lastEnd = std::max(lastEnd, static_cast<CEventNoteOn*>(e)->GetEndTime());
        // The tolerance belongs to the notation alone: a release at 1950 must still be found at
        // 1950 in the events, not pulled back to the barline.
        EXPECT_EQ(lastEnd, c.lastRelease) << c.what;
    }
}

TEST_F(ImportedSongPages, ATrackWithoutNotesOrLyricsIsHiddenAndStillExported) {
    // The first two tracks carry a program with a volume and a plain text, neither of which is
    // something to show on a staff. The fourth has no notes either, but its lyrics keep it
    // visible.
    const std::vector<Ev> unused = {{0, smf::prog(1, 40)}, {0, smf::cc(1, 7, 100)}};
    const std::vector<Ev> title = {{0, smf::meta(1, "Made by hand")}};
    const std::vector<Ev> lyrics = {{0, smf::meta(5, "la")}, {480, smf::meta(5, "lu")}};
    Open(
        midiFile({{0, smf::meter(4, 2)}}, {{}, {}, quarters(0, 0, {72, 74, 76, 77}), {}}, {unused, title, {}, lyrics}));
    const std::vector<CTrack*> tracks = smf::tracksOf(*m_song);
    ASSERT_EQ(tracks.size(), 4u);
    CStaffArrangement* part = m_song->GetCurrentStaffArrangement();
    ASSERT_NE(part, nullptr);
    const int expected[] = {kStaffHidden, kStaffHidden, kStaffShown, kStaffShown};
    for (size_t i = 0; i < tracks.size(); ++i) {
        CStaffDescription* staff = part->FindStaffDescriptionOfTrack(tracks[i]);
        ASSERT_NE(staff, nullptr) << tracks[i]->GetName();
        EXPECT_EQ(staff->GetHiddenState(), expected[i]) << tracks[i]->GetName();
    }
    const Bytes exported = smf::save(*m_song);
    ASSERT_GT(exported.size(), 12u);
    // The track count sits in bytes 10 and 11, high byte first, after the four-byte chunk name,
    // four bytes of length and two of format. Four tracks and the conductor make 5, so hiding a
    // staff must not drop its track from the file.
    EXPECT_EQ(exported[10] << 8 | exported[11], 5) << "the conductor and every track";
}

TEST_F(ImportedSongPages, KeyDetectionHearsNoPitchInDrums) {
    // A C major tune with F naturals; closed hi-hats (note 42, an F sharp as a pitch) in eighths.
    const std::vector<Played> tune = quarters(0, 0, {60, 62, 64, 65, 67, 65, 64, 62, 60, 65, 64, 62, 60, 60, 60, 60});
    std::vector<Played> hats;
    // Channel 9, counted from zero, is the drum channel of General MIDI. The 64 hi-hats outnumber
    // the 16 notes of the tune and last eight measures to its four, so counting them as F sharps
    // would weigh heavily on the key.
    for (int i = 0; i < 64; ++i) hats.push_back({9, 42, 240 * i, 240 * i + 100});
    Open(midiFile({{0, smf::meter(4, 2)}}, {tune, hats}));
    for (CTrack* t : smf::tracksOf(*m_song)) {
        // The lookup must not create the measure, or the null check below would prove nothing
        // about the import.
        CTrackMeasure* m = t->GetMeasure(0, nullptr, CreateMissing::No);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetWrittenKey().m_count, 0) << t->GetName();
    }
}

TEST_F(ImportedSongPages, AShortFirstMeasureIsAPickupShowingTheMeterThatFollows) {
    struct Case {
        const char* what;
        std::vector<Ev> meters;
        int pickup;  // ticks; 0 for none
        std::string shown;
    };
    // The second meter argument is a power of two, so (3, 4) is 3/16, or 360 ticks. A first
    // measure counts as a pickup when it is shorter than the measure after it: 4/8 is 960 ticks
    // against 1440 for 6/8, while 3/4 is 1440 against 960 for 2/4. In the last case seven 3/8 bars
    // end at 360 + 7 * 720 = 5400, and the closing 3/16 bar ends at 5760, where the notes stop.
    const Case cases[] = {
        {"2/4 before 4/4", {{0, smf::meter(2, 2)}, {960, smf::meter(4, 2)}}, 960, "4/4"},
        {"1/8 before 6/8", {{0, smf::meter(1, 3)}, {240, smf::meter(6, 3)}}, 240, "6/8"},
        {"4/4 throughout", {{0, smf::meter(4, 2)}}, 0, "4/4"},
        {"3/4 before 2/4 is no pickup", {{0, smf::meter(3, 2)}, {1440, smf::meter(2, 2)}}, 0, "3/4"},
        {"four eighths before 6/8", {{0, smf::meter(4, 3)}, {960, smf::meter(6, 3)}}, 960, "6/8"},
        {"3/16 before 3/8, completed by a closing 3/16 bar",
         {{0, smf::meter(3, 4)}, {360, smf::meter(3, 3)}, {360 + 7 * 720, smf::meter(3, 4)}},
         360,
         "3/8"},
    };
    for (const Case& c : cases) {
        std::vector<Played> notes;
        // Running eighths over five pitches fill 5760 ticks, so the pickup has notes that could be
        // beamed.
        for (int tick = 0; tick < 5760; tick += 240) notes.push_back({0, 72 + (tick / 240) % 5, tick, tick + 230});
        Open(midiFile(c.meters, {notes}));
        CConductorMeasure* first = m_song->GetConductor()->GetMeasureAt(0);
        ASSERT_NE(first, nullptr) << c.what;
        EXPECT_EQ(first->IsUpbeat() != 0, c.pickup > 0) << c.what;
        if (c.pickup) {
            // The pickup keeps its own length even though another meter is printed on it.
            EXPECT_EQ(first->GetLengthTicks(), c.pickup) << c.what;
        }
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(*m_song, nullptr, 0, 0, nullptr);
        const SEngravedMeasure* engraved = pass.FindMeasure(smf::tracksOf(*m_song).front(), 0);
        ASSERT_NE(engraved, nullptr) << c.what;
        EXPECT_TRUE(engraved->showMeter) << c.what;
        EXPECT_EQ(engraved->shownMeter.FormatNumerator() + "/" + std::to_string(engraved->shownMeter.GetDenominator()),
                  c.shown)
            << c.what;
        if (!c.pickup) continue;
        // Beamed as the end of a bar of the meter that follows: no eighth of
        // the pickup stands alone but one before the last beat.
        int lone = 0;
        // A negative beam index marks a chord that belongs to no beam; rests are not counted.
        for (const SWrittenChord& chord : engraved->written.chords) lone += !chord.rest && chord.beam < 0;
        EXPECT_LE(lone, 1) << c.what;
        // The closing bar that completes the pickup shows no meter of its own.
        CConductor* conductor = m_song->GetConductor();
        // This picks out the 3/16 case, whose last meter equals its first. The 4/4 case would
        // match as well, but it has already left the loop for having no pickup.
        if (conductor->GetMeasureAt(conductor->GetMeasureCount() - 1)->GetMeter() == first->GetMeter()) {
            EXPECT_EQ(conductor->GetMeasureAt(conductor->GetMeasureCount() - 1)->GetMeterVisibility(), kMeterHide)
                << c.what;
        }
    }
}

}  // namespace imported_song_pages_test
