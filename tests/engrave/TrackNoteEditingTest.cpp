// Note entry on a track: "Add Note" as one named undo step, its ticks and
// tuplet refusals, the zones around a new note in another voice, clearing a
// voice for a rest, and moving a note's written attack.
#include "EngraveFixture.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "tests/SongBytes.h"

using namespace KE;
using namespace KE::test;

namespace {

std::string UndoName(CSong& song) {
    char name[64] = {};
    // A negative result means that there is no name to read, and the buffer is then not used.
    return song.GetUndoManager()->GetUndoName(name, sizeof name) < 0 ? "" : name;
}

}  // namespace

class TrackNoteEditingTest : public EngraveFixture {
protected:
    // The song is compared as its saved file, so equal bytes before and after a refused edit show
    // that nothing the file stores has changed.
    FileBytes Bytes() {
        FileBytes out;
        song.SaveToMemory(out);
        return out;
    }
    // The tuplet member keeps its default, so the result is a plain note until a test fills in a
    // member count and a zone.
    SNewNote At(const CLocation& start, LONG length, int pitch = 60, int voice = 0) {
        SNewNote n;
        n.start = start, n.length = length, n.pitch = pitch, n.voice = voice;
        return n;
    }
};

TEST_F(TrackNoteEditingTest, AddNoteTakesItsTicksFromTheWrittenLocation) {
    CEngraveNote* note = CTrackNoteEditing::AddNote(*track, At(L(1, 480), 480, 64));
    ASSERT_TRUE(note);
    // A measure of this song has 1920 ticks, so L(1, 480) is 1920 + 480 = 2400, and a length of
    // 480 ends the note at 2880.
    EXPECT_EQ(note->GetAttackTime(), 2400);
    EXPECT_EQ(note->GetReleaseTime(), 2880);
    EXPECT_EQ(note->GetWrittenEnd(), L(1, 960));
    EXPECT_EQ(note->GetPitch(), 64);
    EXPECT_EQ(UndoName(song), "Add Note");
    // No Begin or End surrounds the call: AddNote opens and closes its own step, and it has to be
    // exactly one.
    EXPECT_EQ(song.GetUndoManager()->GetCount(), 1);
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(CountNoteOns(), 0);
    ASSERT_TRUE(song.GetUndoManager()->Redo());
    EXPECT_EQ(CountNoteOns(), 1);
}

TEST_F(TrackNoteEditingTest, ATupletMemberAcrossTheBarlineIsRefusedAndChangesNothing) {
    Note(0, 0, 60, L(0, 480));
    const FileBytes before = Bytes();
    const int steps = song.GetUndoManager()->GetCount();
    // The zone from 960 to 1920 fits into the measure, but the member does not: 1600 + 480 = 2080
    // lies past the barline at 1920.
    SNewNote n = At(L(0, 1600), 480);
    n.tuplet.memberCount = 3;
    n.tuplet.zoneStart = L(0, 960);
    n.tuplet.zoneLength = 960;
    EXPECT_FALSE(CTrackNoteEditing::AddNote(*track, n));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 14119);
    EXPECT_EQ(message, "The new tuplet member cannot cross a barline.");
    EXPECT_TRUE(Bytes() == before) << "the song file before and after the refused edit";
    // A refused edit must not leave an empty step behind either.
    EXPECT_EQ(song.GetUndoManager()->GetCount(), steps);

    // Ending exactly on the barline is allowed.
    SNewNote onBarline = n;
    // The length becomes 320, a third of the zone's 960, so the note is the third member and ends
    // at 1920.
    onBarline.length = 1920 - 1600;
    EXPECT_TRUE(CTrackNoteEditing::AddNote(*track, onBarline)) << GetLastEngineError(nullptr, nullptr);
}

TEST_F(TrackNoteEditingTest, AWholeNoteAgainstQuartersOfAnotherVoiceIsTiedThroughEachSlice) {
    for (LONG at : {0, 480, 960, 1440}) Note(0, at, 48, L(0, at + 480), 2);
    CEngraveNote* note = CTrackNoteEditing::AddNote(*track, At(L(0, 0), 1920, 72, 1));
    ASSERT_TRUE(note);
    // The other voice has a slice on each beat, and the new note gets a piece at each of them. The
    // pieces are tied and remain one note, whose release is still at 1920.
    EXPECT_EQ(Pieces(note), (std::vector<CLocation>{L(0, 0), L(0, 480), L(0, 960), L(0, 1440)}));
    EXPECT_EQ(note->GetReleaseTime(), 1920);
}

TEST_F(TrackNoteEditingTest, ClearVoiceRangeDeletesOrCutsTheNotesOfTheVoice) {
    struct Case {
        LONG noteStart, noteEnd, from, to;
        std::vector<std::pair<LONG, LONG>> left;  // written start and end of what remains
    };
    // The range is 480 to 1440 in each row. A note that begins before the range ends at its start,
    // and the part after the range is not kept: 0 to 1920 leaves only 0 to 480. A note that begins
    // inside keeps what lies past the range, so 720 to 1920 leaves 1440 to 1920.
    const Case cases[] = {
        {0, 1920, 480, 1440, {{0, 480}}},        // a whole note cut at the range start
        {720, 1920, 480, 1440, {{1440, 1920}}},  // starts inside: only the part after stays
        {480, 960, 480, 1440, {}},               // inside: deleted
        {0, 480, 480, 1440, {{0, 480}}},         // ends where the range begins: left
    };
    for (const Case& c : cases) {
        // SetUp runs again for each row, so the notes left by the row before do not count.
        SetUp();
        Note(0, c.noteStart, 60, L(0, c.noteEnd));
        Note(0, c.noteStart, 40, L(0, c.noteEnd), 2);  // another voice, untouched
        CTrackNoteEditing::ClearVoiceRange(nullptr, *track, L(0, c.from), L(0, c.to), 0);
        std::vector<std::pair<LONG, LONG>> left;
        // Only first pieces in voice 0 are collected, so a tied note gives one entry with the end
        // of the whole note. An end on the barline is expected as 1920 of this measure and not as
        // 0 of the next.
        for (CTrackMeasureSlice* s = M(0)->GetFirstSlice(); s; s = s->GetNext())
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if (auto* p = dynamic_cast<CEngraveNote*>(n); p && p->GetVoice() == 0 && !p->GetPrevNotePiece())
                    left.push_back({p->GetStartLocation().m_slice.ToTicks(), p->GetWrittenEnd().m_slice.ToTicks()});
        EXPECT_EQ(left, c.left) << c.noteStart << "-" << c.noteEnd;
        if (!c.left.empty() && c.left[0].first == 0) {
            CEngraveNote* kept = static_cast<CEngraveNote*>(M(0)->GetFirstSlice()->FindNote(60, 0));
            // The played release is cut together with the written end: min(1920, 480) gives 480 in
            // the first row.
            EXPECT_EQ(kept->GetReleaseTime(), std::min<LONG>(c.noteEnd, c.from));
        }
        EXPECT_EQ(M(0)->GetFirstSlice()->FindNote(40, 2) != nullptr || c.noteStart != 0, true);
    }
}

TEST_F(TrackNoteEditingTest, MovingTheAttackOfATiedPieceMovesTheWholeNote) {
    CEngraveNote* note = Note(0, 1440, 62, L(1, 480));
    note->NormaliseTies(nullptr);
    CEngraveNote* second = note->GetNextNotePiece();
    ASSERT_TRUE(second);
    Begin();
    // The move is asked of the piece after the barline, yet the start of the whole note goes from
    // 1440 to 960. The end at L(1, 480) stays.
    ASSERT_TRUE(second->MoveWrittenAttack(undo(), L(0, 960), SMoveAttackOptions{}));
    End();
    CEngraveNote* moved = static_cast<CEngraveNote*>(S(0, 960)->FindNote(62, 0));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetWrittenEnd(), L(1, 480));
    EXPECT_EQ(moved->GetAttackTime(), 1440) << "the played attack stays unless asked";
    EXPECT_EQ(CountNoteOns(), 1);
}

TEST_F(TrackNoteEditingTest, AnAttackMovedPastTheReleaseIsRefusedAndTheEditRollsBack) {
    Note(0, 0, 62, L(0, 480));
    const FileBytes before = Bytes();
    Begin("Shift");
    CEngraveNote* note = static_cast<CEngraveNote*>(S(0, 0)->FindNote(62, 0));
    SMoveAttackOptions options;
    options.playedFollows = true;
    // Tick 470 is still before the written end at 480. The move is refused all the same, with the
    // played attack set to follow the written one.
    EXPECT_FALSE(note->MoveWrittenAttack(undo(), L(0, 470), options));
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 19110);
    // The refusal leaves the step opened by Begin in place, so the rollback takes the place of End
    // here and brings back the saved bytes.
    song.RollbackTransaction(0);
    EXPECT_TRUE(Bytes() == before);
    // The note is looked up anew, since a pointer from before the rollback need not be valid any
    // more.
    EXPECT_TRUE(S(0, 0)->FindNote(62, 0));
}

TEST_F(TrackNoteEditingTest, WithoutUndoTheEditRunsInAManagerOfItsOwn) {
    song.SetUndoEnabled(0);
    CEngraveNote* note = CTrackNoteEditing::AddNote(*track, At(L(0, 0), 480));
    ASSERT_TRUE(note);
    SNewNote across = At(L(0, 1600), 480);
    across.tuplet.memberCount = 3;
    // The note would end at 2080, past the barline. It is refused with undo off as well, and the
    // first note remains the only one.
    EXPECT_FALSE(CTrackNoteEditing::AddNote(*track, across));
    EXPECT_EQ(CountNoteOns(), 1);
    song.SetUndoEnabled(1);
    Begin();
    // The note added while undo was off can be deleted in an ordinary step afterwards, and Undo
    // brings it back.
    note->DeleteNote(undo());
    End();
    EXPECT_EQ(CountNoteOns(), 0);
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(CountNoteOns(), 1);
}

TEST_F(TrackNoteEditingTest, TripletMembersMakeTheirZoneAndAConflictingTupletIsRefused) {
    // A third of the 960-tick zone is 320, the length of one triplet member.
    SNewNote member = At(L(0, 960), 320, 67);
    member.tuplet.memberCount = 3;
    member.tuplet.zoneStart = L(0, 960);
    member.tuplet.zoneLength = 960;
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, member)) << GetLastEngineError(nullptr, nullptr);
    CTrackMeasureZone* zone = M(0)->FindZoneAt(kVoiceSingle, T(960));
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->GetTupletNumber(), 3);
    EXPECT_EQ(zone->GetStart(), T(960));
    // The second member gives the same zone start, length and count, so it has to fit into the
    // zone that the first one made.
    member.start = L(0, 1280), member.pitch = 69;
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, member)) << GetLastEngineError(nullptr, nullptr);

    const FileBytes before = Bytes();
    // A fifth of 960 is 192. The quintuplet claims the same span that the triplet's zone already
    // covers.
    SNewNote quintuplet = At(L(0, 960), 192, 72);
    quintuplet.tuplet.memberCount = 5;
    quintuplet.tuplet.zoneStart = L(0, 960);
    quintuplet.tuplet.zoneLength = 960;
    EXPECT_FALSE(CTrackNoteEditing::AddNote(*track, quintuplet));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 14118);
    EXPECT_EQ(message, "This tuplet would overlap nearby non-tuplet notes");
    EXPECT_TRUE(Bytes() == before);
}

TEST_F(TrackNoteEditingTest, ANoteInsideANoteOfAnotherVoiceGivesThatNoteAPieceThere) {
    CEngraveNote* whole = CTrackNoteEditing::AddNote(*track, At(L(0, 0), 1920, 72, 1));
    ASSERT_TRUE(whole);
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, At(L(0, 480), 480, 48, 2)));
    // Here the long note comes first and the quarter is added later. It gets a new piece where the
    // quarter starts, at 480, but none where the quarter ends, at 960.
    EXPECT_EQ(Pieces(whole), (std::vector<CLocation>{L(0, 0), L(0, 480)}));
}

TEST_F(TrackNoteEditingTest, ATripletMemberAsLongAsTheOneBeforeKeepsItsLength) {
    // Two dotted triplet quarters (480 ticks each) fill a half-note triplet zone.
    SNewNote member = At(L(0, 960), 480, 67);
    member.tuplet.memberCount = 3;
    member.tuplet.zoneStart = L(0, 960);
    member.tuplet.zoneLength = 960;
    // AddNoteToTrack keeps the length hint that is read below, whereas AddNote, used for the same
    // pair in the next measure, keeps none.
    ASSERT_TRUE(CTrackNoteEditing::AddNoteToTrack(*track, member, false)) << GetLastEngineError(nullptr, nullptr);
    member.start = L(0, 1440), member.pitch = 69;
    ASSERT_TRUE(CTrackNoteEditing::AddNoteToTrack(*track, member, false)) << GetLastEngineError(nullptr, nullptr);
    auto hint = [&](LONG at) {
        // Looking without creating keeps the check from adding a record itself; a slice without a
        // record counts as having no hint.
        CTrackMeasureSliceVoice* record = S(0, at)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::No);
        return record ? record->GetCollapsedTie() : 0;
    };
    EXPECT_EQ(hint(960), 0) << "no member before the first";
    // The second member is as long as the one before it, and 480 is that common length.
    EXPECT_EQ(hint(1440), 480);
    EXPECT_EQ(UndoName(song), "Add Note") << "one step with its note";

    // Plain "Add Note", and members of a length that is no plain value, keep none.
    SNewNote again = At(L(1, 960), 480, 67);
    again.tuplet = member.tuplet;
    // The copied tuplet brings the member count and the zone length, but its zone still starts in
    // measure 0 and has to be moved along with the note.
    again.tuplet.zoneStart = L(1, 960);
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, again));
    again.start = L(1, 1440);
    ASSERT_TRUE(CTrackNoteEditing::AddNote(*track, again));
    CTrackMeasureSliceVoice* plain = M(1)->FindOrCreateSlice(T(1440), nullptr, CreateMissing::No)
                                         ->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::No);
    EXPECT_EQ(plain ? plain->GetCollapsedTie() : 0, 0);
}
