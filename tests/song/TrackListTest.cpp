// The track list: adding, copying and deleting tracks with undo and redo,
// look-ups, and the MIDI channels it gives tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

using namespace KE;

namespace track_list_test {

// Each test gets its own song, whose track list starts with only the conductor. The conductor's
// name is a single blank, so the name lists expected below begin with " ".
class TrackListEdit : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    // Members are built in declaration order, so this must stay below song, which it is read from.
    CTrackList* tracks = song.GetTrackList();
    CUndoManager* undo() { return song.GetUndoManager(); }

    // One edit as the application makes it.
    template <class F>
    void edit(const char* name, F&& change) {
        // The change runs between the two transaction calls, so everything it records with undo()
        // is taken back by one Undo().
        song.BeginTransaction(name, 0);
        change();
        // ASSERT_EQ returns from edit only, so after a failure the calling test still runs on.
        ASSERT_EQ(song.EndTransaction(0, true), 1);
    }
    // Lists the names in track order, conductor included. GetFirstTrack sets pos and each
    // GetNextTrack moves it on, until null ends the walk.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        POSITION pos = nullptr;
        for (CTrack* t = tracks->GetFirstTrack(pos); t; t = tracks->GetNextTrack(pos)) out.push_back(t->GetName());
        return out;
    }
    // Sets up a track without an undo manager, so it leaves nothing to undo, and a later Undo()
    // reaches the edit under test instead. With After and no reference the track goes to the end,
    // so adding A, B and C keeps that order.
    CTrack* add(const char* name) {
        CTrack* track = tracks->AddTrack(nullptr, Placement::After, nullptr);
        track->SetName(nullptr, name);
        return track;
    }
};

TEST_F(TrackListEdit, AddedTrackIsNamedUnnamedAndPlacedByTheReference) {
    CTrack* a = nullptr;
    // The lambda hands the new track out through a, because edit itself returns nothing.
    edit("Add Staff", [&] { a = tracks->AddTrack(undo(), Placement::After, nullptr); });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "Unnamed"}));
    EXPECT_EQ(a->GetTrackList(), tracks);
    EXPECT_EQ(a->GetSong(), &song);
    EXPECT_EQ(a->GetConductor(), song.GetConductor());
    // A new track holds the automatic marker rather than a real channel until AssignAutoChannels
    // gives it one.
    EXPECT_EQ(a->GetMidiChannel(), kAutoMidiChannel);

    CTrack* b = nullptr;
    edit("Add Staff", [&] { b = tracks->AddTrack(undo(), Placement::Before, a); });
    // Before a puts b between the conductor and a, so the order is now conductor, b, a, and
    // nothing follows a.
    EXPECT_EQ(tracks->GetTrackAfter(song.GetConductor()), b);
    EXPECT_EQ(tracks->GetTrackAfter(b), a);
    EXPECT_EQ(tracks->GetTrackAfter(a), nullptr);

    // Without the after flag and without a reference the track goes to the
    // head, before the conductor; callers always name a reference then.
    CTrack* c = tracks->AddTrack(nullptr, Placement::Before, nullptr);
    EXPECT_EQ(tracks->GetHead(), c);
    // With c at the head the list reports no conductor, so an insertion must keep the conductor
    // first for GetConductor() to work.
    EXPECT_EQ(tracks->GetConductor(), nullptr);
}

TEST_F(TrackListEdit, AddingIsUndoneAndRedone) {
    edit("Add Staff", [&] { tracks->AddTrack(undo(), Placement::After, nullptr); });
    EXPECT_EQ(song.GetTracksChanged(), 1);  // for the host's update after the edit
    ASSERT_TRUE(undo()->Undo());
    // The one track left is the conductor.
    EXPECT_EQ(tracks->GetCount(), 1);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "Unnamed"}));
}

// Tracks made with initial controllers have pan and volume marked as set. Without them a getter
// still returns a number, so only the set output tells a stored value from a default.
TEST_F(TrackListEdit, NewTrackWithInitialControllers) {
    CTrack* track = tracks->AddTrack(nullptr, Placement::After, nullptr, /*initialControllers=*/true);
    int set = 0, constant = 0;
    EXPECT_EQ(track->GetPan(&set, &constant), 63);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(track->GetVolume(&set, &constant), 96);
    EXPECT_EQ(set, 1);
    CTrack* bare = tracks->AddTrack(nullptr, Placement::After, nullptr);
    // Here 64 comes with set at 0: the track holds no pan of its own.
    EXPECT_EQ(bare->GetPan(&set, &constant), 64);
    EXPECT_EQ(set, 0);
}

TEST_F(TrackListEdit, AReferenceOutsideTheListRollsTheAdditionBack) {
    CSong other(nullptr, nullptr, nullptr, 0);
    // The stranger is a valid track, but it belongs to the other song's list, so it gives no place
    // in this one.
    CTrack* stranger = other.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    song.BeginTransaction("Add Staff", 0);
    EXPECT_EQ(tracks->AddTrack(undo(), Placement::After, stranger), nullptr);
    EXPECT_EQ(tracks->AddTrack(undo(), Placement::Before, stranger), nullptr);
    // A refused addition shows in AddTrack's null result, not here: the transaction still ends
    // with 1, and the count proves that no half-added track stayed behind.
    EXPECT_EQ(song.EndTransaction(0, false), 1);
    EXPECT_EQ(tracks->GetCount(), 1);
}

// The name is built by cutting a trailing "Copy" or "Copy N", with the blanks before it, and
// adding " Copy " and a number from 2 up that is not in use. The source's own number does not
// count: "Strings Copy 10" with only "Strings Copy 2" in use gives 3, not 11. "Copy two" is no
// such ending, so it stays part of the base.
TEST(TrackListCopyName, BaseNameAndFirstFreeNumber) {
    struct Case {
        const char* source;
        std::vector<std::string> used;
        const char* copy;
    } cases[] = {
        {"Piano", {"Piano"}, "Piano Copy 2"},
        {"Piano", {"Piano", "Piano Copy 2"}, "Piano Copy 3"},
        {"Piano Copy 2", {"Piano", "Piano Copy 2"}, "Piano Copy 3"},
        {"Piano Copy", {"Piano Copy"}, "Piano Copy 2"},
        {"Piano  Copy", {}, "Piano Copy 2"},
        {"Piano Copy two", {}, "Piano Copy two Copy 2"},
        {"Copy 3", {}, "Copy 3 Copy 2"},
        {"Copy", {}, " Copy 2"},
        {"", {}, " Copy 2"},
        {"Strings Copy 10", {"Strings Copy 2"}, "Strings Copy 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(CTrackList::MakeCopyName(c.source, c.used), c.copy) << c.source;
}

TEST_F(TrackListEdit, CopiesAreNamedAndShownBesideTheSourceAndUndoAsOneStep) {
    CTrack* piano = add("Piano");
    CTrack* flute = add("Flute");
    // The part needs a staff for piano before the copy is made, since the copy's staff is expected
    // right behind that one.
    song.EnsurePartsShowAllTracks(nullptr);
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    CStaffDescription* pianoStaff = part->FindStaffDescriptionOfTrack(piano);
    ASSERT_NE(pianoStaff, nullptr);

    CTrack* copy = nullptr;
    edit("Copy Staff", [&] { copy = tracks->CopyTrack(undo(), piano); });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "Piano", "Piano Copy 2", "Flute"}));
    CStaffDescription* copyStaff = part->FindStaffDescriptionOfTrack(copy);
    ASSERT_NE(copyStaff, nullptr);
    // Hidden staves are not skipped, so even a hidden one between the two would make this fail.
    EXPECT_EQ(part->GetNextStaffDescriptionAfter(pianoStaff, /*skipHidden=*/false), copyStaff);
    EXPECT_TRUE(copyStaff->IsShown());
    EXPECT_EQ(copy->GetHideWhenEmpty(), 0);

    CTrack* second = nullptr;
    edit("Copy Staff", [&] { second = tracks->CopyTrack(undo(), piano); });
    // "Piano" and "Piano Copy 2" are taken, so the number moves on to 3.
    EXPECT_EQ(second->GetName(), "Piano Copy 3");
    CTrack* third = nullptr;
    edit("Copy Staff", [&] { third = tracks->CopyTrack(undo(), copy); });
    // Copying a copy goes back to the base "Piano", where 2 and 3 are taken, and so gives 4 rather
    // than "Piano Copy 2 Copy 2".
    EXPECT_EQ(third->GetName(), "Piano Copy 4");

    // Three edits need exactly three undos, so each copy and its staff must share one step.
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "Piano", "Flute"}));
    // The three are the staves of the conductor, Piano and Flute.
    EXPECT_EQ(part->CountStaffDescriptions(/*skipHidden=*/false, /*skipConductor=*/false), 3);
    EXPECT_EQ(part->GetNextStaffDescriptionAfter(pianoStaff, /*skipHidden=*/false)->GetTrack(), flute);

    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "Piano", "Piano Copy 2", "Flute"}));
    // Both pointers date from before the undo, so undo has to keep the removed track and staff
    // alive and redo has to put back the same objects.
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(copy), copyStaff);
}

TEST_F(TrackListEdit, CopyOfAMelodicTrackNeverTakesTheDrumChannel) {
    // Channels count from 0 and 9 is the drum channel. Taking 0 to 8 makes 9 the first free one,
    // which the copy of a melodic track has to pass over for 10.
    for (int c = 0; c < 9; ++c) add("Strings")->SetMidiChannel(nullptr, c);
    CTrack* source = add("Oboe");
    source->SetMidiChannel(nullptr, 3);
    CTrack* copy = tracks->CopyTrack(nullptr, source);
    EXPECT_EQ(copy->GetMidiChannel(), 10);

    CTrack* drums = add("Drums");
    drums->SetMidiChannel(nullptr, 10);
    drums->InitDrumFlag(nullptr);
    // Being on channel 10 does not make this a drum track, so the flag is turned on explicitly
    // below.
    ASSERT_EQ(drums->IsDrumTrack(), 0);
    drums->SetDrumSettings(nullptr, /*drumFlag=*/true, 5, /*keepPitches=*/false, 36);
    CTrack* drumCopy = tracks->CopyTrack(nullptr, drums);
    // Channels 0 to 8 and 10 are in use. The copied track is a drum track, so 9 is allowed and is
    // the first free one.
    EXPECT_EQ(drumCopy->GetMidiChannel(), 9);
}

// Runs delete, undo, redo and undo again, since a track that comes back once must also survive a
// second round.
TEST_F(TrackListEdit, DeletionIsUndoneAndRedone) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    add("C");
    int result = 0;
    edit("Delete Staff", [&] { result = tracks->DeleteTrack(undo(), b); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "A", "C"}));

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "A", "B", "C"}));
    // The old pointer is compared, so undo must return the same track to its old place, with its
    // link to the list restored.
    EXPECT_EQ(tracks->GetTrackAfter(a), b);
    EXPECT_EQ(b->GetTrackList(), tracks);

    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "A", "C"}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "A", "B", "C"}));
}

TEST_F(TrackListEdit, DeletingATrackOutsideTheListChangesNothing) {
    add("A");
    CSong other(nullptr, nullptr, nullptr, 0);
    CTrack* stranger = other.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    song.BeginTransaction("Delete Staff", 0);
    EXPECT_EQ(tracks->DeleteTrack(undo(), stranger), 0);
    song.EndTransaction(0, false);
    // The same refusal has to hold when no undo manager is passed.
    EXPECT_EQ(tracks->DeleteTrack(nullptr, stranger), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "A"}));
    // The other list still has its conductor and the stranger.
    EXPECT_EQ(other.GetTrackList()->GetCount(), 2);
}

TEST_F(TrackListEdit, RemovingTheTracksKeepsTheConductorWhenAsked) {
    add("A");
    add("B");
    CConductor* conductor = song.GetConductor();
    // The kept conductor is also the return value, and a single undo brings back both tracks in
    // their old order.
    edit("Clear", [&] { EXPECT_EQ(tracks->RemoveNonConductorTracks(undo(), /*keepConductor=*/true), conductor); });
    EXPECT_EQ(names(), (std::vector<std::string>{" "}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(names(), (std::vector<std::string>{" ", "A", "B"}));
}

TEST_F(TrackListEdit, LookUpsAndMoves) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    // The second "B" is deliberate: the search returns the first match in list order and sets pos
    // to it. Case counts, so "b" finds nothing.
    CTrack* c = add("B");
    POSITION pos = nullptr;
    EXPECT_EQ(tracks->FindTrackByName("B", &pos), b);
    EXPECT_EQ(tracks->GetAt(pos), b);
    EXPECT_EQ(tracks->FindTrackByName(" ", nullptr), song.GetConductor());
    EXPECT_EQ(tracks->FindTrackByName("b", nullptr), nullptr);

    std::vector<CTrack*> all;
    EXPECT_EQ(tracks->CollectTracks(all, /*includeConductor=*/false), 3);
    EXPECT_EQ(all, (std::vector<CTrack*>{a, b, c}));

    CTrack* t = tracks->GetLastTrack(pos);
    EXPECT_EQ(t, c);
    EXPECT_EQ(tracks->GetPreviousTrack(pos), b);

    // A null reference means the end of the list, so c goes from last to first and then to last
    // again. Two undos step back through both moves.
    edit("Move Staff", [&] { tracks->MoveTrackBefore(undo(), c, a); });
    EXPECT_EQ(tracks->GetTrackAfter(song.GetConductor()), c);
    edit("Move Staff", [&] { tracks->MoveTrackBefore(undo(), c, nullptr); });
    EXPECT_EQ(tracks->GetTail(), c);
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(tracks->GetTrackAfter(b), c);
}

TEST_F(TrackListEdit, FirstFreeChannelSkipsTheDrumChannelUnlessAllowed) {
    int found = -1;
    EXPECT_EQ(tracks->GetFirstFreeChannel(/*drumsAllowed=*/false, &found), 0);
    EXPECT_EQ(found, 1);
    song.GetConductor()->SetMidiChannel(nullptr, 0);  // the conductor's channel does not count
    EXPECT_EQ(tracks->GetFirstFreeChannel(/*drumsAllowed=*/false, &found), 0);
    for (int c = 0; c < 9; ++c) add("T")->SetMidiChannel(nullptr, c);
    // Channels 0 to 8 are taken; 9 is skipped unless drums are allowed.
    EXPECT_EQ(tracks->GetFirstFreeChannel(/*drumsAllowed=*/false, &found), 10);
    EXPECT_EQ(tracks->GetFirstFreeChannel(/*drumsAllowed=*/true, &found), 9);
    for (int c = 10; c < 16; ++c) add("T")->SetMidiChannel(nullptr, c);
    EXPECT_EQ(tracks->GetFirstFreeChannel(/*drumsAllowed=*/false, &found), 0);
    // When no channel is left the result is 0, which is also a valid channel, so callers must read
    // found to tell the two apart.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(tracks->GetFirstFreeChannel(/*drumsAllowed=*/true, &found), 9);
    EXPECT_EQ(found, 1);
}

TEST_F(TrackListEdit, AutomaticChannelsNeverPutAMelodicTrackOnTheDrumChannel) {
    std::vector<CTrack*> all;
    // Without the drum channel there are 15 channels for 18 tracks, so the last three start over
    // at 0, 1 and 2. Overflow is 1 for those three, so it is a flag and not a count.
    for (int i = 0; i < 18; ++i) all.push_back(add("T"));
    int overflow = -1;
    tracks->AssignAutoChannels(nullptr, &overflow);
    EXPECT_EQ(overflow, 1);
    std::vector<int> channels;
    for (CTrack* t : all) channels.push_back(t->GetMidiChannel());
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0, 1, 2}));
    EXPECT_EQ(song.GetConductor()->GetMidiChannel(), kAutoMidiChannel);
}

TEST_F(TrackListEdit, AutomaticChannelsLetADrumTrackHaveTheDrumChannel) {
    CTrack* fixed = add("Bass");
    fixed->SetMidiChannel(nullptr, 0);
    std::vector<CTrack*> melodic;
    // Channel 0 is already set by hand and must stay. The nine melodic tracks then take 1 to 8 and
    // 10, leaving 9 for the drum track, so nothing overflows.
    for (int i = 0; i < 9; ++i) melodic.push_back(add("T"));
    CTrack* drums = add("Drums");
    drums->SetDrumSettings(nullptr, /*drumFlag=*/true, 1, /*keepPitches=*/false, 38);
    int overflow = -1;
    tracks->AssignAutoChannels(nullptr, &overflow);
    EXPECT_EQ(overflow, 0);
    EXPECT_EQ(fixed->GetMidiChannel(), 0);
    EXPECT_EQ(melodic.front()->GetMidiChannel(), 1);
    EXPECT_EQ(melodic.back()->GetMidiChannel(), 10);
    EXPECT_EQ(drums->GetMidiChannel(), 9);
}

TEST_F(TrackListEdit, AutomaticChannelsAreUndoable) {
    CTrack* t = add("T");
    edit("Channels", [&] {
        int overflow = 0;
        tracks->AssignAutoChannels(undo(), &overflow);
    });
    EXPECT_EQ(t->GetMidiChannel(), 0);
    ASSERT_TRUE(undo()->Undo());
    // Undo brings back the automatic marker, so the track can be given a channel afresh later.
    EXPECT_EQ(t->GetMidiChannel(), kAutoMidiChannel);
}

TEST_F(TrackListEdit, LyricTrackPrefersAKeywordInTheName) {
    EXPECT_EQ(tracks->FindLyricTrack(), nullptr);
    add("Piano");
    CTrack* words = add("Words");
    add("Lyrics");
    // Both later names hold a keyword. The track nearer the head wins over "Lyrics", while
    // "Piano", nearer still, is passed over.
    EXPECT_EQ(tracks->FindLyricTrack(), words);
}

}  // namespace track_list_test
