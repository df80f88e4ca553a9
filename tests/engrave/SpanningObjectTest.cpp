// Slurs, hairpins, octave lines, line shapes and pedals as stored: their
// extent in ticks, the edits the drawn twins make, their records with the
// gates of older files, and lengths beyond 16 bits through the song file.
#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveCrescendo.h"
#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/engrave/EngravePedal.h"
#include "scrivel/engrave/EngraveShape.h"
#include "scrivel/engrave/EngraveSlur.h"
#include "scrivel/song/SongFile.h"
#include "tests/SongBytes.h"

using namespace KE;
using namespace KE::test;

namespace {

// Returns the first object of the wanted class that starts in the measure, or null if the measure
// does not exist or holds none. Objects that merely reach into the measure from an earlier one are
// not found here.
template <class T>
T* FirstOf(CTrack* track, int measure) {
    CTrackMeasure* m = track->GetMeasure(measure, nullptr, CreateMissing::No);
    for (CTrackMeasureSpanningObject* o = m ? m->GetFirstSpanningObject() : nullptr; o; o = o->GetNextInMeasure())
        if (auto* t = dynamic_cast<T*>(o)) return t;
    return nullptr;
}

CTrack* FirstTrack(CSong& song) {
    POSITION pos = nullptr;
    return song.GetFirstTrack(pos, 1);
}

}  // namespace

class SpanningObjectTest : public EngraveFixture {};

TEST_F(SpanningObjectTest, ANewObjectRunsToTheEndOfItsMeasure) {
    CEngraveSlur* slur = CEngraveSlur::Add(nullptr, track, 0, T(480), 0);
    ASSERT_TRUE(slur);
    // A measure has 1920 ticks, so a start at 480 leaves 1440 up to the barline. The end is then
    // stored as the start of the next measure, 1:0.
    EXPECT_EQ(slur->GetLength(), 1440);
    EXPECT_EQ(slur->GetEndX(), -64);
    EXPECT_EQ(slur->GetStartX(), 0);
    EXPECT_EQ(slur->GetEndTrack(), track);
    EXPECT_EQ(slur->GetEndLocationValue(), L(1, 0));
    EXPECT_EQ(M(0)->GetFirstSpanningObject(), slur);
    EXPECT_FALSE(CEngraveSlur::Add(nullptr, track, 40, T(0), 0)) << "no such measure";
}

TEST_F(SpanningObjectTest, EndsFollowTheEditsOfTheDrawnTwin) {
    Begin();
    CEngraveOctave* octave = CEngraveOctave::Add(undo(), track, 1, T(960), 10);
    End();
    // The test goes through the link interface, which is what the drawn twin uses for its edits.
    CEngraveSpanningLink& link = *octave;
    Begin();
    // The octave line starts at 1:960, so 0:0 lies before it. Through the link the end is held at
    // the start and the length becomes 0, not negative.
    link.SetEndLocation(undo(), L(0, 0));
    End();
    EXPECT_EQ(octave->GetLength(), 0) << "an end before the start is the start";

    Begin();
    link.SetEndLocation(undo(), L(3, 480));
    // Start and end change in one step. Since the end stays at 3:480, moving the start from 1:960
    // to 2:0 shortens the line to 2400 ticks.
    link.SetStart(undo(), track, L(2, 0));
    End();
    EXPECT_EQ(octave->GetStartLocationValue(), L(2, 0));
    EXPECT_EQ(octave->GetEndLocationValue(), L(3, 480)) << "moving the start keeps the end";
    // An object is listed in the measure where it starts, so a new start in another measure has to
    // move it from one list to the other.
    EXPECT_EQ(M(2)->GetFirstSpanningObject(), octave);
    EXPECT_EQ(M(1)->GetFirstSpanningObject(), nullptr);

    // Takes back both changes of the last step together: the line is in measure 1 again, with the
    // length 0 the step before had left.
    song.GetUndoManager()->Undo();
    EXPECT_EQ(M(1)->GetFirstSpanningObject(), octave);
    EXPECT_EQ(octave->GetLength(), 0);
}

TEST_F(SpanningObjectTest, AReversedHairpinTurnsAround) {
    CEngraveCrescendo* hairpin = CEngraveCrescendo::Add(nullptr, track, 1, T(0), 0);
    hairpin->SetStartXOffset(nullptr, 5);
    hairpin->SetEndXOffset(nullptr, -20);
    // Drag the start past the end: the end stays at 2:0, the start goes to 2:960.
    hairpin->SetStartLocation(nullptr, track, L(2, 960));
    // Set on the object itself, the start may pass the end: from 2:960 back to 2:0 gives -960.
    // Reverse is there to put such an object in order.
    ASSERT_LT(hairpin->GetLength(), 0);
    CEngraveSpanningLink& link = *hairpin;
    EXPECT_TRUE(link.Reverse(nullptr));
    EXPECT_EQ(hairpin->GetStartLocationValue(), L(2, 0));
    EXPECT_EQ(hairpin->GetEndLocationValue(), L(2, 960));
    // Turning the hairpin around keeps the drawing the same: the ends change places, their x
    // offsets go along with them, and an opening hairpin becomes a closing one.
    EXPECT_TRUE(hairpin->IsDiminuendo());
    EXPECT_EQ(hairpin->GetStartX(), -20);
    EXPECT_EQ(hairpin->GetEndX(), 5);
    EXPECT_FALSE(link.Reverse(nullptr)) << "in order already";
}

TEST_F(SpanningObjectTest, ChangeLengthDeletesWhatIsUsedUp) {
    Begin();
    CEngraveSlur* slur = CEngraveSlur::Add(undo(), track, 2, T(0), 0);
    slur->SetEndLocation(undo(), L(2, 480));
    End();
    Begin();
    // The slur ends at 2:480, ahead of measure 3, so the change does not concern it. The length
    // stays 480 and the slur stays in its measure.
    EXPECT_EQ(slur->ChangeLength(undo(), -960, 3), 2) << "ends before the measure: untouched";
    EXPECT_EQ(M(2)->GetFirstSpanningObject(), slur);
    // Now the end lies in the measure that changes. Taking 960 from a length of 480 would leave
    // -480, so the slur is deleted.
    slur->ChangeLength(undo(), -960, 2);
    End();
    EXPECT_EQ(M(2)->GetFirstSpanningObject(), nullptr);
    song.GetUndoManager()->Undo();
    // The same pointer has to come back. The undo history keeps the deleted object instead of
    // building a new one.
    EXPECT_EQ(M(2)->GetFirstSpanningObject(), slur);
}

TEST_F(SpanningObjectTest, MovingAnEndRaisesTheSongsLastUsedMeasure) {
    CEngraveSlur* slur = CEngraveSlur::Add(nullptr, track, 1, T(0), 0);
    // The fixture may already have used a later measure, so the expected values take the larger of
    // this and 5.
    const int before = song.GetLastUsedMeasure();
    slur->SetEndLocation(nullptr, L(5, 480));
    EXPECT_EQ(song.GetLastUsedMeasure(), std::max(before, 5));
    slur->SetEndLocation(nullptr, L(2, 0));
    EXPECT_EQ(song.GetLastUsedMeasure(), std::max(before, 5)) << "it only grows";
    // The start goes to 7:0 while the end remains at 2:0. Just the end raises the last used
    // measure, so the 7 does not show.
    slur->SetStartLocation(nullptr, track, L(7, 0));
    EXPECT_EQ(song.GetLastUsedMeasure(), std::max(before, 5)) << "the end stays at 2:0";
}

// Region edit [1:0, 2:0) then the music after it moves by the shift.
TEST_F(SpanningObjectTest, RegionEditsMoveTrimOrDropTheObjects) {
    struct Case {
        const char* what;
        CLocation start, end;
        // Ticks by which the music after the range moves: 1920 opens up one measure and -1920
        // takes one away.
        LONG shift;
        bool kept;
        // Read just for objects that are kept; a dropped one leaves both locations empty.
        CLocation newStart, newEnd;
    };
    // An object that starts and ends inside the range is dropped, even if it fills the range
    // exactly. One that reaches in is cut at the range's start, 1:0. One that leaves it begins at
    // the range's end, 2:0, and then moves with the music: with a shift of -1920 it runs from 1:0
    // to 1:960. One that covers the range keeps its start and just its end moves, from 2:960 to
    // 3:960.
    const Case cases[] = {
        {"before the range", L(0, 0), L(0, 960), 0, true, L(0, 0), L(0, 960)},
        {"ends at the range's start", L(0, 0), L(1, 0), 1920, true, L(0, 0), L(1, 0)},
        {"inside the range", L(1, 480), L(1, 960), 0, false, {}, {}},
        {"inside, time removed", L(1, 0), L(2, 0), -1920, false, {}, {}},
        {"reaches into the range", L(0, 960), L(1, 960), 0, true, L(0, 960), L(1, 0)},
        {"leaves the range", L(1, 960), L(2, 960), 0, true, L(2, 0), L(2, 960)},
        {"leaves it, time removed", L(1, 960), L(2, 960), -1920, true, L(1, 0), L(1, 960)},
        {"covers the range", L(0, 960), L(2, 960), 1920, true, L(0, 960), L(3, 960)},
        {"after the range", L(2, 0), L(3, 0), 1920, true, L(3, 0), L(4, 0)},
        {"after, time removed", L(3, 480), L(4, 0), -1920, true, L(2, 480), L(3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        // Slur and region edit are separate steps, so undoing the edit leaves the slur in the song
        // for the checks that follow.
        CEngraveSlur* slur = CEngraveSlur::Add(undo(), track, int(c.start.m_measure), c.start.m_slice, 0);
        slur->SetEndLocation(undo(), c.end);
        End();
        Begin();
        track->ShiftEngravedObjects(undo(), L(1, 0), L(2, 0), c.shift);
        End();
        // Looks for the slur by pointer in all eight measures, since the edit may have moved its
        // start into another one.
        bool found = false;
        for (int i = 0; i < 8; ++i)
            for (CTrackMeasureSpanningObject* o = M(i)->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
                found = found || o == slur;
        ASSERT_EQ(found, c.kept);
        if (c.kept) {
            EXPECT_EQ(slur->GetStartLocationValue(), c.newStart);
            EXPECT_EQ(slur->GetEndLocationValue(), c.newEnd);
        }
        // An edit that changed nothing leaves no step to undo.
        if (!c.kept || c.newStart != c.start || c.newEnd != c.end) song.GetUndoManager()->Undo();
        EXPECT_EQ(FirstOf<CEngraveSlur>(track, int(c.start.m_measure)), slur) << "undone";
        EXPECT_EQ(slur->GetEndLocationValue(), c.end);
        Begin();
        // The measures have to be empty for the next case, or FirstOf could return a slur from
        // this one.
        slur->Delete(undo(), 1);
        End();
    }
}

TEST_F(SpanningObjectTest, OctaveShifts) {
    CEngraveOctave* octave = CEngraveOctave::Add(nullptr, track, 0, T(0), 0);
    // Kinds 0 to 2 shift by one octave down, one up and two down, at 12 to the octave. A kind
    // outside them shifts by 0. The type is spelled out in the first pair and the others follow
    // it.
    for (auto [kind, shift] : {std::pair{0, -12}, {1, 12}, {2, -24}, {3, 0}, {-1, 0}}) {
        octave->SetKind(nullptr, kind);
        EXPECT_EQ(octave->GetShift(), shift) << kind;
    }
}

TEST_F(SpanningObjectTest, FindCoveringLooksBackToTheNearestObject) {
    CEngraveOctave* octave = CEngraveOctave::Add(nullptr, track, 3, T(480), 0);
    octave->SetEndLocation(nullptr, L(4, 960));
    EXPECT_EQ(CEngraveSpanningObject::FindCovering(track, RUNTIME_CLASS(CEngraveOctave), 4), octave);
    EXPECT_EQ(CEngraveSpanningObject::FindCovering(track, RUNTIME_CLASS(CEngraveOctave), 5), nullptr);
    // An end right on the barline still counts as covering the measure that begins there: 5:0
    // covers measure 5, while 4:960 did not.
    octave->SetEndLocation(nullptr, L(5, 0));
    EXPECT_EQ(CEngraveSpanningObject::FindCovering(track, RUNTIME_CLASS(CEngraveOctave), 5), octave);
    EXPECT_EQ(CEngraveSpanningObject::FindCovering(track, RUNTIME_CLASS(CEngraveSlur), 5), nullptr);
    // Two lines now qualify for measure 5. The search goes backwards from the measure itself, so
    // the one starting there comes before the one from measure 3.
    CEngraveOctave* here = CEngraveOctave::Add(nullptr, track, 5, T(0), 0);
    EXPECT_EQ(CEngraveSpanningObject::FindCovering(track, RUNTIME_CLASS(CEngraveOctave), 5), here);
}

TEST_F(SpanningObjectTest, ACopyOnAnotherTrackKeepsLengthAndEndsThere) {
    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // The copy lands in measure 2 of this track, so the track needs measures of its own first.
    other->EnsureMeasureCount(nullptr, 8);
    CEngraveShape* shape = CEngraveShape::Add(nullptr, track, 1, T(480), 30);
    shape->SetKind(nullptr, 5);
    shape->SetDynamicLink(nullptr, 2);
    auto* copy = dynamic_cast<CEngraveShape*>(shape->CopyToTrack(nullptr, other, 1920));
    ASSERT_TRUE(copy);
    // The copy is shifted by 1920 ticks, from 1:480 to 2:480. Its length stays 1440, so its end
    // moves along with it.
    EXPECT_EQ(copy->GetStartLocationValue(), L(2, 480));
    EXPECT_EQ(copy->GetLength(), shape->GetLength());
    EXPECT_EQ(copy->GetStartY(), 30);
    EXPECT_EQ(copy->GetKind(), 5);
    EXPECT_EQ(copy->GetDynamicLink(), 0) << "the copy joins no dynamic marks";
    EXPECT_EQ(copy->GetEndTrack(), other);
}

TEST_F(SpanningObjectTest, SlurEndPointsAndTickOffsetControls) {
    CEngraveSlur* slur = CEngraveSlur::Add(nullptr, track, 1, T(0), 0);
    slur->SetStartY(nullptr, 100);
    slur->SetEndY(nullptr, 120);
    slur->SetControlPointOf(nullptr, 1, 40, 60);
    slur->SetControlPointOf(nullptr, 0, -40, 70);
    // Both control points have smaller y values than the end points beside them, 60 against 100
    // and 70 against 120, and that counts as curved up.
    EXPECT_TRUE(slur->IsCurvedUp());
    // Stores heights relative to the given positions. The start offset is 100 - 90 = 10 and the
    // end offset 120 - 100 = 20. Control 1 is measured from the start, 60 - 100 = -40, and control
    // 0 from the end, 70 - 120 = -50.
    slur->StoreEndPointOffsets(90, 100, true, true);
    EXPECT_EQ(slur->GetStartOffset(), 10);
    EXPECT_EQ(slur->GetControlHeight(1), -40);
    // Puts the stored offsets back on new positions: the start becomes 50 + 10 = 60 and the end 60
    // + 20 = 80. The controls follow their ends, 60 - 40 = 20 and 80 - 50 = 30.
    slur->PlaceEndPoints(50, 60, true, true);
    EXPECT_EQ(slur->GetStartY(), 60);
    EXPECT_EQ(slur->GetEndY(), 80);
    EXPECT_EQ(slur->GetControlPointOf(1).y, 20);
    EXPECT_EQ(slur->GetControlPointOf(0).y, 30);
}

// The class record of the object's first write, then the base fields as
// files before 519 hold them: the end as a location (measure 1, slice 0).
Bytes OldBaseRecord(CObject* object, int startY, int endY) {
    const FileBytes saved = Save(object);
    // The class record is six bytes plus the class name, whose length is in byte 4. For
    // CEngravePedal with its 13 letters that makes 19 bytes.
    const size_t header = 6 + saved[4];
    Bytes out;
    out.raw(FileBytes(saved.begin(), saved.begin() + long(header)));
    // After the start slice come the end as measure 1 and 0/1920, the two y values, and the x
    // offsets 0 and -64 that a new object has. Callers append the fields of their own class.
    return std::move(out.null().slice(0).w(1).w(0).w(1920).null().w(startY).w(endY).w(0).w(-64));
}

TEST_F(SpanningObjectTest, RecordsOfOlderFiles) {
    // A pedal of a file before 487 has no style word.
    CEngravePedal pedal(nullptr, nullptr, T(0), 0);
    {
        Loaded loaded(OldBaseRecord(&pedal, 0, 0).Take(), 486);
        CEngravePedal* read = loaded.Read<CEngravePedal>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetStyle(), 0);
        // No byte may remain: the reader must neither look for a style word at schema 486 nor
        // leave one of the older base fields unread.
        EXPECT_EQ(loaded.BytesLeft(), 0u);
    }
    FileBytes bytes;
    // A shape's link 2 rides in the high byte of the base word.
    CEngraveShape shape(nullptr, nullptr, T(0), 0);
    shape.SetKind(nullptr, 3);
    shape.SetDynamicLink(nullptr, 2);
    bytes = Save(&shape);
    // The base word is stored low byte first: the kind, 3, comes next to last and the byte that
    // carries the link comes last.
    EXPECT_EQ(bytes.back(), 15);
    EXPECT_EQ(bytes[bytes.size() - 2], 3);
    {
        // Schema 611 has no separate link word, so the link 2 read here can have come just from
        // the high byte.
        Loaded loaded(bytes, 611);
        CEngraveShape* read = loaded.Read<CEngraveShape>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetDynamicLink(), 2);
        EXPECT_EQ(read->GetKind(), 3);
    }
    // From 612 on a full word follows and wins.
    {
        // The same record with a link word of 3 added. The high byte still says 2, so a result of
        // 3 shows that the added word is the one used.
        Loaded loaded(Bytes().raw(bytes).w(3).Take(), 612);
        CEngraveShape* read = loaded.Read<CEngraveShape>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetDynamicLink(), 3);
        EXPECT_EQ(loaded.BytesLeft(), 0u);
    }
}

TEST_F(SpanningObjectTest, ASlurOfAFileBefore483KeepsItsControlLocations) {
    CEngraveSlur slur(nullptr, nullptr, T(0), 0);
    // Control location 1 (measure 0, 480/1920), x 12, y 5; location 2 (1, 0/1920), x -8, y 50.
    const FileBytes bytes =
        OldBaseRecord(&slur, 20, 30).w(0).w(480).w(1920).w(12).w(5).w(1).w(0).w(1920).w(-8).w(50).Take();
    Loaded loaded(bytes, 482);
    CEngraveSlur* read = loaded.Read<CEngraveSlur>();
    ASSERT_TRUE(read);
    EXPECT_EQ(loaded.BytesLeft(), 0u);
    EXPECT_TRUE(read->IsOldFormat());
    // Old files hold the control heights as positions, and the reader makes them relative to the
    // ends. Control 1 gets 5 - 20 = -15 from the start, control 0 gets 50 - 30 = 20 from the end.
    EXPECT_EQ(read->GetControlHeight(1), 5 - 20);
    EXPECT_EQ(read->GetControlHeight(0), 50 - 30);
    EXPECT_EQ(read->GetControlLocation(1), L(0, 480));
    read->ConvertOldControlPoints(100, 60);
    EXPECT_FALSE(read->IsOldFormat());
    // The conversion turns the old locations into x distances. With a start x of 0, control 1
    // becomes 100 + 12 = 112; with an end x of -64, control 0 becomes -8 + 64 - 60 = -4.
    EXPECT_EQ(read->GetControlPointOf(1).x, 100 + 12 - 0);
    EXPECT_EQ(read->GetControlPointOf(0).x, -8 - (-64) - 60);
}

TEST_F(SpanningObjectTest, LengthsBeyondSixteenBitsGoThroughTheWideValuesPass) {
    const CMeterDef four(4, 4);
    // The conductor's measures and the track's are extended separately, and both have to reach
    // past measure 18 before the end is set there.
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 24, FinalBarline::Stays);
    track->EnsureMeasureCount(nullptr, 24);
    CEngraveOctave* octave = CEngraveOctave::Add(nullptr, track, 0, T(0), 0);
    octave->SetKind(nullptr, 2);
    octave->SetEndLocation(nullptr, L(18, 480));  // 18 measures and a beat: 35040 ticks
    // A slur of ordinary length goes along, to show that the pass for wide values leaves its 1920
    // ticks alone.
    CEngraveSlur::Add(nullptr, track, 1, T(0), 0);
    // 18 * 1920 + 480 is 35040, more than the 32767 a signed 16-bit word can hold.
    ASSERT_EQ(octave->GetLength(), 35040);

    const FileBytes first = SaveSong(song);
    EXPECT_EQ(LastPassOf(first), kWideValuesPass);
    std::string error;
    std::unique_ptr<CSong> loaded = LoadSong(first, &error);
    ASSERT_TRUE(loaded) << error;
    auto* read = FirstOf<CEngraveOctave>(FirstTrack(*loaded), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetLength(), 35040);
    EXPECT_EQ(read->GetEndLocationValue(), L(18, 480));
    EXPECT_EQ(read->GetKind(), 2);
    EXPECT_EQ(FirstOf<CEngraveSlur>(FirstTrack(*loaded), 1)->GetLength(), 1920);
    EXPECT_TRUE(SaveSong(*loaded) == first);

    // Once it fits again the song is written as before.
    octave->SetEndLocation(nullptr, L(2, 0));
    // The pass is chosen anew at each save. At 2:0 the line is 3840 ticks long, no wide value is
    // left and the file ends with pass 617 again.
    EXPECT_EQ(LastPassOf(SaveSong(song)), 617);
}

TEST_F(SpanningObjectTest, EveryKindRoundTripsThroughTheSongFile) {
    CEngraveSlur* slur = CEngraveSlur::Add(nullptr, track, 0, T(480), -20);
    slur->SetControlPointOf(nullptr, 1, 30, -80);
    slur->SetGapsAndArches(nullptr, 4, 5, 60, 70);
    CEngraveCrescendo::Add(nullptr, track, 1, T(0), 300)->SetSpread(nullptr, 96);
    CEngraveOctave::Add(nullptr, track, 2, T(0), -100)->SetKind(nullptr, 1);
    CEngraveShape* shape = CEngraveShape::Add(nullptr, track, 2, T(960), 0);
    shape->SetKind(nullptr, 6);
    shape->SetDynamicLink(nullptr, 3);
    CEngravePedal::FindOrAdd(nullptr, track, 3, T(0), true)->SetStyle(nullptr, 1);
    // With false as its last argument the call may just find, not add, so the style of 1 proves
    // that it returned the pedal mark made in the line before.
    EXPECT_EQ(CEngravePedal::FindOrAdd(nullptr, track, 3, T(0), false)->GetStyle(), 1);

    const FileBytes first = SaveSong(song);
    EXPECT_EQ(LastPassOf(first), 617);
    std::string error;
    std::unique_ptr<CSong> loaded = LoadSong(first, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_TRUE(SaveSong(*loaded) == first);
    CTrack* t = FirstTrack(*loaded);
    CEngraveSlur* s = FirstOf<CEngraveSlur>(t, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetStartSlice(), T(480));
    EXPECT_EQ(s->GetControlPointOf(1), CPoint(30, -80));
    LONG a = 0, b = 0, c = 0, d = 0;
    s->GetGapsAndArches(a, b, c, d);
    EXPECT_EQ(a, 4);
    // The first and last of the four values are checked, which would show an order that had
    // slipped between writing and reading.
    EXPECT_EQ(d, 70);
    EXPECT_EQ(FirstOf<CEngraveCrescendo>(t, 1)->GetSpread(), 96);
    EXPECT_EQ(FirstOf<CEngraveCrescendo>(t, 1)->GetStartY(), 300);
    // The octave line and the shape both start in measure 2, so it is the class given to FirstOf
    // that tells them apart.
    EXPECT_EQ(FirstOf<CEngraveOctave>(t, 2)->GetKind(), 1);
    EXPECT_EQ(FirstOf<CEngraveShape>(t, 2)->GetDynamicLink(), 3);
    EXPECT_EQ(FirstOf<CEngravePedal>(t, 3)->GetStyle(), 1);
    // The end track is a pointer too and has to lead to the track of the loaded song.
    EXPECT_EQ(FirstOf<CEngravePedal>(t, 3)->GetEndTrack(), t);
}
