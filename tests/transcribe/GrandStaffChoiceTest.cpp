// Which single-track parts an import writes on two staves: one whose chords
// and figures spread wider than a staff holds goes onto a grand staff, as a
// keyboard's hands do, whatever its register; an instrument that plays one
// line keeps one staff however wide it leaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/GrandStaffChoice.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/OctaveLineChooser.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/WrittenTrack.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace grand_staff_choice_test {

struct Played {
    int pitch, on, off;
};

// A format-1 file of one track with the program, in 4/4.
Bytes oneTrackFile(int program, const std::vector<Played>& notes) {
    std::vector<Ev> events = {{0, smf::meta(3, "Part")}, {0, smf::prog(0, program)}};
    for (const Played& n : notes) {
        events.push_back({std::uint32_t(n.on), smf::on(0, n.pitch)});
        events.push_back({std::uint32_t(n.off), smf::off(0, n.pitch)});
    }
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    const Bytes conductor = smf::track({{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}});
    Bytes out = smf::header(1, 2, 480);
    for (const Bytes& c : {conductor, smf::track(events)}) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Broken chords over three octaves, one a beat, in sixteenths: C4 G4 E5 C7,
// then the same a fourth higher, for the given beats.
std::vector<Played> wideFigures(int beats, int from = 0) {
    std::vector<Played> out;
    for (int b = 0; b < beats; ++b) {
        const int lift = b % 2 ? 5 : 0;
        const int figure[] = {60, 67, 76, 96};
        for (int i = 0; i < 4; ++i) {
            const int on = from + b * 480 + i * 120;
            out.push_back({figure[i] + lift, on, on + 110});
        }
    }
    return out;
}

// Quarters cycling through the pitches from the tick on.
std::vector<Played> quarters(const std::vector<int>& pitches, int count, int from = 0) {
    std::vector<Played> out;
    for (int i = 0; i < count; ++i)
        out.push_back({pitches[size_t(i) % pitches.size()], from + i * 480, from + i * 480 + 470});
    return out;
}

class GrandStaffChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    std::vector<CTrack*> Open(int program, const std::vector<Played>& notes) {
        m_song = tx::TranscribeFile(oneTrackFile(program, notes), tx::ImportDefaults());
        return m_song ? smf::tracksOf(*m_song) : std::vector<CTrack*>();
    }
    // The notes the track's staff shows four ledger lines or more off it.
    static int FarOff(const CTrack& track) {
        const std::unique_ptr<CWrittenTrack> w = TranscribeTrackToWritten(track, tx::ImportDefaults());
        return CountFarOffNotes(*w, 0);
    }

    std::unique_ptr<CSong> m_song;
};

TEST_F(GrandStaffChoice, WideFiguresGoOnTwoStavesUnlessTheInstrumentPlaysOneLine) {
    struct Case {
        const char* what;
        int program;
        bool twoStaves;
    };
    const Case cases[] = {
        {"piano", 0, true},     {"celesta", 8, true},  {"marimba", 12, true},
        {"organ", 19, true},    {"violin", 40, false}, {"voices", 53, false},
        {"trumpet", 56, false}, {"flute", 73, false},  {"synth lead", 81, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CTrack*> tracks = Open(c.program, wideFigures(32));
        if (!c.twoStaves) {
            ASSERT_EQ(tracks.size(), 1u);
            EXPECT_EQ(tracks[0]->GetName(), "Part");
            continue;
        }
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_EQ(tracks[0]->GetName(), "Part RH");
        EXPECT_EQ(tracks[1]->GetName(), "Part LH");
        // Each hand's staff holds its notes near it.
        EXPECT_EQ(FarOff(*tracks[0]), 0);
        EXPECT_EQ(FarOff(*tracks[1]), 0);
    }
}

TEST_F(GrandStaffChoice, ChordsThreeOctavesWideHighUpGoOnTwoStaves) {
    // D5 A5 D6 A6 D8 struck together, as a mallet player with many hands does:
    // no clef or octave line serves the top and the bottom at once.
    std::vector<Played> notes;
    for (int b = 0; b < 32; ++b)
        for (int pitch : {74, 81, 86, 93, 110}) notes.push_back({pitch + (b % 4 == 3 ? 2 : 0), b * 480, b * 480 + 400});
    const std::vector<CTrack*> tracks = Open(12, notes);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]->GetName(), "Part RH");
    EXPECT_EQ(FarOff(*tracks[0]) + FarOff(*tracks[1]), 0);
}

TEST_F(GrandStaffChoice, ABassHeldForBarsUnderChordsGoesOnTwoStaves) {
    // C1 struck every eight bars and held under chords of C3 E3 G3 C4 in
    // eighths: written again in every bar, it stands five ledger lines
    // under a single bass staff, and no octave line can take it without
    // the chords. Its own staff takes it under "8va bassa".
    std::vector<Played> notes;
    for (int bar = 0; bar < 40; ++bar) {
        if (bar % 8 == 0) notes.push_back({24, bar * 1920, (bar + 8) * 1920 - 20});
        for (int e = 0; e < 8; ++e)
            for (int pitch : {48, 52, 55, 60})
                notes.push_back({pitch, bar * 1920 + e * 240, bar * 1920 + e * 240 + 220});
    }
    const std::vector<CTrack*> tracks = Open(0, notes);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1]->GetName(), "Part LH");
    EXPECT_EQ(FarOff(*tracks[0]), 0);
    EXPECT_EQ(FarOff(*tracks[1]), 0);
}

TEST_F(GrandStaffChoice, AFewFarNotesOrAHighTuneStayOnOneStaff) {
    struct Case {
        const char* what;
        std::vector<Played> notes;
    };
    // A tune around C5 with two wide figures in it: two notes far off.
    std::vector<Played> tuneWithTwoFigures = quarters({72, 74, 76, 77, 79}, 60);
    const std::vector<Played> figures = wideFigures(2, 60 * 480);
    tuneWithTwoFigures.insert(tuneWithTwoFigures.end(), figures.begin(), figures.end());
    const Case cases[] = {
        {"a tune with two wide figures", tuneWithTwoFigures},
        // An octave line brings it near the staff.
        {"a tune high above the staff", quarters({91, 93, 96, 95, 93}, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CTrack*> tracks = Open(0, c.notes);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0]->GetName(), "Part");
    }
}

TEST_F(GrandStaffChoice, FarNotesAreReadUnderTheClefAndTheOctaveLines) {
    // One bar of quarters: G6, F6, G6, G6.
    const std::vector<CTrack*> tracks = Open(0, quarters({91, 89, 91, 91}, 4));
    ASSERT_EQ(tracks.size(), 1u);
    const std::unique_ptr<CWrittenTrack> w = TranscribeTrackToWritten(*tracks[0], tx::ImportDefaults());
    CWrittenMeasure& m = *w->GetMeasure(0);
    m.octaveLines.clear();
    m.clef = kClefTreble;
    EXPECT_EQ(CountFarOffNotes(*w, 0), 3);
    // A line over the second and third quarters (its end is the next note's start).
    m.octaveLines.push_back({480, 960, kOctaveLine8va});
    EXPECT_EQ(CountFarOffNotes(*w, 0), 2);
    // Written an octave above the sound, the F6 is far off too.
    m.octaveLines.clear();
    EXPECT_EQ(CountFarOffNotes(*w, 12), 4);
    // On a bass staff all four are far above it; under "15ma" none is.
    m.clef = kClefBass;
    EXPECT_EQ(CountFarOffNotes(*w, 0), 4);
    m.clef = kClefTreble;
    m.octaveLines.push_back({0, 1920, kOctaveLine15ma});
    EXPECT_EQ(CountFarOffNotes(*w, 0), 0);
}

// The check that spares a second transcription never turns down a track
// that the written form would put on two staves.
TEST_F(GrandStaffChoice, OnlyTracksSpanningAWideBeatAreTranscribedToAskForTwoStaves) {
    struct Case {
        const char* what;
        std::vector<Played> notes;
        bool may;
        bool split;
    };
    const Case cases[] = {
        {"wide figures", wideFigures(32), true, true},
        {"one note", quarters({60}, 1), false, false},
        {"a tune an octave and a fourth wide", quarters({60, 64, 67, 72, 77}, 64), false, false},
        {"a tune an octave and a fifth wide", quarters({60, 64, 67, 72, 79}, 64), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_song = smf::load(oneTrackFile(0, c.notes));
        ASSERT_TRUE(m_song);
        m_song->SetUndoEnabled(0);
        SImportTranscriptionOptions road;
        road.splitHands = false;
        ASSERT_EQ(TranscribeImportedSong(*m_song, tx::ImportDefaults(), road), 1);
        const std::vector<CTrack*> tracks = smf::tracksOf(*m_song);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(MayShowTwoHands(*tracks[0]), c.may);
        const std::unique_ptr<CWrittenTrack> w = TranscribeTrackToWritten(*tracks[0], CTranscriptionOptions());
        ASSERT_TRUE(w);
        EXPECT_EQ(ShouldSplitHands(*w), c.split);
    }
}

}  // namespace grand_staff_choice_test
