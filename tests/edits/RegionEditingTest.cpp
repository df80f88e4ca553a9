// Region editing of a track: copy segments, ties cut at a region's edge,
// pasting past the song's end, deleting time, removing the first measure.
#include "EditFixture.h"

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE::test {
namespace {

// Each test builds a short song through the fixture, runs one operation on a stretch of it and
// compares the result with ticks worked out by hand. Measures count from 0 and a quarter note has
// 480 ticks, so a measure of this meter has 1920 and one of kThree 1440. Tests that copy between
// the two meters show which barlines split a note. Edits called on a track or conductor with the
// fixture's undo run between Begin and End, where End returns 1 once the edit is accepted; the
// clipboard is called directly.
const CMeterDef kFour(4, 4);
const CMeterDef kThree(3, 4);

using RegionEditingTest = EditFixture;

// The region runs from tick 6720 to 9600, 2880 ticks, which is two measures of 3/4. The shift is
// 1440 - 6720 = -5280. The source barline at 7680 lands on 2400 in the destination, and the
// destination barline at 2880 lies at 8160 in the source, so two cuts give three segments.
TEST_F(RegionEditingTest, CopySegmentsBreakAtEverySourceAndDestinationBarline) {
    AddMeasures(6, kFour);
    CTrack* source = AddTrack("Source");
    CSong other(nullptr, nullptr, nullptr, 0);
    other.GetConductor()->AddMeasures(nullptr, kThree, kThree.GetDefaultBeatGrouping(), 4, FinalBarline::Stays);
    CTrack* destination = other.GetConductor()->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, nullptr);

    // Measure 3 beat 3 to measure 5 beat 1 of 4/4, to measure 1 beat 1 of 3/4.
    const CLocation from = L(3, 960), to = L(5, 0);
    const LONG shift = other.GetConductor()->GetTickOfLocation(L(1, 0)) - Conductor()->GetTickOfLocation(from);
    std::vector<SCopySegment> segments;
    // The count is asserted, not just expected, because the loop below reads segments[0] to
    // segments[2].
    ASSERT_EQ(destination->ComputeCopySegments(source, from, to, shift, segments), 3);
    // A segment that stops at a barline has its end written as the full length of the measure it
    // closes, such as L(3, 1920), while the next one starts at tick 0 of the following measure.
    struct Expected {
        CLocation s0, s1, d0, d1;
    } const expected[] = {
        {L(3, 960), L(3, 1920), L(1, 0), L(1, 960)},
        {L(4, 0), L(4, 480), L(1, 960), L(1, 1440)},
        {L(4, 480), L(4, 1920), L(2, 0), L(2, 1440)},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].sourceStart, expected[i].s0);
        EXPECT_EQ(segments[i].sourceEnd, expected[i].s1);
        EXPECT_EQ(segments[i].destinationStart, expected[i].d0);
        EXPECT_EQ(segments[i].destinationEnd, expected[i].d1);
    }
}

TEST_F(RegionEditingTest, NotesCrossingTheBarlinesOfAnotherMeterAreTiedThere) {
    AddMeasures(6, kFour);
    CTrack* source = AddTrack("Source");
    AddNote(source, 3 * 1920 + 960, 4 * 1920 + 960, 60);  // beat 3 of measure 3 to beat 3 of measure 4
    CSong other(nullptr, nullptr, nullptr, 0);
    other.GetConductor()->AddMeasures(nullptr, kThree, kThree.GetDefaultBeatGrouping(), 4, FinalBarline::Stays);
    CTrack* destination = other.GetConductor()->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, nullptr);

    // The region reaches past the note's end at 8640, so neither end of the note is cut. The move
    // to L(1, 0) takes 5280 ticks off every position: 6720..8640 becomes 1440..3360.
    destination->CopyRegion(nullptr, nullptr, source, SCopyRegionOptions(), L(3, 960), L(5, 0), L(1, 0));
    CTrackMeasureNote* copy = destination->FindNoteAt(L(1, 0), 60, kVoiceAny);
    ASSERT_NE(copy, nullptr);
    // 1440..3360 in 3/4: one played note with a piece at the start of measure 2
    // (the source's piece at its own barline comes along as a piece at 2400).
    EXPECT_EQ(PieceTicks(copy), (std::vector<LONG>{1440, 2400, 2880}));
    EXPECT_EQ(copy->GetEndLocation(), L(2, 480));
    // Three written pieces still count as one played note, because the ties survive the copy.
    EXPECT_EQ(Played(other), (std::vector<PlayedNote>{{1, 1440, 3360, 60, 80}}));
}

TEST_F(RegionEditingTest, ATieIntoTheRegionIsCutInTheCopyAndKeptInTheSource) {
    AddMeasures(4, kFour);
    CTrack* track = AddTrack("Piano");
    // Beat 3 of measure 2 tied into the first half of measure 3.
    CTrackMeasureNote* note = AddNote(track, 2 * 1920 + 960, 3 * 1920 + 960, 60);
    // Taken after the song is built and before the copy, so the comparisons at the end show that
    // copying changes neither the music, nor the saved file, nor the number of undo steps.
    const auto before = Played();
    const auto bytes = FileBytes();
    const int steps = Undo()->GetCount();

    CClipboard clipboard;
    // Measure 3 spans 5760..7680 and the note 4800..6720, so only the 960 ticks from 5760 on fall
    // inside the region. They start at tick 0 of the clipboard.
    ASSERT_EQ(clipboard.Copy(nullptr, L(3, 0), L(4, 0), 0, false, track, track, song.GetCurrentStaffArrangement()), 1);
    POSITION pos = nullptr;
    // This call only sets the position: the list's first track is passed over, and the copied
    // notes are in the track after it.
    clipboard.GetTrackList()->GetFirstTrack(pos);
    CTrack* copied = clipboard.GetTrackList()->GetNextTrack(pos);
    ASSERT_NE(copied, nullptr);
    CTrackMeasureNote* head = copied->FindNoteAt(L(0, 0), 60, kVoiceAny);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetPrevPiece(), nullptr) << "the copy starts with a separate note";
    EXPECT_EQ(head->GetEndLocation(), L(0, 960));
    EXPECT_EQ(Played(clipboard), (std::vector<PlayedNote>{{1, 0, 960, 60, 80}}));

    EXPECT_EQ(PieceTicks(note), (std::vector<LONG>{4800, 5760})) << "the source keeps its tie";
    EXPECT_EQ(Played(), before);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(Undo()->GetCount(), steps);
}

// The measures needed follow from the tick where the pasted 3840 ticks end. From L(3, 960) that is
// 6720 + 3840 = 10560, which lies in measure 5 (9600..11520), so six measures are needed. From
// L(3, 0) the end is 9600, the very start of measure 5, and that measure is not added.
TEST_F(RegionEditingTest, PastingPastTheEndAddsTheMeasuresItNeedsAndNoMore) {
    struct Case {
        CLocation at;
        int measures;
    } const cases[] = {
        {L(2, 0), 4},    // ends exactly at the song's end
        {L(3, 0), 5},    // ends at the start of measure 5
        {L(3, 960), 6},  // ends inside measure 5
    };
    AddMeasures(4, kFour);
    CTrack* track = AddTrack("Piano");
    AddNote(track, 0, 960, 60);
    AddNote(track, 1920 + 480, 2 * 1920, 64);
    CClipboard clipboard;
    ASSERT_EQ(clipboard.Copy(nullptr, L(0, 0), L(2, 0), 0, false, track, track, song.GetCurrentStaffArrangement()), 1);
    EXPECT_EQ(clipboard.GetLength(), 3840);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.Format(true));
        const LONG start = Conductor()->GetTickOfLocation(c.at);
        // For the last two rows this tick lies beyond the song's 7680 ticks, so the conductor has
        // to give locations for measures that do not exist yet.
        const CLocation end = Conductor()->GetLocationOfTick(start + clipboard.GetLength());
        ASSERT_EQ(clipboard.Paste(nullptr, c.at, end, false, track, track, song.GetCurrentStaffArrangement()), 1);
        EXPECT_EQ(Conductor()->GetMeasureCount(), c.measures);
        EXPECT_TRUE(Conductor()->HasFinalBarline());
        ASSERT_NE(track->FindNoteAt(c.at, 60, kVoiceAny), nullptr);
        ExpectSound("after the paste");
        // Paste records its own undo step without Begin and End. Undoing takes back the paste but
        // not the set-up, so each row starts again from four measures and the track pointer stays
        // usable.
        UndoAll();
        EXPECT_EQ(Conductor()->GetMeasureCount(), 4);
    }
}

// The note spans 960..4800 and the deleted measure 1920..3840. What is left is 960 ticks before
// the cut and 960 after it, which must join into one note of 960..2880 with a tie at the barline.
TEST_F(RegionEditingTest, DeletingTimeInsideAHeldNoteLeavesOneTiedNote) {
    AddMeasures(4, kFour);
    CTrack* track = AddTrack("Piano");
    AddNote(track, 960, 2 * 1920 + 960, 60);  // beat 3 of measure 0 to beat 3 of measure 2
    Begin("Delete Time");
    track->DeleteTime(L(1, 0), L(2, 0));
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{1, 960, 1920 + 960, 60, 80}}));
    CTrackMeasureNote* note = NoteAt(track, L(0, 960), 60);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(PieceTicks(note), (std::vector<LONG>{960, 1920}));
    EXPECT_EQ(note->GetEndLocation(), L(1, 960));
    ExpectSound("after deleting time");
}

// Events at tick 0 lie in the measure that goes, yet the measure that becomes the first still
// needs them. Its note moves from 2400 to 480, while the note of the deleted measure disappears.
TEST_F(RegionEditingTest, DeletingTheFirstMeasureKeepsTheSongsSetUp) {
    AddMeasures(3, kFour);
    CTrack* track = AddTrack("Piano");
    CEventStream* events = track->GetEventStream();
    // The constructor links the event into the stream it is given, where the loop at the end finds
    // it, so no pointer is kept here.
    new CEventProgramChange(nullptr, events, 0, 19, true);
    new CEventControlChange(nullptr, events, 0, 7, 100, true);
    new CEventControlChange(nullptr, events, 0, 10, 30, true);
    CEventStream* conductorEvents = Conductor()->GetEventStream();
    new CEventTempo(nullptr, conductorEvents, 0, 600000, true);
    new CEventKeySig(nullptr, conductorEvents, 0, 2, 1, true);
    AddNote(track, 480, 960, 60);
    AddNote(track, 1920 + 480, 1920 + 960, 62);

    Begin("Delete Measures");
    Conductor()->DeleteMeasures(Undo(), 0, 1, true, false, true);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Conductor()->GetMeasureCount(), 2);
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{1, 480, 960, 62, 80}}));
    int setUp = 0;
    for (CMidiEvent* e = events->GetHead(); e; e = e->GetNext())
        if (!e->IsNote()) {
            EXPECT_EQ(e->GetTick(), 0);
            ++setUp;
        }
    EXPECT_EQ(setUp, 3) << "program, volume and pan";
    // An exact count also catches a tempo or key that was kept twice.
    ASSERT_EQ(conductorEvents->CountEvents(), 2);
    for (CMidiEvent* e = conductorEvents->GetHead(); e; e = e->GetNext()) EXPECT_EQ(e->GetTick(), 0);
    ExpectSound("after deleting measure 0");
}

}  // namespace
}  // namespace KE::test
