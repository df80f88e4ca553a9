// The written note piece: the chain of pieces of one played note, kept by
// position, with one written end and one note-on.
#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/EngraveUpbeat.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/song/TrackMeasureZone.h"

using namespace KE;
using namespace KE::test;

namespace {

// A bare written piece of an event, for the base's list rules.
class Piece : public CEngraveManyToOneEvent {
public:
    // Starts with no event; the tests give it one through AttachToEvent.
    Piece() : CEngraveManyToOneEvent(nullptr) {}
};

// Follows the next links only, so comparing its result checks membership and order but not the
// back links; those are checked apart with GetPrevPiece.
std::vector<CEngraveManyToOneEvent*> List(CEventOneToManyEngrave& event) {
    std::vector<CEngraveManyToOneEvent*> out;
    for (auto* p = static_cast<CEngraveManyToOneEvent*>(event.GetFirstPiece()); p; p = p->GetNextPiece())
        out.push_back(p);
    return out;
}

}  // namespace

// Each attach puts the piece at the head, so attaching a, b, c reads back as c, b, a.
TEST(WrittenSegments, NewestPieceIsTheHeadAndDetachingRelinks) {
    CEventOneToManyEngrave event(nullptr, 0, nullptr);
    Piece a, b, c;
    a.AttachToEvent(nullptr, &event);
    b.AttachToEvent(nullptr, &event);
    c.AttachToEvent(nullptr, &event);
    EXPECT_EQ(List(event), (std::vector<CEngraveManyToOneEvent*>{&c, &b, &a}));
    // Taking out the middle piece must mend both directions: c's next becomes a, and a's previous
    // becomes c.
    b.DetachFromEvent(nullptr, 1);
    EXPECT_EQ(List(event), (std::vector<CEngraveManyToOneEvent*>{&c, &a}));
    EXPECT_EQ(a.GetPrevPiece(), &c);
    c.DetachFromEvent(nullptr, 1);
    // The event is a local object here and is read again on the next line, so it has to outlive
    // its last piece.
    a.DetachFromEvent(nullptr, 0);
    EXPECT_EQ(event.GetFirstPiece(), nullptr) << "the event stays with an empty list";
    // Attaching works again after a detach; the second call fails because a still has its event.
    a.AttachToEvent(nullptr, &event);
    EXPECT_THROW(a.AttachToEvent(nullptr, &event), COndrelException) << "a piece with an event cannot attach";
    a.DetachFromEvent(nullptr, 0);
}

class EngraveNoteTest : public EngraveFixture {};

// An end too close to the start is moved, not refused. The note starts at 480, so an end at 480
// and an end at 0, before the start, both become 480 + 15 = 495.
TEST_F(EngraveNoteTest, WrittenEndIsNeverShorterThan15Ticks) {
    CEngraveNote* n = Note(0, 480, 60, L(0, 960));
    n->SetWrittenEnd(nullptr, L(0, 480), 0, nullptr);
    EXPECT_EQ(n->GetWrittenEnd(), L(0, 495));
    n->SetWrittenEnd(nullptr, L(0, 0), 0, nullptr);
    EXPECT_EQ(n->GetWrittenEnd(), L(0, 495));
}

// Extending from measure 3 into measure 5 gives one piece at each measure start on the way, all
// under the same note-on.
TEST_F(EngraveNoteTest, ExtendingAddsTiedPiecesPerMeasureAndKeepsOnePlayedNote) {
    CEngraveNote* n = Note(3, 0, 60, L(3, 480));
    // Kept to show later that SetWrittenEnd changes the notation only and leaves the played
    // release alone.
    const std::int32_t release = n->GetReleaseTime();
    n->SetWrittenEnd(nullptr, L(5, 960), 1, nullptr);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(3, 0), L(4, 0), L(5, 0)}));
    for (CEngraveNote* p = n; p; p = p->GetNextNotePiece()) {
        // Every piece stores the end of the whole note, not the end of its own part, so a change
        // of end has to reach the whole chain.
        EXPECT_EQ(p->GetWrittenEnd(), L(5, 960));
        EXPECT_EQ(p->GetEvent(), n->GetEvent());
        // The first piece has nothing to be tied from; all later ones are tied.
        EXPECT_EQ(p->IsTiedFromPrevious(), p == n ? 0 : 1);
    }
    EXPECT_EQ(CountNoteOns(), 1);
    EXPECT_EQ(n->GetReleaseTime(), release);

    // Shortening deletes the pieces at or after the new end.
    n->SetWrittenEnd(nullptr, L(4, 240), 0, nullptr);
    // The piece at 4:0 stays because the new end, 4:240, lies after its start; the one at 5:0
    // goes.
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(3, 0), L(4, 0)}));
    EXPECT_EQ(n->GetNextNotePiece()->GetWrittenEnd(), L(4, 240));
    // The written length runs from 3:0 to 4:240, 2160 ticks. The length in the measure stops at
    // the barline, so it is 1920.
    EXPECT_EQ(n->GetWrittenLength(1), 1920 + 240);
    EXPECT_EQ(n->GetWrittenLengthInMeasure(), 1920);
}

// The end is exclusive: a note that ends at 3:0 does not sound in measure 3, so neither
// SetWrittenEnd nor NormaliseTies may put a piece there.
TEST_F(EngraveNoteTest, AnEndAtTheNextBarlineAddsNoPieceThere) {
    CEngraveNote* n = Note(2, 960, 60, L(2, 1440));
    n->SetWrittenEnd(nullptr, L(3, 0), 1, nullptr);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(2, 960)}));
    n->NormaliseTies(nullptr);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(2, 960)}));
}

// The two other notes are there only to make slices at 0:960 and 1:480. The long note is cut at
// both and at the barline between them, but gets no piece at its end, 1:960.
TEST_F(EngraveNoteTest, NormaliseTiesFillsEverySliceUpToTheEnd) {
    Note(0, 960, 64, L(0, 1440));
    Note(1, 480, 67, L(1, 960));
    CEngraveNote* n = Note(0, 0, 60, L(1, 960));
    n->NormaliseTies(nullptr);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(0, 0), L(0, 960), L(1, 0), L(1, 480)}));
    for (CEngraveNote* p = n->GetNextNotePiece(); p; p = p->GetNextNotePiece()) EXPECT_EQ(p->IsTiedFromPrevious(), 1);
}

// The constructor links a new piece by its position, whatever the order of creation.
TEST_F(EngraveNoteTest, PiecesKeepThePositionOrderAndTheLaterOfTwoAtOnePlaceGoesFirst) {
    CEngraveNote* n = Note(1, 0, 60, L(2, 960));
    CEventNoteOn* on = n->GetEvent();
    // Made before the piece at 1:960 although it lies after it, so adding at either end of the
    // chain without looking at positions would fail.
    auto* late = new CEngraveNote(nullptr, S(2, 0), L(2, 960), on, 0);
    auto* early = new CEngraveNote(nullptr, S(1, 960), L(2, 960), on, 0);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(1, 0), L(1, 960), L(2, 0)}));
    // Shares the slice of early and is put in front of it, which gives the chain n, twin, early,
    // late.
    auto* twin = new CEngraveNote(nullptr, S(1, 960), L(2, 960), on, 1);
    EXPECT_EQ(early->GetPrevNotePiece(), twin);
    EXPECT_EQ(twin->GetPrevNotePiece(), n);
    EXPECT_EQ(late->GetPrevNotePiece(), early);
}

// A played note cannot exist without a written piece, so the note-on goes with the last one.
TEST_F(EngraveNoteTest, DeletingTheOnlyPieceDeletesThePlayedNoteAndUndoBringsItBack) {
    CEngraveNote* n = Note(0, 0, 60, L(0, 480));
    Begin();
    n->Delete(undo(), 1);
    End();
    EXPECT_EQ(CountNoteOns(), 0);
    EXPECT_EQ(S(0, 0)->GetFirstNote(), nullptr);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(CountNoteOns(), 1);
    // Undo brings back the same object, not a copy, so pointers taken before the deletion are
    // valid again, and the event and piece point at each other as before.
    ASSERT_EQ(S(0, 0)->GetFirstNote(), n);
    EXPECT_EQ(n->GetEvent()->GetFirstPiece(), n);
    EXPECT_EQ(n->GetPitch(), 60);
}

TEST_F(EngraveNoteTest, PlayedValuesWithoutANoteOff) {
    auto* on = new CEventNoteOn(nullptr, track->GetEventStream(), nullptr, track, 62, 1920, 100, true);
    auto* n = new CEngraveNote(nullptr, S(1, 0), L(1, 480), on, 0);
    // With no note-off the release reads as one tick after the attack, 1920 + 1, yet the duration
    // reads 0. Don't derive one from the other in this state.
    EXPECT_EQ(n->GetReleaseTime(), 1921);
    EXPECT_EQ(n->GetReleaseVelocity(), 64);
    EXPECT_EQ(n->GetPlayedDuration(), 0);
    // Velocity is limited to 127 rather than refused.
    n->SetVelocity(nullptr, 200);
    EXPECT_EQ(n->GetVelocity(), 127);
    EXPECT_EQ(n->GetNoteHeadShape(), kNoteHeadDefaultShape);
    // There is no note-off to move, so setting a release time throws instead of making one.
    EXPECT_THROW(n->SetReleaseTime(nullptr, 2000, 1), COndrelException);
}

TEST_F(EngraveNoteTest, DuplicateNoteIsRefusedBeforeAnythingIsMade) {
    Note(0, 0, 60, L(0, 480));
    try {
        Note(0, 0, 60, L(0, 960));
        FAIL();
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), kErrNoteOverlap);
    }
    // Still one note-on: the overlap check has to come before the note-on is made, or the refused
    // call would leave one with no written piece.
    EXPECT_EQ(CountNoteOns(), 1);
    Note(0, 0, 60, L(0, 960), 2);  // another voice is fine
    EXPECT_EQ(CountNoteOns(), 2);
}

// Three steps follow one pair of notes: join, break, then split. Each step starts from the state
// the one before it left.
TEST_F(EngraveNoteTest, JoinBreakAndSplitKeepOnePlayedNotePerChain) {
    CEngraveNote* first = Note(0, 0, 60, L(0, 960));
    CEngraveNote* second = Note(0, 960, 60, L(1, 480));
    const std::int32_t release = second->GetReleaseTime();
    // The joined note keeps the first note-on but takes the written end and release of the second.
    second->JoinTiedPiece(nullptr, first, 1);
    EXPECT_EQ(CountNoteOns(), 1);
    // No piece appears at 1:0 although the note now ends at 1:480: joining links the pieces that
    // exist and does not fill in barlines.
    EXPECT_EQ(Pieces(first), (std::vector<CLocation>{L(0, 0), L(0, 960)}));
    EXPECT_EQ(first->GetWrittenEnd(), L(1, 480));
    EXPECT_EQ(first->GetReleaseTime(), release);
    EXPECT_TRUE(second->HasUserTie());
    EXPECT_EQ(second->IsTiedFromPrevious(), 1);

    // 960 becomes the attack of the note that starts here and 900 the release of the note before
    // it; the later note keeps the release it brought into the join.
    second->BreakTieBefore(nullptr, 960, 900);
    EXPECT_EQ(CountNoteOns(), 2);
    EXPECT_EQ(first->GetWrittenEnd(), L(0, 960));
    EXPECT_EQ(first->GetReleaseTime(), 900);
    EXPECT_EQ(second->GetReleaseTime(), release);
    EXPECT_EQ(second->GetAttackTime(), 960);
    EXPECT_EQ(second->IsTiedFromPrevious(), 0);
    EXPECT_EQ(second->GetPrevNotePiece(), nullptr);

    // A split inside a piece makes the slice and a new played note there.
    first->SplitPlayedNoteAt(nullptr, L(0, 480), 480, 470);
    // The first note is cut to 480 with release 470, and the new one takes over what was left:
    // written end 960 and release 900.
    EXPECT_EQ(CountNoteOns(), 3);
    EXPECT_EQ(first->GetWrittenEnd(), L(0, 480));
    EXPECT_EQ(first->GetReleaseTime(), 470);
    CTrackMeasureNote* made = S(0, 480)->GetFirstNote();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetEvent(), first->GetEvent());
    EXPECT_EQ(made->GetEndLocation(), L(0, 960));
    EXPECT_EQ(static_cast<CEngraveNote*>(made)->GetReleaseTime(), 900);
    // Outside the note nothing happens.
    first->SplitPlayedNoteAt(nullptr, L(0, 480), 480, 470);
    EXPECT_EQ(CountNoteOns(), 3);
}

TEST_F(EngraveNoteTest, WrittenDurationMovesTheReleaseWithTheSongsAdjustment) {
    CEngraveNote* n = Note(0, 0, 60, L(0, 480));
    // 2400 ticks are one measure of 1920 and 480 more, hence a second piece at 1:0.
    n->SetWrittenDuration(nullptr, 2400, 1);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(0, 0), L(1, 0)}));
    // Read from the song's table, when it has one, so that the test does not depend on the table's
    // contents.
    const LONG adjustment = song.GetNoteDurationTable() ? song.GetNoteDurationTable()->GetOffset(2400) : 0;
    EXPECT_EQ(n->GetReleaseTime(), 2400 + adjustment);
    // The duration counts for the whole note, so only the first piece accepts it.
    EXPECT_THROW(n->GetNextNotePiece()->SetWrittenDuration(nullptr, 480, 0), COndrelException);
}

TEST_F(EngraveNoteTest, SpellingSettingsFollowThePiecesAndThePitch) {
    CEngraveNote* n = Note(0, 0, 66, L(0, 960));
    n->SetWrittenEnd(nullptr, L(1, 480), 1, nullptr);
    // F-sharp (name position 11) in G major is the seventh step above G.
    n->SetSpellingFromNamePosition(nullptr, 11, CKeySigDef(1, kKeySharps), 1);
    for (CEngraveNote* p = n; p; p = p->GetNextNotePiece()) {
        int value = 0;
        bool isExplicit = false;
        ASSERT_TRUE(p->GetSpelling(value, isExplicit));
        EXPECT_TRUE(isExplicit);
        // Steps count from 0 at the tonic: G 0, A 1, B 2, C 3, D 4, E 5, F-sharp 6.
        EXPECT_EQ(value, 6);
    }
    // A later piece made afterwards takes the letter of the piece before it.
    n->GetNextNotePiece()->SetWrittenEnd(nullptr, L(2, 480), 1, nullptr);
    EXPECT_TRUE(n->GetLastPiece()->HasExplicitSpelling());

    // Set before the pitch so that the record still holds something once the new pitch has cleared
    // the spelling.
    n->SetNoteHeadShape(nullptr, 5);
    n->SetPitch(nullptr, 67);
    for (CEngraveNote* p = n; p; p = p->GetNextNotePiece()) {
        EXPECT_FALSE(p->HasExplicitSpelling());
        ASSERT_NE(p->GetNoteHeadRecord(), nullptr) << "a user's shape keeps the record";
        EXPECT_EQ(p->GetNoteHeadShape(), 5);
    }
    // Brings each setting back to its default in turn; the record may go only when none of them is
    // left.
    n->SetCourtesyAccidental(nullptr, 1);
    n->SetCourtesyAccidental(nullptr, 0);
    n->SetNoteHeadShape(nullptr, kNoteHeadDefaultShape);
    n->ClearSpelling(nullptr, 1);
    EXPECT_EQ(n->GetNoteHeadRecord(), nullptr) << "an empty record is dropped";
}

TEST_F(EngraveNoteTest, ContinuationInASplitMeasureTakesTheVoiceByPitch) {
    M(1)->EditTupletZones(nullptr, T(0), T(1920), 0, 60, 0, 0, 1, 1);
    Note(1, 0, 60, L(1, 1920), 1);
    Note(1, 0, 55, L(1, 1920), 2);
    // 72 lies above both notes of measure 1 and 48 below both. The two start in voice 0, so the
    // voices of their last pieces come from the pitch and not from the piece before.
    CEngraveNote* high = Note(0, 0, 72, L(0, 960));
    CEngraveNote* low = Note(0, 960, 48, L(0, 1920));
    high->SetWrittenEnd(nullptr, L(1, 480), 1, nullptr);
    low->SetWrittenEnd(nullptr, L(1, 480), 1, nullptr);
    EXPECT_EQ(high->GetLastPiece()->GetVoice(), kVoiceUpper);
    EXPECT_EQ(low->GetLastPiece()->GetVoice(), kVoiceLower);
}

TEST_F(EngraveNoteTest, RecordRoundTripAndOlderForms) {
    // Belongs to no slice and no event, so the record can be saved and read back alone.
    CEngraveNote n(nullptr, nullptr, L(3, 720), nullptr, 2);
    n.MarkUserTie(nullptr);
    const std::vector<std::uint8_t> bytes = Save(&n);
    {
        Loaded in(bytes);
        CEngraveNote* back = in.Read<CEngraveNote>();
        EXPECT_EQ(back->GetVoice(), 2);
        EXPECT_EQ(back->GetWrittenEnd(), L(3, 720));
        EXPECT_EQ(back->GetSecondFlag(), 1);
        EXPECT_TRUE(back->HasUserTie());
        EXPECT_EQ(Save(back), bytes) << "a re-save writes what was read";
    }
    // Schema 209: two old tie references (the first set), no second flag.
    Bytes old;
    // The four words are voice 1, measure 2 and the slice 960 over 1920, which gives the end L(2,
    // 960).
    old.newClass("CEngraveNote", 209).null().null().null().null().w(1).w(2).w(960).w(1920);
    // Stands in the first old tie reference. That it is set at all makes the note tied.
    old.newClass("CEngraveUpbeat", 600).null().w(0).slice(0).w(0).slice(0);
    old.null().null();
    Loaded in(old.Take());
    CEngraveNote* back = in.Read<CEngraveNote>();
    EXPECT_EQ(back->IsTiedFromPrevious(), 1);
    EXPECT_EQ(back->GetSecondFlag(), 1);
    EXPECT_EQ(back->GetWrittenEnd(), L(2, 960));
    // All bytes used: the reader took the fields of this form and no more.
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST_F(EngraveNoteTest, DamagedRecordsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // clang-format off
    cases.push_back({"voice 7", Bytes().newClass("CEngraveNote", 600).null().null().null().null().w(7).w(0).w(0).w(1920)
                                    .b(0).b(1).null().Take()});
    // The end's slice is 5 over 0, which has no value in ticks.
    cases.push_back({"zero denominator", Bytes().newClass("CEngraveNote", 600).null().null().null().null().w(0).w(0)
                                             .w(5).w(0).b(0).b(1).null().Take()});
    cases.push_back({"owner of the wrong kind", Bytes().newClass("CEngraveNote", 600)
                                                    .newClass("CEngraveUpbeat", 600).null().w(0).slice(0).w(0).slice(0)
                                                    // clang-format on
                                                    .Take()});
    for (Case& c : cases) {
        Loaded in(c.bytes);
        // Any outcome but ok counts as refusal; which error is reported is left open.
        EXPECT_NE(TryRead([&] { in.Read<CEngraveNote>(); }), ReadResult::ok) << c.what;
    }
}

TEST_F(EngraveNoteTest, UndoneChangesAreEngravedAgainAndEndsScale) {
    CEngraveNote* n = Note(0, 0, 60, L(0, 480));
    M(0)->SetDirtyFlag(0);
    Begin();
    n->SetVoiceField(undo(), 1);
    End();
    M(0)->SetDirtyFlag(0);
    ASSERT_TRUE(undo()->Undo());
    // Cleared again after the undo, so that the mark seen below can only come from FlushDirty.
    M(0)->SetDirtyFlag(0);
    ASSERT_FALSE(M(0)->IsDirty());
    M(0)->FlushDirty(M(0));
    EXPECT_TRUE(M(0)->IsDirty()) << "the undone piece marks its measure";
    M(0)->SetDirtyFlag(0);
    M(0)->FlushDirty(M(0));
    EXPECT_FALSE(M(0)->IsDirty()) << "the mark is flushed once";
    EXPECT_EQ(n->GetVoice(), 0);

    // The factor is the second number over the first: 480 * 3 / 2 = 720.
    n->ScaleSlice(nullptr, 2, 3);
    EXPECT_EQ(n->GetWrittenEnd(), L(0, 720));
}

TEST_F(EngraveNoteTest, LoadedPieceChainsAreChecked) {
    CEngraveNote* a = Note(0, 0, 60, L(0, 960));
    a->SetWrittenEnd(nullptr, L(2, 480), 1, nullptr);
    // The note-on and all three pieces, at 0:0, 1:0 and 2:0, as a load would hand them over.
    std::vector<CObject*> objects = {a->GetEvent(), a, a->GetNextNotePiece(), a->GetLastPiece()};
    EXPECT_NO_THROW(CEngraveManyToOneEvent::CheckLoadedLinks(objects));
    auto* stray = new CEngraveNote(nullptr, nullptr, L(0, 0), nullptr, 0);
    objects.push_back(stray);
    EXPECT_NO_THROW(CEngraveManyToOneEvent::CheckLoadedLinks(objects)) << "a piece without event stands alone";
    // A piece that points into a chain it is not part of is damage.
    CEventNoteOn* other = new CEventNoteOn(nullptr, track->GetEventStream(), nullptr, track, 50, 0, 90, true);
    objects.push_back(other);
    // That piece belongs to another note-on and has a piece before it, so it cannot be the first
    // of this one.
    other->SetFirstPiece(nullptr, a->GetNextNotePiece());
    EXPECT_THROW(CEngraveManyToOneEvent::CheckLoadedLinks(objects), COndrelException);
    // Takes the false link away before the fixture clears up.
    other->SetFirstPiece(nullptr, nullptr);
    // In no slice and no chain, so the test has to delete it itself.
    stray->DeleteUndoable(nullptr);
}
