// The song's operations over all its tracks and parts.
#include "EditFixture.h"

#include <functional>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE::test {
namespace {

// These tests call operations of the song itself and check that every track, the conductor and the
// staves of the current part agree afterwards. Most rows and expectations are measure indexes from
// 0, and ranges given as two measures include the last one. Operations that take the fixture's
// undo run between Begin and End, and End returns 0 when the edit is refused. Some tests compare
// the file's bytes before and after to show that a source song or a refused edit left nothing
// behind.
const CMeterDef kFour(4, 4);
const CMeterDef kThree(3, 4);

using SongWideTest = EditFixture;

// The repeat covers measures 0 and 1, so the written song plays 0, 1, 0, 1, 2, 3: six measures
// from four. That makes three segments of two measures each, starting at 0, 3840 and 7680.
TEST_F(SongWideTest, WritingOutRepeatsPlaysTheSegmentsInOrderAndLeavesTheSourceAlone) {
    AddMeasures(4, kFour);
    CTrack* piano = AddTrack("Piano");
    const int pitches[] = {60, 62, 64, 65};
    for (int m = 0; m < 4; ++m) AddNote(piano, m * 1920, m * 1920 + 960, pitches[m]);
    Conductor()->SetRepeatStartAt(0, 1, 1);
    Conductor()->SetRepeatEndAt(1, 1, 1);
    song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, Conductor(), Placement::Before, nullptr);
    new CEventTempo(nullptr, Conductor()->GetEventStream(), 0, 600000, true);
    // Taken once the repeats, the extra staff and the tempo are in place, so that any later
    // difference comes from writing out the repeats.
    const auto bytes = FileBytes();
    const int steps = Undo()->GetCount();

    CSong written(nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(written.WriteOutRepeats(song), 1);
    EXPECT_EQ(written.GetConductor()->GetMeasureCount(), 6);
    std::vector<int> order;
    for (const PlayedNote& n : Played(written)) order.push_back(n.pitch);
    EXPECT_EQ(order, (std::vector<int>{60, 62, 60, 62, 64, 65}));
    std::vector<std::int32_t> tempi;
    for (CMidiEvent* e = written.GetConductor()->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsTempo()) tempi.push_back(e->GetTick());
    EXPECT_EQ(tempi, (std::vector<std::int32_t>{0, 3840, 7680})) << "a tempo at each segment's start";
    POSITION pos = nullptr;
    // With 0 as second argument the walk begins at the tempo track; other tests here pass 1 and
    // get the first track of music.
    EXPECT_EQ(written.GetFirstTrack(pos, 0)->GetName(), "Tempo Track");
    EXPECT_EQ(written.GetNextTrack(pos)->GetName(), "Piano");
    EXPECT_EQ(Undo()->GetCount(), steps);
    EXPECT_EQ(FileBytes(), bytes);
}

// The argument is a number of measures that count in any case, and the result is an index. It is
// the later of the last measure with notes and that number less one, capped at the song's last
// measure. With a note in measure 3, asking with 2 gives 3 and asking with 5 gives 4; in the empty
// song of eight measures, 9 gives 7.
TEST_F(SongWideTest, TheLastMeasureWithNotes) {
    AddMeasures(8, kFour);
    CTrack* piano = AddTrack("Piano");
    for (int k : {1, 5, 8}) EXPECT_EQ(song.GetLastMeasureWithNotes(k), k - 1);
    EXPECT_EQ(song.GetLastMeasureWithNotes(9), 7);
    AddNote(piano, 3 * 1920, 3 * 1920 + 480, 60);
    EXPECT_EQ(song.GetLastMeasureWithNotes(2), 3);
    EXPECT_EQ(song.GetLastMeasureWithNotes(5), 4);
    // The note starts in measure 3, so 0..2 finds nothing and 2..3 finds it: the second number is
    // part of the range.
    EXPECT_EQ(song.HasNotesInMeasures(0, 2), 0);
    EXPECT_EQ(song.HasNotesInMeasures(2, 3), 1);
}

// The measures left are the larger of the count kept and the index of the last measure with
// content plus one. A controller at tick 10 of measure 5 leaves six. A rest is no content, so the
// song may shrink to no measures at all.
TEST_F(SongWideTest, TrailingMeasuresWithoutNotesOrEventsAreRemovedDownToTheCountKept) {
    AddMeasures(8, kFour);
    CTrack* piano = AddTrack("Piano");
    const std::int32_t bar = 1920;
    struct {
        const char* what;
        // Stored as a function because the content has to be added inside the row's own Begin and
        // End. It is recorded with the same undo, so UndoAll removes it too and the next row
        // starts from eight empty measures.
        std::function<void()> add;
        int keep;
        int left;
    } const rows[] = {
        {"nothing", [] {}, 0, 0},
        {"nothing, some kept", [] {}, 3, 3},
        {"a note", [&] { AddNote(piano, 2 * bar, 2 * bar + 480, 60, 0, Undo()); }, 0, 3},
        {"a note, more kept", [&] { AddNote(piano, 2 * bar, 2 * bar + 480, 60, 0, Undo()); }, 6, 6},
        // Its note-off at the next barline belongs to the measure before.
        {"a note up to the barline", [&] { AddNote(piano, 3 * bar + 960, 4 * bar, 60, 0, Undo()); }, 0, 4},
        {"a controller", [&] { new CEventControlChange(Undo(), piano->GetEventStream(), 5 * bar + 10, 7, 90, true); },
         0, 6},
        {"a rest",
         [&] {
             // The measure is asked for with CreateMissing::Yes because nothing has been written
             // there yet.
             piano->GetMeasure(6, Undo(), CreateMissing::Yes)->SetRestMarksForRest(Undo(), T(0), T(480), kVoiceSingle);
         },
         0, 0},
    };
    for (const auto& row : rows) {
        Begin("Remove");
        row.add();
        song.RemoveTrailingEmptyMeasures(Undo(), row.keep);
        ASSERT_EQ(End(), 1) << row.what;
        EXPECT_EQ(Conductor()->GetMeasureCount(), row.left) << row.what;
        EXPECT_EQ(piano->GetMeasureCount(), row.left) << row.what;
        UndoAll();
        EXPECT_EQ(Conductor()->GetMeasureCount(), 8) << row.what;
    }
}

// An empty song matches nothing. A song of a single measure is compared with each measure of the
// range, so 3/4 matches measures 0 and 1 but fails once the 4/4 of measure 2 is included.
TEST_F(SongWideTest, MetersMatchAnotherSongsMeters) {
    AddMeasures({kThree, kThree, kFour});
    CSong empty(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(song.MetersMatch(0, 1, empty), 0);
    CSong one(nullptr, nullptr, nullptr, 0);
    one.GetConductor()->AddMeasures(nullptr, kThree, kThree.GetDefaultBeatGrouping(), 1, FinalBarline::Stays);
    EXPECT_EQ(song.MetersMatch(0, 1, one), 1) << "the one measure stands for all";
    EXPECT_EQ(song.MetersMatch(0, 2, one), 0);
}

// Measures 1 and 2 give way to all the measures of the other song: 4 - 2 + 4 = 6. The other song's
// meters form three runs, 4/4 twice, 3/4 once and 4/4 once.
TEST_F(SongWideTest, CopyingMetersInsertsOneRunPerMeter) {
    AddMeasures(4, kThree);
    CTrack* piano = AddTrack("Piano");
    AddNote(piano, 3 * 1440, 3 * 1440 + 480, 60);
    CSong other(nullptr, nullptr, nullptr, 0);
    // The number passed to AddMeasures is the total the song should have, so the current count
    // plus one appends a single measure of each meter.
    for (const CMeterDef& m : {kFour, kFour, kThree, kFour})
        other.GetConductor()->AddMeasures(nullptr, m, m.GetDefaultBeatGrouping(),
                                          other.GetConductor()->GetMeasureCount() + 1, FinalBarline::Stays);
    Begin("Copy Meters");
    song.CopyMeasureMetersFrom(1, 2, other);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Meters(), (std::vector<std::string>{"3/4", "4/4", "4/4", "3/4", "4/4", "3/4"}));
    // The note began in measure 3, which is measure 5 after two measures became four.
    EXPECT_NE(NoteAt(piano, L(5, 0), 60), nullptr) << "the last measure's music follows its measure";
    ExpectSound("after copying meters");
}

// Two semitones up take the piano from 60 to 62 and the key from no accidentals to two sharps. The
// drum note stays at 38, since its pitch selects an instrument.
TEST_F(SongWideTest, TransposingLeavesDrumsAndMovesTheConductorsKey) {
    AddMeasures(2, kFour);
    CTrack* piano = AddTrack("Piano");
    CTrack* drums = AddTrack("Drums");
    drums->SetDrumSettings(nullptr, 1, 1, 1, 38);
    AddNote(piano, 0, 480, 60);
    AddNote(drums, 0, 480, 38);
    song.SetImportKey(0, kKeyNoAccidentals, 1);
    Begin("Transpose");
    song.TransposeMeasures(Undo(), 2, 0, 1);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{1, 0, 480, 62, 80}, {2, 0, 480, 38, 80}}));
    EXPECT_EQ(song.GetImportKey().count, 2);
    EXPECT_EQ(Conductor()->GetMeasure(0, nullptr, CreateMissing::No)->GetSoundingKey().m_count, 2);
}

// The key is set for measures 0 to 1 and read back in measure 1, which shows that the range
// includes its end and that the drum track is passed over.
TEST_F(SongWideTest, AOneLineDrumStaffKeepsNoKey) {
    AddMeasures(2, kFour);
    CTrack* piano = AddTrack("Piano");
    CTrack* drums = AddTrack("Drums");
    drums->SetDrumSettings(nullptr, 1, 1, 1, 38);
    CKeySigDef key;
    key.m_count = 3;
    key.m_kind = kKeySharps;
    song.SetKeySignatureForAllTracks(0, 1, key, true, true);
    EXPECT_EQ(piano->GetMeasure(1, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 3);
    EXPECT_EQ(drums->GetMeasure(1, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 0);
}

// The empty lyric is left out of the percentage. Of the other three, two begin with a backslash or
// a slash, which gives 200 / 3.
TEST_F(SongWideTest, KaraokeMarks) {
    AddMeasures(1, kFour);
    CTrack* voice = AddTrack("Voice");
    for (LONG at : {0, 480, 960, 1440}) AddNote(voice, at, at + 480, 60);
    AddLyric(voice, L(0, 0), "Hello,\r\n\r\nworld");
    AddLyric(voice, L(0, 480), "\\there");
    AddLyric(voice, L(0, 960), "/you");
    AddLyric(voice, L(0, 1440), "");
    EXPECT_DOUBLE_EQ(song.GetKaraokeMarkPercentage(), 200.0 / 3);
    // A slash goes in front of a line break inside a lyric, one for the two breaks in a row, and a
    // lyric that already starts with a slash gets no second one.
    song.AddKaraokeLineBreaks();
    EXPECT_EQ(voice->FindOrCreateSliceAt(0, T(0), nullptr, SliceCreation::None)
                  ->FindOrAddEngraveLyric(nullptr, CreateMissing::No)
                  ->GetText(),
              "Hello,/\r\n\r\nworld");
    EXPECT_EQ(voice->FindOrCreateSliceAt(0, T(960), nullptr, SliceCreation::None)
                  ->FindOrAddEngraveLyric(nullptr, CreateMissing::No)
                  ->GetText(),
              "/you");
}

// The first track goes behind the second, in the song's track list and in the current part alike,
// and one undo puts the track list back.
TEST_F(SongWideTest, MovingATrackMovesItsStaffWhereItFollowedTheOther) {
    AddMeasures(1, kFour);
    CTrack* rh = AddTrack("RH");
    CTrack* lh = AddTrack("LH");
    Begin("Reverse");
    song.MoveTrack(Undo(), rh, lh);
    ASSERT_EQ(End(), 1);
    POSITION pos = nullptr;
    EXPECT_EQ(song.GetFirstTrack(pos, 1), lh);
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    EXPECT_EQ(part->GetNextStaffDescriptionAfter(part->FindStaffDescriptionOfTrack(lh), 0)->GetTrack(), rh);
    UndoAll();
    pos = nullptr;
    EXPECT_EQ(song.GetFirstTrack(pos, 1), rh);
}

// The track with words has no notes and still stays visible; only the track with neither is
// hidden.
TEST_F(SongWideTest, OnlyStavesWithNeitherSoundNorLyricsAreHidden) {
    AddMeasures(2, kFour);
    CTrack* silent = AddTrack("Silent");
    CTrack* sung = AddTrack("Words");
    CTrack* played = AddTrack("Piano");
    AddLyric(sung, L(0, 0), "la");
    AddNote(played, 0, 480, 60);
    Begin("Hide");
    song.HideSilentStaves(Undo());
    ASSERT_EQ(End(), 1);
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(silent)->GetHiddenState(), 1);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(sung)->GetHiddenState(), 0);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(played)->GetHiddenState(), 0);
}

// The range is measure 1 alone, but a tied note changes pitch as a whole. Two semitones down turn
// 62 into 60 for 1920..6720, which overlaps the 60 at 5760..6240, so the edit is refused. Two
// semitones up give 64, which meets nothing.
TEST_F(SongWideTest, ANoteTransposedOntoOneItIsHeldIntoIsRefused) {
    AddMeasures(4, kFour);
    CTrack* flute = AddTrack("Flute");
    AddNote(flute, 1920, 3 * 1920 + 960, 62);  // held into measure 3
    AddNote(flute, 3 * 1920, 3 * 1920 + 480, 60);
    const auto bytes = FileBytes();
    Begin("Transpose");
    song.TransposeMeasures(Undo(), -2, 1, 1);
    EXPECT_EQ(End(), 0) << "the held note would sound twice with the one in measure 3";
    EXPECT_EQ(FileBytes(), bytes);
    ExpectSound("after the refused transposition");

    // Clears the marks left by earlier work, so a dirty measure 3 below can only come from the
    // transposition that follows, although that measure is outside its range.
    song.MarkAllMeasuresDirty(false);
    Begin("Transpose");
    song.TransposeMeasures(Undo(), 2, 1, 1);
    ASSERT_EQ(End(), 1);
    EXPECT_TRUE(flute->GetMeasure(3, nullptr, CreateMissing::No)->IsDirty()) << "it shows the held note's new pitch";
    ExpectSound("after transposing");
}

}  // namespace
}  // namespace KE::test
