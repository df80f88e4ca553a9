// The driver on MIDI files made by the tests: what reading and transcribing a
// file writes into the song's track measures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace driver_test {

// Turns short note lists into MIDI bytes, loads them, runs the transcription and compares the
// resulting track measures as compact text. Most tests go through the fixture's open, which may
// replace a staff with two hands, so tracks are collected from the song afterwards. Tests that
// need a key range, a track list or a transaction load the file plainly and start the
// transcription themselves. Times are in ticks, 480 to a quarter and 1920 to a 4/4 measure, and
// each note lists its pitch, onset and release.
struct N {
    int pitch, tick, release;
};

// A format-1 file: a conductor chunk (tempo 500000, the meter, the keys as
// (tick, sharps or -flats)), then one chunk per track of notes on its own channel.
Bytes midiFile(const std::vector<std::vector<N>>& tracks, std::vector<std::pair<int, int>> keys = {}, int meterNum = 4,
               int meterPower = 2, const std::vector<std::string>& names = {}, int program = 0) {
    // The meter's lower number is given as a power of two: 4 and 2 mean 4/4.
    std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(meterNum, meterPower)}};
    for (auto [tick, sf] : keys) conductor.push_back({std::uint32_t(tick), smf::key(sf)});
    // A track chunk stores the time since the previous event, so ticks must rise, whatever order
    // the keys were given in.
    std::sort(conductor.begin(), conductor.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    Bytes out = smf::cat({smf::header(1, int(tracks.size()) + 1, 480), smf::track(conductor)});
    for (size_t t = 0; t < tracks.size(); ++t) {
        // The channel is the track's index, so a tenth track would land on index 9, the drum
        // channel.
        const int ch = int(t);
        std::vector<Ev> events = {{0, smf::meta(3, t < names.size() ? names[t] : "Piano")},
                                  {0, smf::prog(ch, program)}};
        for (const N& n : tracks[t]) {
            events.push_back({std::uint32_t(n.tick), smf::on(ch, n.pitch)});
            events.push_back({std::uint32_t(n.release), smf::off(ch, n.pitch)});
        }
        // Overlapping notes leave the on and off events out of order. The stable sort keeps the
        // listed order at equal ticks: a note ending at 480 and listed before one starting at 480
        // is released first.
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        out = smf::cat({out, smf::track(events)});
    }
    return out;
}

class Driver : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // Reads the file and runs what opening it runs.
    std::unique_ptr<CSong> open(const Bytes& file, const char* style = "Standard", bool splitHands = true,
                                bool splitVoices = false, int keyCount = -1, int keyKind = kKeyNoAccidentals) {
        auto song = smf::load(file);
        if (!song) return song;
        CTranscriptionOptions options;
        options.ApplyRhythmStyle(style);
        options.splitVoices = splitVoices ? 1 : 0;
        SImportTranscriptionOptions road;
        road.splitHands = splitHands;
        // A count of -1 names no key and leaves it to the file's events or to detection.
        road.keyCount = keyCount;
        road.keyKind = keyKind;
        // Not a fatal assertion, since those cannot be used in a function that returns a value.
        EXPECT_EQ(TranscribeImportedSong(*song, options, road), 1);
        return song;
    }
};

std::vector<CTrack*> tracksOf(CSong& song) {
    std::vector<CTrack*> out;
    // The pointers stay owned by the song and hold only while it lives. After a split, the right
    // hand comes before the left.
    song.GetTrackList()->CollectTracks(out, 0);
    return out;
}

// "measure:tick pitch" for each engraved piece, "~" before a tied piece, "/v"
// for a voice other than 0, then the written end "->m:t".
std::vector<std::string> pieces(CTrack& track, int measures = 100) {
    std::vector<std::string> out;
    // Measures, then slices, then the notes of a slice, so pieces are listed by time, and a limit
    // of 1 shows the first measure alone.
    for (int i = 0; i < track.GetMeasureCount() && i < measures; ++i)
        for (CTrackMeasureSlice* s = track.GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
             s = s->GetNext())
            for (CTrackMeasureNote* n : s->GetNotes()) {
                // The cast is unchecked: every note here must be a CEngraveNote, which carries the
                // tie, voice and written end.
                auto* e = static_cast<CEngraveNote*>(n);
                std::string line = std::to_string(i) + ":" + std::to_string(s->GetValue().ToTicks()) + " " +
                                   (e->IsTiedFromPrevious() ? "~" : "") + std::to_string(e->GetPitch());
                if (e->GetVoice()) line += "/" + std::to_string(e->GetVoice());
                // A note written up to the barline ends at the start of the next measure: a last
                // quarter gives "0:1440 65->1:0", not "0:1920".
                const CLocation end = e->GetWrittenEnd();
                line += "->" + std::to_string(end.m_measure) + ":" + std::to_string(end.m_slice.ToTicks());
                out.push_back(line);
            }
    return out;
}

// "start/group/tuplet" of every zone of the measure.
std::vector<std::string> zones(CTrack& track, int measure) {
    std::vector<std::string> out;
    // A triplet over the first beat gives "0/0/3"; a tuplet number of 0 means plain division, as
    // in "480/0/0".
    for (CTrackMeasureZone* z = track.GetMeasure(measure, nullptr, CreateMissing::No)->GetFirstZone(); z;
         z = z->GetNext())
        out.push_back(std::to_string(z->GetStart().ToTicks()) + "/" + std::to_string(z->GetVoiceGroup()) + "/" +
                      std::to_string(z->GetTupletNumber()));
    return out;
}

// (count, kind) of the written key of every measure.
std::vector<std::pair<int, int>> keys(CTrack& track) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        const CKeySigDef& k = track.GetMeasure(i, nullptr, CreateMissing::No)->GetWrittenKey();
        out.emplace_back(int(k.m_count), int(k.m_kind));
    }
    return out;
}

int keyEventCount(CSong& song) {
    int n = 0;
    // Counts the key events still in the conductor's stream. Transcription removes those it has
    // used, so a file that had some ends at 0.
    for (CMidiEvent* e = song.GetConductor()->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (dynamic_cast<CEventKeySig*>(e)) ++n;
    return n;
}

// Onsets fall 12, 15, 10 and 20 ticks after the beats at 0, 480, 960 and 1440, and each release
// comes before the next beat.
const std::vector<N> kLateMelody = {{60, 12, 440}, {62, 495, 930}, {64, 970, 1400}, {65, 1460, 1900}};

TEST_F(Driver, SlightlyLateMelodyBecomesQuartersOnTheBeatsInTrebleAndCMajor) {
    auto song = open(midiFile({kLateMelody}));
    ASSERT_TRUE(song);
    CTrack* t = tracksOf(*song).at(0);
    EXPECT_EQ(pieces(*t),
              (std::vector<std::string>{"0:0 60->0:480", "0:480 62->0:960", "0:960 64->0:1440", "0:1440 65->1:0"}));
    EXPECT_TRUE(t->IsTranscribed());
    EXPECT_EQ(t->GetMeasure(0, nullptr, CreateMissing::No)->GetClef(), kClefTreble);
    for (auto k : keys(*t)) EXPECT_EQ(k, (std::pair<int, int>{0, int(kKeyNoAccidentals)}));
    // Every track as long as the conductor.
    EXPECT_EQ(t->GetMeasureCount(), song->GetConductor()->GetMeasureCount());
}

TEST_F(Driver, TripletAndQuintupletFiguresGiveTupletZones) {
    const std::vector<N> triplet = {{60, 0, 300},    {62, 320, 470},   {64, 480, 950},
                                    {65, 960, 1430}, {67, 1440, 1910}, {69, 1920, 2400}};
    auto standard = open(midiFile({triplet}));
    ASSERT_TRUE(standard);
    CTrack* t = tracksOf(*standard).at(0);
    // A third of a quarter is 160 ticks, so onsets at 0 and 320 make a long-short triplet. The
    // plain zone from 480 covers the rest of the measure.
    EXPECT_EQ(zones(*t, 0), (std::vector<std::string>{"0/0/3", "480/0/0"}));
    EXPECT_EQ(pieces(*t, 1).at(1), "0:320 62->0:480");

    auto swing = open(midiFile({triplet}), "Swing");
    ASSERT_TRUE(swing);
    t = tracksOf(*swing).at(0);
    // Swing writes the same long-short pair as two even eighths, moving the second onset from 320
    // to 240, so no tuplet zone is needed.
    EXPECT_EQ(zones(*t, 0), (std::vector<std::string>{"0/0/0"}));
    EXPECT_EQ(pieces(*t, 1).at(1), "0:240 62->0:480");

    const std::vector<N> quintuplet = {{60, 0, 90},    {62, 96, 186},  {64, 192, 282},  {65, 288, 378},
                                       {67, 384, 474}, {69, 480, 950}, {71, 960, 1430}, {72, 1440, 1910}};
    auto five = open(midiFile({quintuplet}));
    ASSERT_TRUE(five);
    t = tracksOf(*five).at(0);
    // A fifth of a quarter is 96 ticks, which gives the onsets 0, 96, 192, 288 and 384.
    EXPECT_EQ(zones(*t, 0), (std::vector<std::string>{"0/0/5", "480/0/0"}));
}

TEST_F(Driver, KeyEventsAreKeptOrTheKeyIsDetected) {
    // G, B, D, F sharp and C: G major.
    const std::vector<N> inG = {{67, 0, 470},     {71, 480, 950},   {74, 960, 1430},
                                {66, 1440, 1910}, {72, 1920, 3800}, {67, 3840, 5700}};
    struct Case {
        std::vector<std::pair<int, int>> events;
        std::vector<std::pair<int, int>> expected;
    };
    const std::pair<int, int> c{0, kKeyNoAccidentals}, g{1, kKeySharps}, d{2, kKeySharps}, eFlat{3, kKeyFlats};
    const std::vector<Case> cases = {
        {{}, {g, g, g}},                        // no key event: detected
        {{{0, 0}}, {g, g, g}},                  // a lone C major event: detected
        {{{0, 2}}, {d, d, d}},                  // kept
        {{{0, 0}, {3840, 0}}, {c, c, c}},       // two events without accidentals: kept
        {{{0, 2}, {3840, -3}}, {d, d, eFlat}},  // the second takes over from its own measure
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.events));
        auto song = open(midiFile({inG}, k.events));
        ASSERT_TRUE(song);
        CTrack* t = tracksOf(*song).at(0);
        std::vector<std::pair<int, int>> got = keys(*t);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got, k.expected);
        // Holds in every case, also for the lone C major event that detection overrules.
        EXPECT_EQ(keyEventCount(*song), 0);  // consumed
    }
}

TEST_F(Driver, FixedKeyAndRecordedTakeRange) {
    auto song = open(midiFile({kLateMelody}, {{0, 2}}), "Standard", true, false, 3, kKeyFlats);
    ASSERT_TRUE(song);
    // The file's key events hold over the caller's key.
    EXPECT_EQ(keys(*tracksOf(*song).at(0)).at(0), (std::pair<int, int>{2, int(kKeySharps)}));

    song = smf::load(midiFile({kLateMelody, kLateMelody}));
    ASSERT_TRUE(song);
    // The melody fills only measure 0. With two more, the key range has an untouched measure on
    // either side.
    song->GetConductor()->AppendMeasures(2, FinalBarline::MovesToEnd, nullptr, nullptr);
    STranscribeSongArgs args;
    args.keyCount = 3;
    args.keyKind = kKeyFlats;
    args.keyChangeFlag = true;
    // Both ends are inclusive and counted from 0, so only the second measure takes three flats.
    args.keyFirstMeasure = 1;
    args.keyLastMeasure = 1;
    // With this list left empty, as in the undo test, the song's tracks are transcribed without
    // being named.
    args.tracks = {tracksOf(*song).at(1)};
    ASSERT_EQ(TranscribeSong(*song, CTranscriptionOptions(), args), 1);
    const std::pair<int, int> c{0, kKeyNoAccidentals}, eFlat{3, kKeyFlats};
    std::vector<std::pair<int, int>> got = keys(*tracksOf(*song).at(1));
    got.resize(3);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{c, eFlat, c}));
    // Only the listed track is transcribed; every track gets the song's length.
    EXPECT_TRUE(pieces(*tracksOf(*song).at(0)).empty());
    EXPECT_EQ(tracksOf(*song).at(0)->GetMeasureCount(), song->GetConductor()->GetMeasureCount());
}

TEST_F(Driver, TwoHandPianoSplitsIntoPianoRhAndPianoLh) {
    const std::vector<N> piece = {{72, 0, 470},     {48, 0, 950},     {74, 480, 950},   {76, 960, 1430},
                                  {43, 960, 1900},  {77, 1440, 1900}, {79, 1920, 2390}, {36, 1920, 3800},
                                  {77, 2400, 2870}, {76, 2880, 3350}, {74, 3360, 3830}};
    auto song = open(midiFile({piece}));
    ASSERT_TRUE(song);
    std::vector<CTrack*> tracks = tracksOf(*song);
    // Two and not three: the hands replace the piano staff. The indexing below relies on the
    // count.
    ASSERT_EQ(tracks.size(), 2u);
    CTrack* rh = tracks[0];
    CTrack* lh = tracks[1];
    EXPECT_EQ(rh->GetName(), "Piano RH");
    EXPECT_EQ(lh->GetName(), "Piano LH");
    EXPECT_EQ(pieces(*rh),
              (std::vector<std::string>{"0:0 72->0:480", "0:480 74->0:960", "0:960 76->0:1440", "0:1440 77->1:0",
                                        "1:0 79->1:480", "1:480 77->1:960", "1:960 76->1:1440", "1:1440 74->2:0"}));
    EXPECT_EQ(pieces(*lh), (std::vector<std::string>{"0:0 48->0:960", "0:960 43->1:0", "1:0 36->2:0"}));
    EXPECT_EQ(rh->GetMeasure(0, nullptr, CreateMissing::No)->GetClef(), kClefTreble);
    EXPECT_EQ(lh->GetMeasure(0, nullptr, CreateMissing::No)->GetClef(), kClefBass);
    // The current part shows the two hands in place of the piano staff.
    CStaffArrangement* part = song->GetCurrentStaffArrangement();
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(rh));
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(lh));

    // Without hand splitting the staff stays whole.
    auto whole = open(midiFile({piece}), "Standard", false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(tracksOf(*whole).size(), 1u);
    EXPECT_EQ(tracksOf(*whole)[0]->GetName(), "Piano");
}

// Whether a staff is split into hands is read from its notes' range, not
// from its sound, and a staff already named as one hand stays whole.
TEST_F(Driver, HandsAreSplitByRangeNotBySound) {
    // Right hand up to G6, left hand down to G1: five octaves.
    const std::vector<N> fiveOctaves = {{84, 0, 470},     {48, 0, 950},     {86, 480, 950},   {88, 960, 1430},
                                        {43, 960, 1900},  {91, 1440, 1900}, {79, 1920, 2390}, {31, 1920, 3800},
                                        {77, 2400, 2870}, {76, 2880, 3350}, {74, 3360, 3830}};
    // Octaves in the right hand only: one staff reads them.
    const std::vector<N> highOctaves = {{72, 0, 470},    {84, 0, 470},    {74, 480, 950},   {86, 480, 950},
                                        {76, 960, 1900}, {88, 960, 1900}, {72, 1920, 3800}, {84, 1920, 3800}};
    // Octave-doubled chords from C3 to C6, none wider than an octave: both
    // staves are needed as much as for wide chords.
    const std::vector<N> doubledChords = {
        {48, 0, 470},     {55, 0, 470},     {60, 0, 470},     {51, 480, 950},   {63, 480, 950},   {60, 960, 1430},
        {72, 960, 1430},  {65, 1440, 1900}, {77, 1440, 1900}, {46, 1920, 2390}, {58, 1920, 2390}, {67, 2400, 2870},
        {79, 2400, 2870}, {50, 2880, 3350}, {62, 2880, 3350}, {72, 3360, 3830}, {84, 3360, 3830}};
    struct Case {
        const char* what;
        std::string name;
        int program;
        // A reference to one of the lists above, which outlive the table.
        const std::vector<N>& notes;
        std::vector<std::string> staves;
    };
    // The widest list runs from 31 to 91, 60 semitones. Sounds 33 and 80 do not stop the split,
    // while a name with RH or LH does, and that name is then kept as it was.
    const Case cases[] = {
        {"a bass sound spanning five octaves", "Piano", 33, fiveOctaves, {"Piano RH", "Piano LH"}},
        {"a lead sound spanning five octaves", "Synth", 80, fiveOctaves, {"Synth RH", "Synth LH"}},
        {"a track named as the right hand", "Piano RH", 0, fiveOctaves, {"Piano RH"}},
        {"a track named as the left hand", "LH", 0, fiveOctaves, {"LH"}},
        {"a piano in the treble staff only", "Piano", 0, highOctaves, {"Piano"}},
        {"a guitar in octave-doubled chords over two staves", "Guitar", 26, doubledChords, {"Guitar RH", "Guitar LH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The meter is spelled out with its default values only to reach the name and program
        // after it.
        auto song = open(midiFile({c.notes}, {}, 4, 2, {c.name}, c.program));
        ASSERT_TRUE(song);
        std::vector<std::string> names;
        for (CTrack* t : tracksOf(*song)) names.push_back(t->GetName());
        EXPECT_EQ(names, c.staves);
    }
}

TEST_F(Driver, VoicesSplitWhenAsked) {
    // A held 48 lies under four eighths up to 960; from there 60 and 64 start and end together.
    const std::vector<N> notes = {{48, 0, 950},   {72, 0, 230},    {74, 240, 470},  {76, 480, 710},
                                  {77, 720, 950}, {60, 960, 1900}, {64, 960, 1900}, {72, 1920, 3800}};
    // Two octaves apart at once: read by its range it would be split into hands.
    auto song = open(midiFile({notes}, {}, 4, 2, {"Flute"}, 73), "Standard", false, true);
    ASSERT_TRUE(song);
    CTrack* t = tracksOf(*song).at(0);
    // Each voice has a zone of its own from tick 0; from 960 one shared zone in group 0 is enough.
    EXPECT_EQ(zones(*t, 0), (std::vector<std::string>{"0/1/0", "0/2/0", "960/0/0"}));
    std::vector<std::string> got = pieces(*t, 1);
    // Voice 1 is the upper line and comes first at the same tick; the low note keeps its half-note
    // length in voice 2.
    EXPECT_EQ(got.at(0), "0:0 72/1->0:240");
    EXPECT_EQ(got.at(1), "0:0 48/2->0:960");
}

TEST_F(Driver, SamePitchStruckAgainAtOnceKeepsBothNotes) {
    // The second strike cuts the first one short when it is read; with no
    // room before the song's first beat the second is written a 64th later.
    auto song = open(midiFile({{{60, 0, 400}, {60, 10, 900}, {64, 960, 1900}}}, {}, 4, 2, {"Flute"}, 73));
    ASSERT_TRUE(song);
    CTrack* t = tracksOf(*song).at(0);
    std::vector<std::string> got = pieces(*t, 1);
    ASSERT_EQ(got.size(), 3u);
    // A 64th is 1920 / 64 = 30 ticks. The first note fills it and the second, struck at 10, is
    // written from 30 on.
    EXPECT_EQ(got[0], "0:0 60->0:30");
    EXPECT_EQ(got[1], "0:30 60->0:960");
    std::vector<std::int32_t> releases;
    for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) releases.push_back(static_cast<CEventNoteOn*>(e)->GetEndTime());
    // The events keep the performance: the first strike ends at 9, one tick before the second at
    // 10, while the written notes meet at 30.
    EXPECT_EQ(releases, (std::vector<std::int32_t>{9, 900, 1900}));
}

TEST_F(Driver, RunIsOneUndoableEdit) {
    auto song = smf::load(midiFile({kLateMelody}, {{0, 2}}));
    ASSERT_TRUE(song);
    // Undo is turned on before the transaction opens, so the run inside it can be rolled back.
    song->SetUndoEnabled(1);
    CTrack* t = tracksOf(*song).at(0);
    const int measures = t->GetMeasureCount();
    ASSERT_EQ(song->BeginTransaction("Transcribe", 0), 1);
    ASSERT_EQ(TranscribeSong(*song, CTranscriptionOptions(), STranscribeSongArgs()), 1);
    EXPECT_EQ(pieces(*t).size(), 4u);
    EXPECT_EQ(keyEventCount(*song), 0);
    song->RollbackTransaction(0);
    EXPECT_TRUE(pieces(*t).empty());
    EXPECT_EQ(keyEventCount(*song), 1);
    EXPECT_EQ(t->GetMeasureCount(), measures);
    // The restored event asks for two sharps, yet the measures show none: their written keys came
    // from the transcription and went with it.
    for (auto k : keys(*t)) EXPECT_EQ(k, (std::pair<int, int>{0, int(kKeyNoAccidentals)}));
}

TEST_F(Driver, SongWithoutTracksIsLeftAlone) {
    auto song = smf::load(smf::cat({smf::header(1, 1, 480), smf::track({{0, smf::tempo(500000)}})}));
    ASSERT_TRUE(song);
    const int measures = song->GetConductor()->GetMeasureCount();
    // Having nothing to transcribe still counts as success, and the song's length stays as it was.
    EXPECT_EQ(TranscribeSong(*song, CTranscriptionOptions(), STranscribeSongArgs()), 1);
    EXPECT_EQ(song->GetConductor()->GetMeasureCount(), measures);
}

}  // namespace driver_test
