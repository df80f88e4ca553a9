// The song: a new song, edit transactions with the after-edit callback, and
// the song's small accessors.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/OndrelPtrList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

using namespace KE;

namespace song_test {

// What the application's document does with the song's callbacks.
struct HostRecorder {
    // Counts the Before calls, so a test can tell whether opening a transaction asked the host.
    int beforeCalls = 0;
    // Holds the measure passed to each After call, in call order, so both the number of calls and
    // their arguments can be compared at once.
    std::vector<int> afterMeasures;
    // What After returns: with 1 the song keeps the edit, with 0 it refuses it. Tests set it to 0
    // before EndTransaction to force a rollback.
    int answer = 1;

    // The callbacks are static because the song takes plain function pointers; the data pointer
    // handed to its constructor comes back here and leads to the recorder.
    static void Before(CSong*, void* data) { ++static_cast<HostRecorder*>(data)->beforeCalls; }
    static int After(CSong*, void* data, int measure) {
        auto* self = static_cast<HostRecorder*>(data);
        self->afterMeasures.push_back(measure);
        return self->answer;
    }
};

// Gives a test a new song wired to a recorder. The host is declared before the song because the
// song's constructor receives its address; members are destroyed in reverse order, so the recorder
// also outlives the song.
class SongEdit : public ::testing::Test {
protected:
    HostRecorder host;
    CSong song{&HostRecorder::Before, &HostRecorder::After, &host, 0};
    CUndoManager* undo() { return song.GetUndoManager(); }
};

}  // namespace song_test

using namespace song_test;

// With null callbacks the four-argument constructor still builds a usable song: the conductor is
// the single track and one empty part is current. The remaining checks pin the starting values
// that other tests build on, such as first measure number 1.
TEST(Song, NewSongHoldsTheConductorAndOnePart) {
    CSong song(nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(song.IsUndoEnabled());
    CTrackList* tracks = song.GetTrackList();
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(tracks->GetCount(), 1);
    CConductor* conductor = song.GetConductor();
    ASSERT_NE(conductor, nullptr);
    EXPECT_EQ(tracks->GetHead(), conductor);
    EXPECT_EQ(conductor->GetName(), " ");
    EXPECT_EQ(conductor->GetStaffLineCount(), 0);
    EXPECT_EQ(conductor->GetSong(), &song);

    CListStaffArrangement* parts = song.GetPartList();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->GetCount(), 1);
    CStaffArrangement* part = parts->GetHead();
    EXPECT_EQ(part->GetName(), "<new part>");
    EXPECT_EQ(song.GetCurrentStaffArrangement(), part);
    // Neither hidden staves nor the conductor are skipped, so 0 means that the part describes no
    // staves whatsoever.
    EXPECT_EQ(part->CountStaffDescriptions(/*skipHidden=*/false, /*skipConductor=*/false), 0);

    ASSERT_NE(song.GetNamedSysExList(), nullptr);
    EXPECT_EQ(song.GetNamedSysExList()->GetCount(), 0);
    EXPECT_NE(song.GetNoteDurationTable(), nullptr);
    EXPECT_NE(song.GetPickupOptions(), nullptr);
    EXPECT_NE(song.GetFontManager(), nullptr);

    EXPECT_EQ(song.GetFirstMeasureNumber(), 1);
    EXPECT_EQ(song.GetHideRestingStaves(), 1);
    EXPECT_EQ(song.GetDefaultVelocity(), 96);
    EXPECT_EQ(song.GetViewRangeEnd(), INT_MAX);
    EXPECT_EQ(song.GetHighestLaidOutMeasure(), -1);
    // Both start at 0, which differs from the expected 20 and 240, so the checks pass only if the
    // call writes through both pointers.
    int low = 0, high = 0;
    song.GetTempoGraphRange(&low, &high);
    EXPECT_EQ(low, 20);
    EXPECT_EQ(high, 240);
}

// The default constructor leaves undo off and makes no track list, conductor or current part. The
// part list does exist but is empty, so code handling such a song must allow for null from the
// other getters.
TEST(Song, SongReadFromAFileStartsWithoutUndoOrTracks) {
    CSong song;
    EXPECT_FALSE(song.IsUndoEnabled());
    EXPECT_EQ(song.GetTrackList(), nullptr);
    EXPECT_EQ(song.GetConductor(), nullptr);
    EXPECT_EQ(song.GetCurrentStaffArrangement(), nullptr);
    ASSERT_NE(song.GetPartList(), nullptr);
    EXPECT_EQ(song.GetPartList()->GetCount(), 0);
}

// A host answer of 1 keeps the edit: EndTransaction returns 1, passes measure 3 on to the host,
// marks the song modified and leaves one step in the history. Undo then takes the title from
// "Minuet" back to "", and redo sets it again.
TEST_F(SongEdit, KeptEditEndsTheTransactionAndCanBeUndoneAndRedone) {
    song.BeginTransaction("Song Title", 1);
    EXPECT_EQ(host.beforeCalls, 1);
    song.SetTitle(nullptr, "Minuet");
    EXPECT_EQ(song.EndTransaction(3, true), 1);
    EXPECT_EQ(host.afterMeasures, std::vector<int>{3});
    EXPECT_EQ(song.GetModified(0), 1);
    EXPECT_EQ(song.GetModified(1), 1);
    EXPECT_FALSE(undo()->IsTransactionOpen());
    EXPECT_EQ(undo()->GetCount(), 1);

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(song.GetTitleText(), "");
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(song.GetTitleText(), "Minuet");
}

// With no After callback there is nobody to refuse, so the edit is kept and recorded as one step.
// Unlike the kept edit with a host and a true second argument, this one leaves the modified state
// at 0.
TEST(Song, EndWithoutCallbackOrChecksStillEndsTheTransaction) {
    CSong song(nullptr, nullptr, nullptr, 0);
    song.BeginTransaction("Song Title", 1);
    song.SetTitle(nullptr, "Gigue");
    EXPECT_EQ(song.EndTransaction(0, false), 1);
    EXPECT_EQ(song.GetModified(0), 0);
    EXPECT_EQ(song.GetUndoManager()->GetCount(), 1);
    EXPECT_FALSE(song.GetUndoManager()->IsTransactionOpen());
}

// Measure 5 arrives twice: first as the question that the host answers with 0, then as the notice
// that follows the rollback. The title returns to "Before", no step enters the history and the
// song stays unmodified.
TEST_F(SongEdit, RefusedEditIsRolledBackAndTheHostIsToldTwice) {
    song.SetTitle(nullptr, "Before");  // no transaction: not recorded
    host.answer = 0;
    song.BeginTransaction("Song Title", 1);
    song.SetTitle(nullptr, "After");
    EXPECT_EQ(song.EndTransaction(5, true), 0);
    EXPECT_EQ(song.GetTitleText(), "Before");
    EXPECT_EQ(host.afterMeasures, (std::vector<int>{5, 5}));
    EXPECT_EQ(song.GetModified(0), 0);
    EXPECT_FALSE(undo()->IsTransactionOpen());
    EXPECT_EQ(undo()->GetCount(), 0);
}

// Rollback covers structure as well as text. The undo manager is passed to AddTrack so that the
// insertion is recorded; the count goes from 1 (the conductor) to 2 and back to 1, after which the
// track pointer must not be used.
TEST_F(SongEdit, RefusedStructuralEditTakesTheNewTrackBackOut) {
    host.answer = 0;
    song.BeginTransaction("Add Staff", 1);
    CTrack* track = song.GetTrackList()->AddTrack(undo(), Placement::After, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(song.GetTrackList()->GetCount(), 2);
    EXPECT_EQ(song.EndTransaction(0, true), 0);
    EXPECT_EQ(song.GetTrackList()->GetCount(), 1);
}

// A refusal normally undoes the recorded changes, but with undo off there is no record to go back
// through. EndTransaction therefore throws instead of returning 0, and the caller is left with the
// edited title.
TEST(Song, RefusalWithUndoOffIsRaisedToTheCaller) {
    HostRecorder host;
    host.answer = 0;
    CSong song(&HostRecorder::Before, &HostRecorder::After, &host, 0);
    song.SetUndoEnabled(0);
    song.BeginTransaction("Song Title", 1);
    song.SetTitle(nullptr, "Kept");
    EXPECT_THROW(song.EndTransaction(0, true), COndrelException);
    // Nothing could be rolled back.
    EXPECT_EQ(song.GetTitleText(), "Kept");
}

// Transactions nest, and each End closes the innermost open one. The inner End returns 1 without
// calling the host, so its measure 1 is never reported; the outer End reports measure 2, and both
// levels form one undo step.
TEST_F(SongEdit, OnlyTheOutermostEndAsksTheHost) {
    song.BeginTransaction("Outer", 1);
    song.BeginTransaction("Inner", 2);
    song.SetTitle(nullptr, "Nested");
    EXPECT_EQ(song.EndTransaction(1, false), 1);
    EXPECT_TRUE(host.afterMeasures.empty());
    EXPECT_EQ(song.EndTransaction(2, false), 1);
    EXPECT_EQ(host.afterMeasures, std::vector<int>{2});
    EXPECT_EQ(undo()->GetCount(), 1);
}

// Continuing with the same name and command id reopens the last step rather than adding one, so
// "M", "Mi" and "Min" count as a single step. A single undo therefore goes from "Min" straight to
// "", without stopping at the shorter titles.
TEST_F(SongEdit, ContinuedTransactionsMergeIntoOneUndoStep) {
    song.BeginTransaction("Type Title", 42);
    song.SetTitle(nullptr, "M");
    ASSERT_EQ(song.EndTransaction(0, true), 1);
    int beforeCalls = host.beforeCalls;
    song.ContinueTransaction("Type Title", 42);
    EXPECT_EQ(host.beforeCalls, beforeCalls);  // reopening does not ask the host first
    song.SetTitle(nullptr, "Mi");
    ASSERT_EQ(song.EndTransaction(0, true), 1);
    song.ContinueTransaction("Type Title", 42);
    song.SetTitle(nullptr, "Min");
    ASSERT_EQ(song.EndTransaction(0, true), 1);
    EXPECT_EQ(undo()->GetCount(), 1);

    song.ContinueTransaction("Set Arranger", 43);  // another command: a step of its own
    song.SetArranger(nullptr, "B.");
    ASSERT_EQ(song.EndTransaction(0, true), 1);
    EXPECT_EQ(undo()->GetCount(), 2);

    // The newest step goes first: this undo clears the arranger and leaves the title alone, and
    // the next one removes the merged title step.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(song.GetArranger(), "");
    EXPECT_EQ(song.GetTitleText(), "Min");
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(song.GetTitleText(), "");
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(song.GetTitleText(), "Min");
}

// Reopening needs an earlier step to go back to. With an empty history it opens a new transaction
// with a fixed name and command id 0, which ends and is counted like any other.
TEST_F(SongEdit, ReopeningWithNoHistoryBeginsAnInternalTransaction) {
    song.ReopenTransaction(nullptr);
    ASSERT_TRUE(undo()->IsTransactionOpen());
    EXPECT_EQ(undo()->GetOpenTransaction()->GetNameText(), "Internal transaction");
    EXPECT_EQ(undo()->GetOpenTransaction()->GetCommandId(), 0);
    song.SetTitle(nullptr, "X");
    EXPECT_EQ(song.EndTransaction(0, false), 1);
    EXPECT_EQ(undo()->GetCount(), 1);
}

// Each rollback closes one level. The first undoes the inner title change at once but stays
// silent, since the depth drops from 2 to 1; the second reaches 0 and reports measure 9 to the
// host.
TEST_F(SongEdit, RollbackTellsTheHostOnceNoTransactionIsOpen) {
    song.BeginTransaction("Outer", 1);
    song.BeginTransaction("Inner", 1);
    song.SetTitle(nullptr, "Gone");
    song.RollbackTransaction(9);
    EXPECT_TRUE(host.afterMeasures.empty());  // the outer one is still open
    EXPECT_EQ(song.GetTitleText(), "");
    song.RollbackTransaction(9);
    EXPECT_EQ(host.afterMeasures, std::vector<int>{9});
    EXPECT_FALSE(undo()->IsTransactionOpen());
}

// SetUndoEnabled returns the previous state, hence 1 when switching off and 0 when switching back
// on. While undo is off GetActiveUndoManager gives null, yet GetUndoManager still returns the
// manager, whose history is now empty.
TEST_F(SongEdit, SwitchingUndoOffClearsTheHistory) {
    song.BeginTransaction("Song Title", 1);
    song.SetTitle(nullptr, "A");
    song.EndTransaction(0, false);
    ASSERT_EQ(undo()->GetCount(), 1);
    EXPECT_EQ(song.SetUndoEnabled(0), 1);
    EXPECT_EQ(undo()->GetCount(), 0);
    EXPECT_EQ(song.GetActiveUndoManager(), nullptr);
    EXPECT_EQ(song.SetUndoEnabled(1), 0);
}

TEST_F(SongEdit, CurrentPartChangeIsUndoable) {
    auto* second = new CStaffArrangement(nullptr, song.GetPartList(), Placement::After);
    // Read before the change, because this is the pointer that undo has to bring back.
    CStaffArrangement* first = song.GetCurrentStaffArrangement();
    song.BeginTransaction("Show Part", 1);
    song.SetCurrentStaffArrangement(nullptr, second);
    song.EndTransaction(0, true);
    EXPECT_EQ(song.GetCurrentStaffArrangement(), second);
    undo()->Undo();
    EXPECT_EQ(song.GetCurrentStaffArrangement(), first);
}

// An empty title is returned as it is; it is the placeholder text that makes GetTitle return the
// file name. GetFileName(1) gives the whole path and GetFileName(0) the part after the last
// separator, where both backslash and slash count.
TEST(Song, TitleFallsBackToTheFileNameForTheOldPlaceholder) {
    CSong song(nullptr, nullptr, nullptr, 0);
    song.SetFileName("C:\\Songs\\Minuet", 0);
    EXPECT_EQ(song.GetTitle(), "");
    song.SetTitle(nullptr, "-- Song Title --");
    EXPECT_EQ(song.GetTitle(), "C:\\Songs\\Minuet");
    EXPECT_EQ(song.GetFileName(1), "C:\\Songs\\Minuet");
    EXPECT_EQ(song.GetFileName(0), "Minuet");
    song.SetFileName("songs/Gavotte", 0);
    EXPECT_EQ(song.GetFileName(0), "Gavotte");
}

// The cut applies when the fourth character from the end is a dot and something stands before it.
// "Min.uet" has its dot there and becomes "Min"; in "Minu.et" that place holds "u", so the name
// stays whole. ".mid" is kept because cutting would leave nothing, and a cut argument of 0 turns
// the cut off.
TEST(Song, FileNameCutsAFourCharacterExtensionOnly) {
    struct Case {
        const char* given;
        int cut;
        const char* kept;
    } cases[] = {
        // clang-format off
        {"Minuet.ond", 1, "Minuet"}, {"a.mid", 1, "a"},         {".mid", 1, ".mid"},
        {"Minuet.ond", 0, "Minuet.ond"}, {"Minuet_ond", 1, "Minuet_ond"}, {"Minu.et", 1, "Minu.et"}, {"Min.uet", 1, "Min"},
        // clang-format on
    };
    CSong song(nullptr, nullptr, nullptr, 0);
    for (const Case& c : cases) {
        song.SetFileName(c.given, c.cut);
        EXPECT_EQ(song.GetFileName(1), c.kept) << c.given;
    }
}

// Channels count from 0 to 15, with 9 for drums. Tracks on 0 to 8 leave 9 as the lowest free one,
// so the search answers 10 unless drums are allowed. Once 10 to 15 are taken too, the plain search
// returns 0 although 9 is still free.
TEST(Song, FreeChannelSkipsTheDrumChannelAndReportsNoneWhenAllAreTaken) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CTrackList* tracks = song.GetTrackList();
    // The conductor counts like any track; it starts on the automatic channel.
    for (int c = 0; c < 9; ++c) tracks->AddTrack(nullptr, Placement::After, nullptr)->SetMidiChannel(nullptr, c);
    int channel = -1;
    ASSERT_EQ(song.FindFreeChannel(&channel, nullptr), 1);
    EXPECT_EQ(channel, 10);
    ASSERT_EQ(song.FindFreeChannel(&channel, nullptr, /*drumsAllowed=*/true), 1);
    EXPECT_EQ(channel, 9);
    for (int c = 10; c < 16; ++c) tracks->AddTrack(nullptr, Placement::After, nullptr)->SetMidiChannel(nullptr, c);
    EXPECT_EQ(song.FindFreeChannel(&channel, nullptr), 0);
    ASSERT_EQ(song.FindFreeChannel(&channel, nullptr, /*drumsAllowed=*/true), 1);
    EXPECT_EQ(channel, 9);
    tracks->AddTrack(nullptr, Placement::After, nullptr)->SetMidiChannel(nullptr, 9);
    EXPECT_EQ(song.FindFreeChannel(&channel, nullptr, /*drumsAllowed=*/true), 0);
}

// A track blocks its channel if it names the requested device or names none. For "Synth B" the
// track on channel 0 belongs to another device, so 0 is free; for "Synth A" both 0 and 1 are
// blocked and the answer is 2.
TEST(Song, FreeChannelCountsOnlyTracksOfTheDeviceOrWithoutOne) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CTrackList* tracks = song.GetTrackList();
    CTrack* a = tracks->AddTrack(nullptr, Placement::After, nullptr);
    a->SetMidiChannel(nullptr, 0);
    a->SetOutputDeviceName(nullptr, "Synth A");
    CTrack* b = tracks->AddTrack(nullptr, Placement::After, nullptr);
    b->SetMidiChannel(nullptr, 1);
    int channel = -1;
    ASSERT_EQ(song.FindFreeChannel(&channel, "Synth B"), 1);
    EXPECT_EQ(channel, 0);  // channel 1 counts: its track names no device
    ASSERT_EQ(song.FindFreeChannel(&channel, "Synth A"), 1);
    EXPECT_EQ(channel, 2);
}

// A missing file, a file of zero bytes and a damaged buffer all end the same way: the loader
// returns false and the output pointer stays null, so callers can test either one.
TEST(Song, LoadingFromAMissingOrEmptyFileGivesNoSong) {
    CSongLoadOptions quiet;
    quiet.quiet = true;
    std::unique_ptr<CSong> song;
    EXPECT_FALSE(CSong::LoadFromFile("/nonexistent/folder/none.ond", quiet, song));
    EXPECT_EQ(song, nullptr);
    // The stream below is an unnamed temporary, so the file is created and closed again before the
    // loader opens it.
    std::string empty = ::testing::TempDir() + "empty.ond";
    { std::ofstream(empty, std::ios::binary); }
    EXPECT_FALSE(CSong::LoadFromFile(empty, quiet, song));
    EXPECT_EQ(song, nullptr);
    const unsigned char damaged[] = {0xFF, 0xFF, 0x00, 0x00, 0x05};
    EXPECT_FALSE(CSong::LoadFromMemory(damaged, sizeof damaged, quiet, song));
    EXPECT_EQ(song, nullptr);
}

// The displayed number is the first measure number plus the count less one: 1 + 4 - 1 = 4, and
// with a first number of 0 it becomes 3. The slice is not 0, so the location lies past the start
// of that last measure.
TEST(Song, LastDisplayedLocationCountsFromTheFirstMeasureNumber) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CMeterDef three(3, 4);
    song.GetConductor()->AddMeasures(nullptr, three, three, 4, FinalBarline::Stays);
    CLocation last = song.GetLastDisplayedLocation();
    EXPECT_EQ(last.m_measure, 4);
    EXPECT_EQ(last.m_slice.ToTicks(), 1439);
    song.SetFirstMeasureNumber(0);
    EXPECT_EQ(song.GetLastDisplayedLocation().m_measure, 3);
}

// EnsureInitialVolumes fills gaps and does not overwrite: the track without a volume gets 96,
// while the one already set to 70 keeps it. Setting the device names, in contrast, reaches the
// conductor as well as the ordinary tracks.
TEST(Song, InitialVolumesAndDeviceNamesForEveryTrack) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CTrack* bare = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    CTrack* set = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr, /*initialControllers=*/true);
    set->SetVolume(nullptr, 70);
    song.EnsureInitialVolumes(nullptr);
    // Tells a stored volume from a missing one; it starts at 0 so that the 1 checked below must
    // come from GetVolume.
    int found = 0;
    EXPECT_EQ(bare->GetVolume(&found, nullptr), 96);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(set->GetVolume(&found, nullptr), 70);
    song.SetAllOutputDeviceNames(nullptr, "Synth");
    EXPECT_EQ(song.GetConductor()->GetOutputDeviceName(), "Synth");
    EXPECT_EQ(bare->GetOutputDeviceName(), "Synth");
}

// The last history step matches "Type Title" and 42, so continuing would normally merge into it.
// With "Outer" open it starts a nested level instead, and the End that follows closes just that
// level. ReopenTransaction obeys the same rule, giving depth 2, and the history ends with two
// steps: the first title edit and the outer one.
TEST_F(SongEdit, ContinuingInsideAnOpenEditNestsInsteadOfClosingIt) {
    song.BeginTransaction("Type Title", 42);
    song.SetTitle(nullptr, "A");
    song.EndTransaction(0, false);
    song.BeginTransaction("Outer", 1);
    song.ContinueTransaction("Type Title", 42);
    song.SetTitle(nullptr, "AB");
    EXPECT_EQ(song.EndTransaction(0, false), 1);
    EXPECT_TRUE(undo()->IsTransactionOpen());  // the outer edit is still open
    song.ReopenTransaction(nullptr);
    EXPECT_EQ(undo()->GetDepth(), 2);
    song.EndTransaction(0, false);
    song.EndTransaction(0, false);
    EXPECT_FALSE(undo()->IsTransactionOpen());
    EXPECT_EQ(undo()->GetCount(), 2);
}

namespace song_test {

// A handle as the song's list knows it.
struct ListedHandle : COndrelPtrListEntry {
    // The owner is optional: without one the destructor leaves the list alone, and the test has to
    // unlink the handle itself.
    explicit ListedHandle(CScore* score, CSong* owner = nullptr, int* deleted = nullptr)
        : score(score), owner(owner), deleted(deleted) {}
    ~ListedHandle() override {
        // As a real handle does, it leaves its song's list as it goes.
        if (owner) owner->RemoveLivePtr(this);
        if (deleted) ++*deleted;
    }
    // The value that ClearHandleCaches compares with its argument to choose which handles to
    // clear.
    CScore* GetListedScore() const override { return score; }
    void ForgetResolvedObject() override { forgotten = true; }
    // Once the owner is null the destructor no longer calls RemoveLivePtr, so the handle can
    // outlast its link to the song.
    void ForgetSong() override { owner = nullptr; }
    CScore* score;
    CSong* owner;
    int* deleted;
    bool forgotten = false;
};

// Copies the chain from the head along m_next, so a comparison checks the order as well as the
// members.
std::vector<COndrelPtrListEntry*> Listed(CSong& song) {
    std::vector<COndrelPtrListEntry*> out;
    for (COndrelPtrListEntry* p = song.GetOndrelPtrList().GetHead(); p; p = p->m_next) out.push_back(p);
    return out;
}

}  // namespace song_test

// Adding a linked handle or removing an unlinked one throws, wherever it stands in the list. The
// handles here live on the stack and a song deletes those still linked when it is destroyed, so
// each one must be removed before the test ends.
TEST(Song, LiveHandlesAreLinkedAndUnlinkedExactlyOnce) {
    CSong song(nullptr, nullptr, nullptr, 0);
    ListedHandle a(nullptr), b(nullptr), c(nullptr);
    for (ListedHandle* h : {&a, &b, &c}) song.AddLivePtr(h);
    // New handles go in at the head, so adding a, b, c reads back as c, b, a.
    EXPECT_EQ(Listed(song), (std::vector<COndrelPtrListEntry*>{&c, &b, &a}));
    // Linked already, at the head or further on.
    EXPECT_THROW(song.AddLivePtr(&c), COndrelException);
    EXPECT_THROW(song.AddLivePtr(&b), COndrelException);
    // A copy of a linked handle is a handle of its own, not linked yet.
    ListedHandle copy(b);
    // Adding the copy would throw if copying carried over b's linked state. Removing it must in
    // turn leave b linked, which the removal of b below relies on.
    song.AddLivePtr(&copy);
    song.RemoveLivePtr(&copy);

    // The removals cover the different places in the chain: b from the middle, c from the head,
    // then a as the sole entry.
    song.RemoveLivePtr(&b);
    EXPECT_EQ(Listed(song), (std::vector<COndrelPtrListEntry*>{&c, &a}));
    EXPECT_THROW(song.RemoveLivePtr(&b), COndrelException);
    song.RemoveLivePtr(&c);
    EXPECT_EQ(Listed(song), std::vector<COndrelPtrListEntry*>{&a});
    song.RemoveLivePtr(&a);
    EXPECT_TRUE(Listed(song).empty());
    EXPECT_THROW(song.RemoveLivePtr(&a), COndrelException);
    EXPECT_EQ(song.GetOndrelPtrList().GetCount(), 0);
}

TEST(Song, HandleCachesAreClearedPerScoreAndTheSongDeletesItsLastHandles) {
    // The list only compares scores: two addresses stand for two views.
    int views[2];
    // No CScore exists at these addresses, so the pointers may be compared but must never be
    // dereferenced.
    auto* one = reinterpret_cast<CScore*>(&views[0]);
    auto* other = reinterpret_cast<CScore*>(&views[1]);
    // Declared before the song so that it is still alive when the handles' destructors count
    // themselves during the song's destruction.
    int deleted = 0;
    auto song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
    // The handles come from new because the song will delete them; the test must not do so as
    // well.
    auto* a = new ListedHandle(one, song.get(), &deleted);
    auto* b = new ListedHandle(other, song.get(), &deleted);
    song->AddLivePtr(a);
    song->AddLivePtr(b);
    // A given score clears just the handles listed under it, so b keeps its cache; the null passed
    // afterwards clears handles whatever their score.
    song->ClearHandleCaches(one);
    EXPECT_TRUE(a->forgotten);
    EXPECT_FALSE(b->forgotten);
    song->ClearHandleCaches(nullptr);
    EXPECT_TRUE(b->forgotten);
    // Destroying the song deletes both handles while their destructors may still try to leave its
    // list. A count of exactly 2 shows that each destructor ran once.
    song.reset();
    EXPECT_EQ(deleted, 2);
}
