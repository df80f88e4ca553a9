// A track transcribed again in place, tracks a song-wide run leaves alone,
// and the conductor's chord names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "quality/WrittenChecks.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventChordName.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/OptionsTrackTranscriber.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace retranscribe_test {

// Builds small MIDI files in memory, transcribes them, and checks what a second transcription of
// one track changes and what it leaves. midiFile() makes the bytes, open() loads and transcribes
// them and then turns undo on, and the tests compare the strings from pieces() and lyrics() taken
// before and after a run. Retranscription here runs inside a transaction that is either ended or
// rolled back. The last two tests call TranscribeSong on a song that was just loaded, for excluded
// tracks and for chord names. The readers pass CreateMissing::No, so that a check does not itself
// add measures or lyrics.
struct N {
    // The release is an absolute tick, not a length: {62, 495, 930} sounds for 435 ticks.
    int pitch, tick, release;
};

struct Text {
    int tick;
    std::string text;
};

// A format-1 file in 4/4: the conductor, then one chunk per track of notes on
// its own channel, the first with the lyrics and the XF chords (root byte,
// type byte) given.
Bytes midiFile(const std::vector<std::vector<N>>& tracks, const std::vector<Text>& lyrics = {},
               const std::vector<std::pair<int, std::pair<int, int>>>& chords = {}) {
    // The meter's second argument is a power of two, so (4, 2) is 4/4. With the 480 ticks per
    // quarter set in the header, a measure is 1920 ticks, the figure the tests count in.
    const std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    Bytes out = smf::cat({smf::header(1, int(tracks.size()) + 1, 480), smf::track(conductor)});
    for (size_t t = 0; t < tracks.size(); ++t) {
        const int ch = int(t);
        std::vector<Ev> events = {{0, smf::meta(3, "Flute " + std::to_string(t))}, {0, smf::prog(ch, 73)}};
        for (const N& n : tracks[t]) {
            events.push_back({std::uint32_t(n.tick), smf::on(ch, n.pitch)});
            events.push_back({std::uint32_t(n.release), smf::off(ch, n.pitch)});
        }
        if (t == 0) {
            for (const Text& l : lyrics) events.push_back({std::uint32_t(l.tick), smf::meta(5, l.text)});
            for (const auto& [tick, chord] : chords)
                events.push_back(
                    {std::uint32_t(tick), smf::meta(0x7F, Bytes{0x43, 0x7B, 0x01, std::uint8_t(chord.first),
                                                                std::uint8_t(chord.second), 0x7F, 0})});
        }
        // Events were added note by note, so a release can stand before an earlier attack, and the
        // lyrics come last. The sort has to be stable: at equal ticks the name and program stay
        // ahead of the first note, and a release stays ahead of a later-listed note that starts on
        // the same tick.
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        out = smf::cat({out, smf::track(events)});
    }
    return out;
}

// A plain melody in measure 0, then the same triplet figure (a quarter and
// an eighth under a triplet, then two quarters) in measures 1 and 2.
std::vector<N> melodyWithTriplets() {
    // Attacks a little off the beats at 0, 480, 960 and 1440, so measure 0 needs rounding, with
    // one note to each beat.
    std::vector<N> notes = {{60, 12, 440}, {62, 495, 930}, {64, 970, 1400}, {65, 1460, 1900}};
    for (int m = 1; m <= 2; ++m) {
        const int b = 1920 * m;
        // The second note starts at 320, two thirds of a 480-tick quarter: a triplet quarter takes
        // 320 ticks and its eighth 160. "Standard" keeps it at 320, while "Swing" writes it at 240
        // without a triplet, which is how the tests tell the two styles apart.
        for (N n : std::vector<N>{{60, 0, 300}, {62, 320, 470}, {64, 480, 950}, {65, 960, 1900}})
            notes.push_back({n.pitch, b + n.tick, b + n.release});
    }
    return notes;
}

// The style is applied first, so the settings below hold whatever the style sets. Grace notes are
// off throughout; trills and tremolos are switched together.
CTranscriptionOptions styled(const char* style, bool trills = true) {
    CTranscriptionOptions options;
    options.ApplyRhythmStyle(style);
    options.graceNotes = 0;
    options.trills = options.tremolos = trills ? 1 : 0;
    return options;
}

// Returns null if the file does not load, so callers assert on the result before using it. Hands
// are not split, and undo is turned on after the first transcription, so a later rollback returns
// to the transcribed song and not to the bare import. The check inside is an EXPECT because
// gtest's ASSERT macros need a function that returns void.
std::unique_ptr<CSong> open(const Bytes& file, const CTranscriptionOptions& options) {
    auto song = smf::load(file);
    if (!song) return song;
    SImportTranscriptionOptions road;
    road.splitHands = false;
    EXPECT_EQ(TranscribeImportedSong(*song, options, road), 1);
    song->SetUndoEnabled(1);
    return song;
}

// "measure:tick pitch" for each engraved piece, "~" before a tied one.
std::vector<std::string> pieces(CTrack& track) {
    // Pieces come out by measure, then slice, so an index into the result means written order. The
    // cast to CEngraveNote is unchecked and relies on the slices holding engraved notes.
    std::vector<std::string> out;
    for (int i = 0; i < track.GetMeasureCount(); ++i)
        for (CTrackMeasureSlice* s = track.GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
             s = s->GetNext())
            for (CTrackMeasureNote* n : s->GetNotes())
                out.push_back(std::to_string(i) + ":" + std::to_string(s->GetValue().ToTicks()) + " " +
                              (static_cast<CEngraveNote*>(n)->IsTiedFromPrevious() ? "~" : "") +
                              std::to_string(n->GetPitch()));
    return out;
}

std::vector<std::string> piecesOfMeasure(CTrack& track, int measure) {
    std::vector<std::string> out;
    // The colon belongs to the prefix: without it, measure 1 would also match the pieces of
    // measure 10.
    const std::string prefix = std::to_string(measure) + ":";
    for (const std::string& p : pieces(track))
        if (p.rfind(prefix, 0) == 0) out.push_back(p);
    return out;
}

bool hasTupletZone(CTrack& track, int measure) {
    for (CTrackMeasureZone* z = track.GetMeasure(measure, nullptr, CreateMissing::No)->GetFirstZone(); z;
         z = z->GetNext())
        if (z->IsTuplet()) return true;
    return false;
}

// "measure:tick text" of every engraved lyric.
std::vector<std::string> lyrics(CTrack& track) {
    std::vector<std::string> out;
    for (int i = 0; i < track.GetMeasureCount(); ++i)
        for (CTrackMeasureSlice* s = track.GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
             s = s->GetNext())
            if (CTrackMeasureSliceEngrave* l = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
                out.push_back(std::to_string(i) + ":" + std::to_string(s->GetValue().ToTicks()) + " " + l->GetText());
    return out;
}

// An ornament's continuation pieces are skipped, so one that is written in several pieces counts
// once.
int ornamentCount(CTrack& track) {
    int n = 0;
    for (int i = 0; i < track.GetMeasureCount(); ++i)
        for (CTrackMeasureSlice* s = track.GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
             s = s->GetNext())
            for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament())
                if (auto* e = dynamic_cast<CEngraveOrnament*>(o); e && !e->IsContinuationPiece()) ++n;
    return n;
}

// Takes the test as a pointer to a CMidiEvent member, so one loop counts note-ons, lyrics or chord
// names. It also accepts the conductor, which the chord name test passes as a track.
int eventCount(CTrack& track, bool (CMidiEvent::*test)() const) {
    int n = 0;
    for (CMidiEvent* e = track.GetEventStream()->GetHead(); e; e = e->GetNext()) n += (e->*test)() ? 1 : 0;
    return n;
}

std::vector<CTrack*> tracksOf(CSong& song) {
    std::vector<CTrack*> out;
    song.GetTrackList()->CollectTracks(out, 0);
    return out;
}

// Measures count from 0, so the location at the measure count lies just past the last measure: for
// three measures it is the start of measure 3. Regions leave out their end, so this takes in the
// whole song.
CLocation songEnd(CSong& song) { return CLocation(song.GetConductor()->GetMeasureCount(), g_sliceZero); }

class Retranscribe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
};

TEST_F(Retranscribe, AnotherStyleRewritesTheWholeTrackInPlaceAsOneUndoableStep) {
    auto song = open(midiFile({melodyWithTriplets()}), styled("Standard"));
    ASSERT_TRUE(song);
    CTrack* track = tracksOf(*song).at(0);
    const std::vector<std::string> before = pieces(*track);
    // Index 1 is the second piece of the measure, the triplet eighth at 320. If it were not there
    // to begin with, the comparison with "Swing" below would prove nothing.
    ASSERT_EQ(piecesOfMeasure(*track, 1)[1], "1:320 62");
    ASSERT_TRUE(hasTupletZone(*track, 1));
    const int tracks = int(tracksOf(*song).size());
    const int noteOns = eventCount(*track, &CMidiEvent::IsNoteOn);
    // Two sharps are set by hand before the transaction opens, to show further down that rewriting
    // the measures keeps their key signatures.
    for (int i = 0; i < track->GetMeasureCount(); ++i)
        track->GetMeasure(i, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 2, kKeySharps, true);

    // The song model's transcriber, as re-barlining uses it.
    const CTranscriptionOptions swing = styled("Swing");
    COptionsTrackTranscriber transcriber(swing);
    ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
    // This goes through the transcriber object; the tests after it call the RetranscribeTrack
    // function directly, with a progress callback and a tolerance.
    transcriber.RetranscribeTrack(GetSongEditContext(*song), track, CLocation(0, g_sliceZero), songEnd(*song));
    for (int m : {1, 2}) {
        EXPECT_EQ(piecesOfMeasure(*track, m),
                  (std::vector<std::string>{std::to_string(m) + ":0 60", std::to_string(m) + ":240 62",
                                            std::to_string(m) + ":480 64", std::to_string(m) + ":960 65"}));
        EXPECT_FALSE(hasTupletZone(*track, m));
    }
    EXPECT_EQ(piecesOfMeasure(*track, 0).size(), 4u);
    EXPECT_EQ(int(tracksOf(*song).size()), tracks) << "the scratch track is gone";
    EXPECT_EQ(eventCount(*track, &CMidiEvent::IsNoteOn), noteOns);
    tx::ExpectEveryNoteWritten(*song);
    for (int i = 0; i < track->GetMeasureCount(); ++i)
        EXPECT_EQ(track->GetMeasure(i, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 2) << "measure " << i;
    // The rollback has to bring back the triplet notation and leave the track count as it was, so
    // the scratch track must not reappear either.
    song->RollbackTransaction(0);
    EXPECT_EQ(pieces(*track), before);
    EXPECT_EQ(int(tracksOf(*song).size()), tracks);
}

TEST_F(Retranscribe, AnInnerRegionChangesOnlyItsOwnMeasures) {
    auto song = open(midiFile({melodyWithTriplets()}), styled("Standard"));
    ASSERT_TRUE(song);
    CTrack* track = tracksOf(*song).at(0);
    const std::vector<std::string> first = piecesOfMeasure(*track, 0), last = piecesOfMeasure(*track, 2);
    ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
    // The region runs from the start of measure 1 up to, not including, the start of measure 2.
    // The empty braces stand for no progress callback, and the last argument is the tolerance that
    // the lyric test varies.
    RetranscribeTrack(*track, GetSongEditContext(*song), styled("Swing"), {}, CLocation(1, g_sliceZero),
                      CLocation(2, g_sliceZero), 60);
    song->EndTransaction(1, 1);
    EXPECT_EQ(piecesOfMeasure(*track, 1)[1], "1:240 62");
    EXPECT_FALSE(hasTupletZone(*track, 1));
    EXPECT_EQ(piecesOfMeasure(*track, 0), first);
    // Measure 2 holds the same figure as measure 1, so its surviving triplet shows that the new
    // style stopped at the region's end.
    EXPECT_EQ(piecesOfMeasure(*track, 2), last);
    EXPECT_TRUE(hasTupletZone(*track, 2));
    tx::ExpectEveryNoteWritten(*song);
}

TEST_F(Retranscribe, ARegionGrowsToTheNotesThatCrossItsEdges) {
    // A note held from measure 0 into measure 1 and one from measure 1 into measure 2.
    std::vector<N> notes = {{60, 0, 470}, {62, 480, 950}, {64, 960, 1430}, {67, 1440, 2390}};
    // The 65 is released at 1920 + 2400 = 4320, which is 480 ticks into measure 2. The 67 above is
    // released at 2390, 470 ticks into measure 1, although a new note starts at 1920.
    for (N n : std::vector<N>{{60, 0, 300}, {62, 320, 470}, {64, 480, 950}, {65, 960, 2400}})
        notes.push_back({n.pitch, 1920 + n.tick, 1920 + n.release});
    // Starts at 1, leaving the first beat of measure 2 free: the next attack is at 4320, just
    // where the held 65 ends.
    for (int i = 1; i < 4; ++i) notes.push_back({60 + i, 3840 + 480 * i, 3840 + 480 * i + 470});
    auto song = open(midiFile({notes}), styled("Standard"));
    ASSERT_TRUE(song);
    CTrack* track = tracksOf(*song).at(0);
    ASSERT_TRUE(hasTupletZone(*track, 1));
    const int noteOns = eventCount(*track, &CMidiEvent::IsNoteOn);
    ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
    RetranscribeTrack(*track, GetSongEditContext(*song), styled("Swing"), {}, CLocation(1, g_sliceZero),
                      CLocation(2, g_sliceZero), 60);
    song->EndTransaction(1, 1);
    // No tied 67 is expected at the start of measure 1: its written form gives way to the 60
    // struck at the barline. The 65 meets no new attack at its barline, so it does continue, as
    // the tied piece "2:0 ~65".
    EXPECT_EQ(piecesOfMeasure(*track, 1), (std::vector<std::string>{"1:0 60", "1:240 62", "1:480 64", "1:960 65"}));
    EXPECT_EQ(piecesOfMeasure(*track, 2).front(), "2:0 ~65");
    EXPECT_EQ(eventCount(*track, &CMidiEvent::IsNoteOn), noteOns);
    tx::ExpectEveryNoteWritten(*song);
}

TEST_F(Retranscribe, LyricsFollowTheirNotesWithTheirTextKept) {
    // A trailing space ends a word; a syllable without one is written with a hyphen, so "Twin"
    // reads back as "Twin-" and "tle " as "tle". The syllable at 2240 sits on the triplet eighth,
    // 320 ticks into measure 1.
    const std::vector<Text> words = {{12, "Twin"}, {495, "kle "}, {1920, "lit"}, {2240, "tle "}, {2400, "star "}};
    auto song = open(midiFile({melodyWithTriplets()}, words), styled("Standard"));
    ASSERT_TRUE(song);
    CTrack* track = tracksOf(*song).at(0);
    const std::vector<std::string> read = lyrics(*track);
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0], "0:0 Twin-");
    EXPECT_EQ(read[3], "1:320 tle");

    ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
    // The note under "tle" moves from 320 to 240, a shift of 80 ticks, which the tolerance of 100
    // covers.
    RetranscribeTrack(*track, GetSongEditContext(*song), styled("Swing"), {}, CLocation(0, g_sliceZero), songEnd(*song),
                      100);
    song->EndTransaction(1, 1);
    EXPECT_EQ(lyrics(*track),
              (std::vector<std::string>{"0:0 Twin-", "0:480 kle", "1:0 lit-", "1:240 tle", "1:480 star"}));
    // The words now live as engraved text, and no lyric events may be left behind in the track.
    EXPECT_EQ(eventCount(*track, &CMidiEvent::IsLyric), 0);

    // Without a tolerance the transcription of the region still moves a
    // lyric left without a note onto one within 120 ticks.
    ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
    RetranscribeTrack(*track, GetSongEditContext(*song), styled("Standard"), {}, CLocation(0, g_sliceZero),
                      songEnd(*song), 0);
    song->EndTransaction(1, 1);
    EXPECT_EQ(piecesOfMeasure(*track, 1)[1], "1:320 62");
    EXPECT_EQ(lyrics(*track),
              (std::vector<std::string>{"0:0 Twin-", "0:480 kle", "1:0 lit-", "1:320 tle", "1:480 star"}));
}

TEST_F(Retranscribe, OldOrnamentsGoAndRecognitionFindsThemAgain) {
    std::vector<N> trill;
    // Sixteen notes, 120 ticks apart, alternate between 60 and 62 and fill measure 0 exactly (16 *
    // 120 = 1920). The single 72 follows after an empty measure.
    for (int i = 0; i < 16; ++i) trill.push_back({i % 2 ? 62 : 60, 120 * i, 120 * i + 110});
    trill.push_back({72, 3840, 4320});
    auto song = open(midiFile({trill}), styled("Standard"));
    ASSERT_TRUE(song);
    CTrack* track = tracksOf(*song).at(0);
    ASSERT_EQ(ornamentCount(*track), 1);
    const int noteOns = eventCount(*track, &CMidiEvent::IsNoteOn);
    // The first pass turns recognition off and must remove the ornament, the second must find it
    // again from the played notes, and the third must replace it without leaving two.
    for (bool trills : {false, true, true}) {
        ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
        RetranscribeTrack(*track, GetSongEditContext(*song), styled("Standard", trills), {}, CLocation(0, g_sliceZero),
                          songEnd(*song), 60);
        song->EndTransaction(1, 1);
        EXPECT_EQ(ornamentCount(*track), trills ? 1 : 0);
        EXPECT_EQ(eventCount(*track, &CMidiEvent::IsNoteOn), noteOns) << "the played notes stay";
    }
}

TEST_F(Retranscribe, TheProgressCallbackCanStopIt) {
    auto song = open(midiFile({melodyWithTriplets()}), styled("Standard"));
    ASSERT_TRUE(song);
    CTrack* track = tracksOf(*song).at(0);
    const std::vector<std::string> before = pieces(*track);
    ASSERT_EQ(song->BeginTransaction("Re-Transcribe Rhythms", 0), 1);
    int calls = 0;
    try {
        RetranscribeTrack(
            *track, GetSongEditContext(*song), styled("Swing"), [&](int) { return ++calls < 2; },
            CLocation(0, g_sliceZero), songEnd(*song), 60);
        ADD_FAILURE() << "not stopped";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 10780);
        EXPECT_EQ(e.GetMessage(), "Re-Transcription aborted at user request");
    }
    // Stopping throws and leaves the transaction open; the rollback closes it and undoes whatever
    // had been changed by then.
    song->RollbackTransaction(0);
    EXPECT_EQ(pieces(*track), before);
}

TEST_F(Retranscribe, ExcludedTracksAreLeftAlone) {
    const std::vector<N> melody = {{60, 0, 470}, {62, 480, 950}};
    // Loaded without open(), which would already have transcribed both tracks.
    auto song = smf::load(midiFile({melody, melody}));
    ASSERT_TRUE(song);
    const std::vector<CTrack*> tracks = tracksOf(*song);
    ASSERT_EQ(tracks.size(), 2u);
    const int measures = tracks[0]->GetMeasureCount();

    // Every track excluded: nothing happens at all.
    for (CTrack* t : tracks) t->SetExcludedFromTranscription(1);
    // With nothing to transcribe the call still reports success, 1, and the measure counts stay as
    // they were.
    EXPECT_EQ(TranscribeSong(*song, styled("Standard"), STranscribeSongArgs()), 1);
    for (CTrack* t : tracks) {
        EXPECT_TRUE(pieces(*t).empty());
        EXPECT_FALSE(t->IsTranscribed());
        EXPECT_EQ(t->GetMeasureCount(), measures);
    }

    // One track taking part is enough to make the run go ahead. The other stays without notation
    // and is not marked as transcribed, but its measure count must still match the conductor's.
    tracks[0]->SetExcludedFromTranscription(0);
    EXPECT_EQ(TranscribeSong(*song, styled("Standard"), STranscribeSongArgs()), 1);
    EXPECT_EQ(pieces(*tracks[0]).size(), 2u);
    EXPECT_TRUE(pieces(*tracks[1]).empty());
    EXPECT_FALSE(tracks[1]->IsTranscribed());
    EXPECT_EQ(tracks[1]->GetMeasureCount(), song->GetConductor()->GetMeasureCount()) << "it still gets the measures";
}

TEST_F(Retranscribe, ChordNameEventsBecomeChordNamesOnTheConductor) {
    // A minor seventh on beat 3 of measure 0, "(N.C.)" at measure 1, C at measure 1 beat 2.
    auto song = smf::load(midiFile({{{60, 0, 3800}}}, {}, {{960, {0x36, 10}}, {1920, {0x31, 34}}, {2400, {0x31, 0}}}));
    ASSERT_TRUE(song);
    CConductor* conductor = song->GetConductor();
    ASSERT_EQ(eventCount(*conductor, &CMidiEvent::IsChordName), 3);
    // Undo is turned on before the transaction, since the rollback at the end has to restore the
    // chord events that transcription removes.
    song->SetUndoEnabled(1);
    ASSERT_EQ(song->BeginTransaction("Transcribe", 0), 1);
    ASSERT_EQ(TranscribeSong(*song, styled("Standard"), STranscribeSongArgs()), 1);
    EXPECT_EQ(eventCount(*conductor, &CMidiEvent::IsChordName), 0);
    auto nameAt = [&](int measure, int tick) -> std::string {
        // The final 0 asks for a lookup without creating, so a place with no chord name gives null
        // and reads as "none". Ticks count from the start of the measure: the event at 2400 is
        // found at measure 1, tick 480.
        CEngraveChordName* c = FindOrAddEngraveChordNameAt(conductor, measure, CSlice::FromTicks(tick), nullptr, 0);
        return c ? c->GetText() : "none";
    };
    EXPECT_EQ(nameAt(0, 960), "Am7");
    EXPECT_EQ(nameAt(1, 0), "(N.C.)");
    EXPECT_EQ(nameAt(1, 480), "C");
    EXPECT_EQ(nameAt(0, 0), "none");
    // Rolling back must do both halves: the three events return to the conductor and the engraved
    // names go.
    song->RollbackTransaction(0);
    EXPECT_EQ(eventCount(*conductor, &CMidiEvent::IsChordName), 3);
    EXPECT_EQ(nameAt(0, 960), "none");
}

}  // namespace retranscribe_test
