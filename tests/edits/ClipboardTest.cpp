// The song clipboard: copying, cutting and pasting regions of staves.
#include "EditFixture.h"

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE::test {
namespace {

// A 4/4 measure lasts 1920 ticks and a quarter 480, so measure n, counted from zero, starts at n *
// 1920. The expected ticks below build on this.
const CMeterDef kFour(4, 4);

// Gives each test six measures and three tracks with the same two notes: pitch 60 fills the first
// half of measure 2, pitch 64 runs from tick 6720 to 8160 across the barline at 7680. Since the
// tracks start out equal, a difference between them afterwards comes from the edit.
class ClipboardTest : public EditFixture {
protected:
    CTrack* a = nullptr;
    CTrack* b = nullptr;
    CTrack* c = nullptr;
    CClipboard clipboard;

    void SetUp() override {
        AddMeasures(6, kFour);
        a = AddTrack("A");
        b = AddTrack("B");
        c = AddTrack("C");
        for (CTrack* t : {a, b, c}) {
            AddNote(t, 2 * 1920, 2 * 1920 + 960, 60);
            AddNote(t, 3 * 1920 + 960, 4 * 1920 + 480, 64);  // held into measure 4
        }
    }
    CStaffArrangement* Part() { return song.GetCurrentStaffArrangement(); }
    // Lists the clipboard's tracks in order. The conductor comes first, so copied staves start at
    // index 1. A null position ends the walk, so GetNextTrack is not asked to go past the last
    // track.
    std::vector<CTrack*> ClipTracks() {
        std::vector<CTrack*> out;
        POSITION pos = nullptr;
        for (CTrack* t = clipboard.GetTrackList()->GetFirstTrack(pos); t;
             t = pos ? clipboard.GetTrackList()->GetNextTrack(pos) : nullptr)
            out.push_back(t);
        return out;
    }
};

TEST_F(ClipboardTest, ACopyHoldsTheMeasuresItNeedsAndTheRegionsLength) {
    ASSERT_EQ(clipboard.Copy(nullptr, L(2, 0), L(4, 0), 0, false, a, b, Part()), 1);
    EXPECT_EQ(clipboard.GetConductor()->GetMeasureCount(), 2);
    EXPECT_EQ(clipboard.GetLength(), 3840);
    EXPECT_EQ(ClipTracks().size(), 3u) << "the conductor and two tracks";
    EXPECT_EQ(ClipTracks()[1]->GetSourceTrack(), a);
    EXPECT_EQ(ClipTracks()[2]->GetSourceTrack(), b);

    // The second copy replaces the first. Its length is 1920 + 480 = 2400 ticks, but measures are
    // kept whole, so the conductor still has two. Pitch 64 starts 960 ticks into measure 3, past
    // the region's end at 480, which leaves pitch 60 alone, counted from the region's start.
    ASSERT_EQ(clipboard.Copy(nullptr, L(2, 0), L(3, 480), 0, false, a, a, Part()), 1);
    EXPECT_EQ(clipboard.GetConductor()->GetMeasureCount(), 2) << "measure 3 is needed";
    EXPECT_EQ(clipboard.GetLength(), 2400);
    // The note held out of the region is cut at its end in the copy.
    EXPECT_EQ(Played(clipboard), (std::vector<PlayedNote>{{1, 0, 960, 60, 80}}));
}

TEST_F(ClipboardTest, ACopyLeavesNoUndoStepAndACutLeavesOne) {
    const auto bytes = FileBytes();
    const int steps = Undo()->GetCount();
    ASSERT_EQ(clipboard.Copy(nullptr, L(3, 960), L(4, 0), 0, false, a, c, Part()), 1);
    EXPECT_EQ(Undo()->GetCount(), steps);
    EXPECT_EQ(FileBytes(), bytes);

    CEventCopyFilter all;
    // The cut takes ticks 6720 to 7680 of the first track only. Its pitch 64 loses those 960 ticks
    // and goes on sounding from 7680 to 8160, while the other two tracks keep the whole note.
    ASSERT_EQ(clipboard.Cut(&all, L(3, 960), L(4, 0), 0, false, a, a, Part()), 1);
    EXPECT_EQ(Undo()->GetCount(), steps + 1);
    char name[80];
    Undo()->GetUndoName(name, sizeof name);
    EXPECT_STREQ(name, "Cut to Clipboard");
    // Track A keeps only what sounds outside the cut region.
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{1, 3840, 4800, 60, 80},
                                                 {1, 7680, 8160, 64, 80},
                                                 {2, 3840, 4800, 60, 80},
                                                 {2, 6720, 8160, 64, 80},
                                                 {3, 3840, 4800, 60, 80},
                                                 {3, 6720, 8160, 64, 80}}));
    ExpectSound("after the cut");
    // One cut is one step, and undoing it has to restore the serialized song byte for byte, not
    // just its sound.
    UndoAll();
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(ClipboardTest, PastingTwoTracksIntoThreeStavesFillsTwo) {
    // The clipboard holds fewer tracks than the target has staves. Tracks are dealt out in order
    // from the top and are not repeated, so the third staff gets nothing.
    ASSERT_EQ(clipboard.Copy(nullptr, L(2, 0), L(3, 0), 0, false, a, b, Part()), 1);
    ASSERT_EQ(clipboard.Paste(nullptr, L(0, 0), L(1, 0), false, a, c, Part()), 1);
    EXPECT_NE(a->FindNoteAt(L(0, 0), 60, kVoiceAny), nullptr);
    EXPECT_NE(b->FindNoteAt(L(0, 0), 60, kVoiceAny), nullptr);
    EXPECT_EQ(c->FindNoteAt(L(0, 0), 60, kVoiceAny), nullptr);
    ExpectSound("after the paste");
}

TEST_F(ClipboardTest, PastingAnEmptyClipboardDoesNothing) {
    const auto bytes = FileBytes();
    // Nothing was copied, so the paste reports 0 and has to leave neither an undo step nor an open
    // transaction behind.
    EXPECT_EQ(clipboard.Paste(nullptr, L(0, 0), L(1, 0), false, a, c, Part()), 0);
    EXPECT_EQ(Undo()->GetCount(), 0);
    EXPECT_FALSE(Undo()->IsTransactionOpen());
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(ClipboardTest, AClipboardWithOnlyTheConductorHasNoTracks) {
    EXPECT_EQ(clipboard.HasNoTracks(), 1);
    CEventCopyFilter conductorOnly;
    conductorOnly.conductorSlices = true;
    // A copy of the conductor alone succeeds, yet HasNoTracks stays 1 as for an empty clipboard.
    // GetConductorCopied tells the two cases apart.
    ASSERT_EQ(clipboard.Copy(&conductorOnly, L(0, 0), L(1, 0), 0, true, Conductor(), Conductor(), Part()), 1);
    EXPECT_EQ(clipboard.GetConductorCopied(), 1);
    EXPECT_EQ(clipboard.HasNoTracks(), 1);
    ASSERT_EQ(clipboard.Copy(nullptr, L(0, 0), L(1, 0), 0, false, a, a, Part()), 1);
    EXPECT_EQ(clipboard.HasNoTracks(), 0);
    clipboard.Clear();
    EXPECT_EQ(clipboard.HasNoTracks(), 1);
}

TEST_F(ClipboardTest, ANewSongFromTheClipboardHoldsItsTracks) {
    ASSERT_EQ(clipboard.Copy(nullptr, L(3, 0), L(5, 0), 0, false, a, b, Part()), 1);
    CSong made(nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(clipboard.CopyToSong(&made), 1);
    EXPECT_EQ(made.GetConductor()->GetMeasureCount(), 2);
    // Ticks in the new song count from the start of the region: the held note at 6720 to 8160
    // becomes 960 to 2400 after taking off 3 * 1920 = 5760.
    EXPECT_EQ(Played(made), (std::vector<PlayedNote>{{1, 960, 2400, 64, 80}, {2, 960, 2400, 64, 80}}));
    POSITION pos = nullptr;
    made.GetFirstTrack(pos, 1);
    EXPECT_EQ(made.GetFirstTrack(pos, 1)->GetName(), "A");
}

TEST_F(ClipboardTest, TheCopiedConductorIsPastedOnlyWhereTheFilterLetsItIn) {
    // The tempo lies 480 ticks into measure 2, inside the region copied next, so the clipboard's
    // conductor has something that a paste could bring along.
    new CEventTempo(nullptr, Conductor()->GetEventStream(), 2 * 1920 + 480, 400000, true);
    ASSERT_EQ(clipboard.Copy(nullptr, L(2, 0), L(3, 0), 0, true, a, a, Part()), 1);
    auto tempoTicks = [&] {
        std::vector<std::int32_t> out;
        for (CMidiEvent* e = Conductor()->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsTempo()) out.push_back(e->GetTick());
        return out;
    };
    const auto tempiBefore = tempoTicks();

    // Without the conductor flags the conductor stays as it is, and the first
    // staff takes the first copied track, not the conductor's content.
    ASSERT_EQ(clipboard.Paste(nullptr, L(0, 0), L(1, 0), true, c, c, Part()), 1);
    EXPECT_EQ(tempoTicks(), tempiBefore);
    EXPECT_NE(NoteAt(c, L(0, 0), 60), nullptr);

    CEventCopyFilter withConductor;
    withConductor.conductorSlices = true;
    // Pasted at measure 5, the tempo keeps its offset of 480 and lands on 5 * 1920 + 480 = 10080.
    // That is later than the other tempi, so it is expected at the end of the list.
    ASSERT_EQ(clipboard.Paste(&withConductor, L(5, 0), L(6, 0), true, b, b, Part()), 1);
    auto tempi = tempiBefore;
    tempi.push_back(5 * 1920 + 480);
    EXPECT_EQ(tempoTicks(), tempi);
    EXPECT_NE(NoteAt(b, L(5, 0), 60), nullptr);
    ExpectSound("after pasting with the conductor");
}

}  // namespace
}  // namespace KE::test
