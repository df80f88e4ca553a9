// Ornaments found in transcribed notes: runs of short notes that trill,
// repeat one pitch or alternate two chords are laid under one written note
// with the ornament's sign; the played notes stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace ornament_recognition_test {

// Each chord is a list of pitches played for `length` ticks from its tick.
struct Chord {
    int tick;
    std::vector<int> pitches;
    int length = 110;
};

Bytes midiFile(const std::vector<Chord>& chords, int channel = 0) {
    std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    std::vector<Ev> events = {{0, smf::meta(3, "Flute")}, {0, smf::prog(channel, 73)}};
    for (const Chord& c : chords)
        for (int pitch : c.pitches) {
            events.push_back({std::uint32_t(c.tick), smf::on(channel, pitch)});
            events.push_back({std::uint32_t(c.tick + c.length), smf::off(channel, pitch)});
        }
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    // Closing notes a whole measure later keep the song going past the run.
    events.push_back({3840, smf::on(channel, 72)});
    events.push_back({4320, smf::off(channel, 72)});
    return smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(events)});
}

// Notes `step` ticks apart from `tick`, cycling through the chords given.
std::vector<Chord> Notes(int tick, int count, int step, const std::vector<std::vector<int>>& cycle) {
    std::vector<Chord> out;
    for (int i = 0; i < count; ++i) out.push_back({tick + step * i, cycle[size_t(i) % cycle.size()], step - 10});
    return out;
}

std::vector<Chord> Sixteenths(int tick, int count, const std::vector<std::vector<int>>& cycle) {
    return Notes(tick, count, 120, cycle);
}

// "type@tick-tick" for each ornament that is not a continuation piece and each grace-note group.
std::vector<std::string> Ornaments(CTrack& track) {
    std::vector<std::string> out;
    CConductor* conductor = track.GetConductor();
    for (int i = 0; i < track.GetMeasureCount(); ++i)
        for (CTrackMeasureSlice* s = track.GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
             s = s->GetNext())
            for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
                if (auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(o)) {
                    out.push_back(std::to_string(group->GetOrnamentType()) + "@" +
                                  std::to_string(conductor->GetTickOfLocation(group->GetStartLocation())) + "-" +
                                  std::to_string(conductor->GetTickOfLocation(group->GetEndLocation())));
                    continue;
                }
                auto* ornament = dynamic_cast<CEngraveOrnament*>(o);
                if (!ornament || ornament->IsContinuationPiece()) continue;
                const LONG start = conductor->GetTickOfLocation(ornament->GetStartLocation());
                const LONG end = conductor->GetTickOfLocation(ornament->GetEndLocation());
                out.push_back(std::to_string(ornament->GetOrnamentType()) + "@" + std::to_string(start) + "-" +
                              std::to_string(end));
            }
    return out;
}

class OrnamentRecognition : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    std::vector<std::string> Transcribe(const std::vector<Chord>& chords, bool trills = true, bool tremolos = true,
                                        int channel = 0, bool graceNotes = false) {
        m_song = smf::load(midiFile(chords, channel));
        if (!m_song) return {"no song"};
        CTranscriptionOptions options;
        options.ApplyRhythmStyle("Standard");
        options.trills = trills ? 1 : 0;
        options.tremolos = tremolos ? 1 : 0;
        options.graceNotes = graceNotes ? 1 : 0;
        SImportTranscriptionOptions road;
        road.splitHands = false;
        EXPECT_EQ(TranscribeImportedSong(*m_song, options, road), 1);
        std::vector<CTrack*> tracks = smf::tracksOf(*m_song);
        return tracks.empty() ? std::vector<std::string>{"no track"} : Ornaments(*tracks.front());
    }
    int NoteOns() {
        int n = 0;
        CTrack* track = smf::tracksOf(*m_song).front();
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e)) n += e->IsNoteOn() ? 1 : 0;
        return n;
    }

    std::unique_ptr<CSong> m_song;
};

TEST_F(OrnamentRecognition, RunsBecomeTrillsAndTremolos) {
    struct Case {
        const char* what;
        std::vector<Chord> notes;
        std::vector<std::string> expected;
    };
    const std::vector<int> c{60}, d{62}, f{65}, ceg{60, 64, 67}, dfa{62, 65, 69};
    std::vector<Chord> broken = Sixteenths(0, 6, {c, d});
    for (Chord ch : Sixteenths(960, 8, {d, c})) broken.push_back(ch);
    const Case cases[] = {
        {"sixteen sixteenths alternating C and D", Sixteenths(0, 16, {c, d}), {"3@0-1920"}},
        {"eight repeated sixteenths", Sixteenths(0, 8, {c}), {"10@0-960"}},
        // The pair's second chord would stand in the middle of a triplet, where nothing can be written.
        {"sixteen chords alternating in triplet 32nds", Notes(480, 16, 40, {ceg, dfa}), {}},
        // A tremolo is faster than the notes could be written; slower figures are written out.
        {"eight chords alternating in 16ths", Sixteenths(0, 8, {ceg, dfa}), {}},
        {"sixteen chords alternating in 32nds", Notes(0, 16, 60, {ceg, dfa}), {}},
        {"seven alternating notes, then a rest", Sixteenths(0, 7, {c, d}), {}},
        {"C and F in 16ths are too far apart for a trill and too slow for a tremolo", Sixteenths(0, 16, {c, f}), {}},
        // The gap of an eighth and more ends the first run (too short); the next one counts alone.
        {"a run after a gap", broken, {"3@960-1920"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Transcribe(k.notes), k.expected) << k.what;
        size_t played = 1;
        for (const Chord& ch : k.notes) played += ch.pitches.size();
        EXPECT_EQ(NoteOns(), int(played)) << k.what << ": the played notes stay";
    }
}

// Two notes alternating in triplet 16ths: written out, and every measure engraves.
TEST_F(OrnamentRecognition, AlternatingTripletSixteenthsAreWrittenOutAndEngraved) {
    EXPECT_EQ(Transcribe(Notes(480, 8, 80, {{76}, {71}})), std::vector<std::string>{});
    CMeasureEngravingPass pass;
    EXPECT_NO_THROW(pass.EngraveMeasureRange(*m_song, nullptr, 0, -1, nullptr));
    CTrack* track = smf::tracksOf(*m_song).front();
    ASSERT_NE(pass.FindMeasure(track, 0), nullptr);
    int heads = 0;
    for (const SWrittenChord& c : pass.FindMeasure(track, 0)->written.chords) heads += int(c.heads.size());
    EXPECT_EQ(heads, 8);
}

TEST_F(OrnamentRecognition, OptionsAndDrumTracksChooseWhatIsFound) {
    EXPECT_EQ(Transcribe(Sixteenths(0, 16, {{60}, {62}}), false, true), std::vector<std::string>{})
        << "trills off, and alternating single notes a step apart are no tremolo";
    EXPECT_EQ(Transcribe(Sixteenths(0, 8, {{60}}), false, true), std::vector<std::string>{"10@0-960"});
    EXPECT_EQ(Transcribe(Sixteenths(0, 16, {{38}, {40}}), true, true, 9), std::vector<std::string>{})
        << "a drum track gets no trills";
    EXPECT_EQ(Transcribe(Sixteenths(0, 8, {{38}}), true, true, 9), std::vector<std::string>{"10@0-960"});
}

TEST_F(OrnamentRecognition, TranscribingAgainRemovesTheOldOrnaments) {
    Transcribe(Sixteenths(0, 16, {{60}, {62}}));
    CTrack* track = smf::tracksOf(*m_song).front();
    ASSERT_EQ(Ornaments(*track).size(), 1u);
    CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    options.trills = options.tremolos = 0;
    STranscribeSongArgs args;
    track->SetTranscribed(0);
    args.tracks = {track};
    ASSERT_EQ(TranscribeSong(*m_song, options, args), 1);
    EXPECT_EQ(Ornaments(*track), std::vector<std::string>{});
}

TEST_F(OrnamentRecognition, GraceNotesAreFoundWhenAsked) {
    // A quick note played just before the second beat leans on it; two
    // quick notes played on the third beat lead into the note after them and
    // are written before that beat; a run of sixteenths on the last beat is
    // no grace note.
    const std::vector<Chord> played = {
        {0, {72}, 440},    {446, {74}, 25},   {480, {72}, 460},  {962, {79}, 28},   {992, {77}, 28},
        {1022, {76}, 400}, {1440, {74}, 110}, {1560, {72}, 110}, {1680, {71}, 110}, {1800, {72}, 110},
    };
    EXPECT_EQ(Transcribe(played, true, true, 0, false), std::vector<std::string>{}) << "grace notes off";
    EXPECT_EQ(Transcribe(played, true, true, 0, true), (std::vector<std::string>{"12@450-480", "12@900-960"}));
    size_t notes = 1;
    for (const Chord& ch : played) notes += ch.pitches.size();
    EXPECT_EQ(NoteOns(), int(notes)) << "the played notes stay";
    // Grace notes before a barline lean on the next measure's first note.
    const std::vector<Chord> overTheBarline = {{0, {72}, 1820}, {1858, {74}, 25}, {1888, {76}, 25}, {1920, {77}, 900}};
    EXPECT_EQ(Transcribe(overTheBarline, true, true, 0, true), std::vector<std::string>{"12@1860-1920"});
}

TEST_F(OrnamentRecognition, TranscribingAgainFindsEachGraceNoteOnce) {
    const std::vector<Chord> played = {{0, {72}, 440}, {446, {74}, 25}, {480, {72}, 460}, {960, {76}, 900}};
    ASSERT_EQ(Transcribe(played, true, true, 0, true), std::vector<std::string>{"12@450-480"});
    CTrack* track = smf::tracksOf(*m_song).front();
    CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    STranscribeSongArgs args;
    track->SetTranscribed(0);
    args.tracks = {track};
    ASSERT_EQ(TranscribeSong(*m_song, options, args), 1);
    EXPECT_EQ(Ornaments(*track), std::vector<std::string>{"12@450-480"});
}

}  // namespace ornament_recognition_test
