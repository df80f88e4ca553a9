// Splitting a track into several and merging several into one.
#include "EditFixture.h"

#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE::test {
namespace {

// Checks splitting and merging on a song of two 4/4 measures. A test adds notes, opens a step with
// Begin, hands Undo() to the split or merge and closes the step with End, which must return 1.
// Only then does it read the song back through the helpers, which walk the tracks, staves or
// sounding notes afresh on every call, so they show the state at that moment.
class TrackSplittingTest : public EditFixture {
protected:
    EditTranscriber transcriber;
    EditDrumKits kits;

    void SetUp() override { AddMeasures(2, CMeterDef(4, 4)); }

    // Starts the walk with 1 where TrackIndex starts with 0, so the track that TrackIndex counts
    // as 0 is left out of the names.
    std::vector<std::string> TrackNames() {
        std::vector<std::string> out;
        POSITION pos = nullptr;
        for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) out.push_back(t->GetName());
        return out;
    }
    // The staves a part shows (it holds a hidden staff for every other track).
    std::vector<std::string> StaffNames(const CStaffArrangement* part) {
        std::vector<std::string> out;
        POSITION pos = nullptr;
        for (CStaffDescription* s = part->GetFirstStaffDescription(pos, 0); s;
             s = part->GetNextStaffDescription(pos, 0))
            if (s->GetHiddenState() != kStaffHidden) out.push_back(s->GetTrack()->GetName());
        return out;
    }
    // Keeps the order in which Played lists the notes, so the expected lists depend on that order
    // as well as on the pitches.
    std::vector<int> Pitches(CTrack* track) {
        std::vector<int> out;
        for (const PlayedNote& n : Played())
            if (n.track == TrackIndex(track)) out.push_back(n.pitch);
        return out;
    }
    // The index must count the way PlayedNote numbers its tracks, hence the walk from 0. In the
    // merge test the only named track is therefore number 1. A track not in the song gives -1.
    int TrackIndex(CTrack* track) {
        int i = 0;
        POSITION pos = nullptr;
        for (CTrack* t = song.GetFirstTrack(pos, 0); t; t = song.GetNextTrack(pos), ++i)
            if (t == track) return i;
        return -1;
    }
};

TEST_F(TrackSplittingTest, DrumKeysBecomeOneLineStavesInTheOrderTheyFirstSound) {
    CTrack* drums = AddTrack("Drums");
    // Keys 99 and 97 have no name here on purpose. They become "Drum #1" and "Drum #2" in the
    // order they sound, 99 first, not in the order of their numbers.
    kits.names = {{36, "Bass Drum 1"}, {38, "Acoustic Snare"}, {42, "Closed Hi-Hat"}};
    AddNote(drums, 0, 240, 36);
    AddNote(drums, 240, 480, 38);
    AddNote(drums, 480, 720, 42);
    // The second stroke on key 36 must join the first one's track instead of opening another,
    // which is why that track later holds {36, 36}.
    AddNote(drums, 720, 960, 36);
    AddNote(drums, 960, 1200, 99);
    AddNote(drums, 1200, 1440, 97);
    Begin("Split Drums");
    CTrack* first = nullptr;
    CTrack* last = nullptr;
    ASSERT_EQ(drums->SplitDrums(Undo(), kits, transcriber, first, last, nullptr, nullptr, false), 1);
    ASSERT_EQ(End(), 1);
    // The five new tracks stand before the drum track they came from.
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Bass Drum 1", "Acoustic Snare", "Closed Hi-Hat", "Drum #1",
                                                      "Drum #2", "Drums"}));
    EXPECT_EQ(first->GetName(), "Bass Drum 1");
    EXPECT_EQ(last->GetName(), "Drum #2");
    EXPECT_EQ(first->GetStaffLineCount(), 1);
    EXPECT_EQ(first->GetDrumKey(), 36);
    EXPECT_EQ(Pitches(first), (std::vector<int>{36, 36}));
    CStaffArrangement* part = song.GetPartList()->FindPartByName("Split Drums");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(StaffNames(part),
              (std::vector<std::string>{"Bass Drum 1", "Acoustic Snare", "Closed Hi-Hat", "Drum #1", "Drum #2"}));
    EXPECT_EQ(Pitches(drums).size(), 6u) << "the drum track keeps its notes";
    ExpectSound("after splitting the drums");
}

TEST_F(TrackSplittingTest, NoOutputDeviceNoSplit) {
    CTrack* drums = AddTrack("Drums");
    AddNote(drums, 0, 240, 36);
    kits.hasDevice = false;
    const auto bytes = FileBytes();
    // Both start out non-null, so the null found in first afterwards must have been written by the
    // refused call.
    CTrack* first = drums;
    CTrack* last = drums;
    EXPECT_EQ(drums->SplitDrums(nullptr, kits, transcriber, first, last, nullptr, nullptr, false), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(TrackSplittingTest, TheMelodyKeepsTheTopNoteAndTheAccompanimentTheRest) {
    CTrack* piano = AddTrack("Piano");
    for (int pitch : {60, 64, 67}) AddNote(piano, 0, 960, pitch);
    // This note sounds alone at 960 but is in the lower voice, so it is expected in the
    // accompaniment. Of the three notes at 0, only 67, the highest, goes to the melody.
    AddNote(piano, 960, 1920, 62, kVoiceLower);
    Begin("Split Melody");
    CTrack* melody = nullptr;
    CTrack* rest = nullptr;
    ASSERT_EQ(piano->SplitMelodyAndNonMelody(Undo(), melody, rest, true), 1);
    ASSERT_EQ(End(), 1);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Piano", "Melody", "Accompaniment"}));
    EXPECT_EQ(melody->GetShortName(), "Melody");
    EXPECT_EQ(rest->GetShortName(), "Accomp.");
    EXPECT_EQ(Pitches(melody), (std::vector<int>{67}));
    EXPECT_EQ(Pitches(rest), (std::vector<int>{60, 64, 62}));
    EXPECT_NE(song.GetPartList()->FindPartByName("Melody"), nullptr);
    ExpectSound("after splitting the melody");
}

TEST_F(TrackSplittingTest, AnEmptyAccompanimentIsDroppedWhenAsked) {
    CTrack* flute = AddTrack("Flute");
    AddNote(flute, 0, 960, 72);
    // One note at a time leaves nothing for the accompaniment, so the same final argument, true,
    // that kept a filled track in the test before gives a null rest here and no third track.
    AddNote(flute, 960, 1920, 74);
    CTrack* melody = nullptr;
    CTrack* rest = nullptr;
    Begin("Split Melody");
    ASSERT_EQ(flute->SplitMelodyAndNonMelody(Undo(), melody, rest, true), 1);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(rest, nullptr);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Flute", "Melody"}));
}

TEST_F(TrackSplittingTest, VoicesGoToTracksNamedAfterThem) {
    CTrack* piano = AddTrack("Piano");
    // Set without an undo list and before Begin, so it is no part of the step. The short name
    // differs from the name, which shows that each gets its own suffix.
    piano->SetShortName(nullptr, "Pno.");
    AddNote(piano, 0, 960, 72, kVoiceUpper);
    AddNote(piano, 0, 960, 48, kVoiceLower);
    CTrack* upper = nullptr;
    CTrack* lower = nullptr;
    Begin("Split Voices");
    ASSERT_EQ(piano->SplitUpperAndLowerVoiceIntoTwoTracks(Undo(), upper, lower), 1);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(upper->GetName(), "Piano Upper");
    EXPECT_EQ(upper->GetShortName(), "Pno. Upper");
    EXPECT_EQ(lower->GetName(), "Piano Lower");
    EXPECT_EQ(lower->GetShortName(), "Pno. Lower");
    EXPECT_EQ(Pitches(upper), (std::vector<int>{72}));
    EXPECT_EQ(Pitches(lower), (std::vector<int>{48}));
}

TEST_F(TrackSplittingTest, MergedTracksSoundTogetherInOneTrack) {
    CTrack* a = AddTrack("A");
    CTrack* b = AddTrack("B");
    AddNote(a, 0, 960, 60);
    AddNote(b, 480, 1440, 64);
    AddLyric(a, L(0, 0), "la");
    Begin("Merge Staves");
    // Creating the target and merging into it share one step, so End still returns 1.
    CTrack* merged = Conductor()->CreateTrack(Undo(), 1, Placement::After, nullptr, 0);
    merged->MergeTracks(Undo(), transcriber, {a, b}, true);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(TrackNames().size(), 1u);
    // The notes overlap from 480 to 960, and each must keep its own start and end in the shared
    // track.
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{1, 0, 960, 60, 80}, {1, 480, 1440, 64, 80}}));
    // Both lookups are told not to create anything. Otherwise the test could make the very slice
    // or lyric it is checking for.
    CTrackMeasureSlice* slice = merged->FindOrCreateSliceAt(0, T(0), nullptr, SliceCreation::None);
    ASSERT_NE(slice, nullptr);
    ASSERT_NE(slice->FindOrAddEngraveLyric(nullptr, CreateMissing::No), nullptr);
    EXPECT_EQ(slice->FindOrAddEngraveLyric(nullptr, CreateMissing::No)->GetText(), "la");
    ExpectSound("after merging");
}

}  // namespace
}  // namespace KE::test
