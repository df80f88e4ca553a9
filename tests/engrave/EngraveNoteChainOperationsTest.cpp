// The structural edits' note-chain operations on real engraved notes: ties
// joined and broken across barlines, a note absorbed into a tied chain,
// deleting a chain in a chord and beside another voice, and the region edits
// that reach them (deleting and inserting time, copying a tied note).
#include <algorithm>
#include <tuple>
#include <vector>

#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveNoteChainOperations.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/VoiceGroups.h"

namespace KE::test {
namespace {

// One played note of the track: attack, release, pitch.
using ChainPlayed = std::tuple<std::int32_t, std::int32_t, int>;

// Reads the notes from the event stream, so it shows what is heard, independent of how the pieces
// are written. A note-on without its note-off gets release -1. Sorting by attack, release and
// pitch keeps the order of simultaneous events from affecting a comparison.
std::vector<ChainPlayed> ChainPlayedOf(CTrack* t) {
    std::vector<ChainPlayed> out;
    for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* on = dynamic_cast<CEventNoteOn*>(e))
            out.emplace_back(on->GetTick(), on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1, on->GetPitch());
    std::sort(out.begin(), out.end());
    return out;
}

class EngraveNoteChainOperationsTest : public EngraveFixture {
protected:
    CNoteChainOperations& Ops() { return CNoteChainOperations::Get(); }
    // The cast relies on the track holding engraved notes only. If no note matches, the result is
    // null, which the tests use to check that a note is gone. With kVoiceAny the voice plays no
    // part in the search.
    CEngraveNote* At(const CLocation& at, int pitch, int voice = kVoiceAny) {
        return static_cast<CEngraveNote*>(track->FindNoteAt(at, pitch, voice));
    }
    // A note written from `at` to `end` with a tied piece in every measure it crosses.
    CEngraveNote* Held(const CLocation& at, const CLocation& end, int pitch, int voice = 0) {
        // The note is first written as one long piece, and NormaliseTies then divides it. L(0,
        // 960) to L(2, 960), for example, becomes pieces at 0:960, 1:0 and 2:0. The pointer
        // returned is the first piece.
        CEngraveNote* n = Note(at.m_measure, at.m_slice.ToTicks(), pitch, end, voice, undo());
        Ops().NormaliseTies(undo(), n);
        return n;
    }
    // Every measure of the track passes the entry check.
    void ExpectEntryChecksPass() {
        // CreateMissing::No keeps the check from adding measures to the track it examines, and the
        // trace names the measure that failed.
        for (int i = 0; i < track->GetMeasureCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NO_THROW(track->GetMeasure(i, nullptr, CreateMissing::No)->EntryCheck(true, true));
        }
    }
};

TEST_F(EngraveNoteChainOperationsTest, TheEngravedLayerRegistersItsOperations) {
    EXPECT_EQ(&CNoteChainOperations::Get(), &CEngraveNoteChainOperations::Instance());
}

TEST_F(EngraveNoteChainOperationsTest, ATieJoinedAcrossABarlineIsOneNoteAndBreaksBackIntoTwo) {
    Begin("Notes");
    // The first note ends exactly where the second begins, at the barline on tick 1920. Joining
    // depends on this, as the attempt with a later note shows.
    CEngraveNote* first = Held(L(0, 960), L(1, 0), 60);
    CEngraveNote* second = Held(L(1, 0), L(1, 960), 60);
    End();
    const auto twoNotes = ChainPlayedOf(track);
    ASSERT_EQ(twoNotes, (std::vector<ChainPlayed>{{960, 1920, 60}, {1920, 2880, 60}}));

    Begin("Join");
    // After the join, `second` lives on as the later piece of the chain, but its own attack at
    // 1920 is gone and the first note sounds through to 2880. The last argument marks the tie as
    // set by the user.
    Ops().JoinTiedPiece(undo(), second, first, true);
    End();
    EXPECT_EQ(ChainPlayedOf(track), (std::vector<ChainPlayed>{{960, 2880, 60}}));
    EXPECT_EQ(Pieces(first), (std::vector<CLocation>{L(0, 960), L(1, 0)}));
    EXPECT_EQ(first->GetWrittenEnd(), L(1, 960));
    EXPECT_TRUE(second->IsTiedFromPrevious());
    EXPECT_TRUE(second->HasUserTie());
    ExpectEntryChecksPass();

    // A note that does not start where the chain ends is left alone.
    Begin("Not joined");
    CEngraveNote* apart = Held(L(2, 0), L(2, 480), 60);
    // The chain ends at tick 2880 and this note starts at 3840, so the call changes nothing and
    // does not throw. The Undo that follows takes the extra note away, so that the later undo
    // steps match the edits above.
    Ops().JoinTiedPiece(undo(), apart, first, false);
    End();
    EXPECT_EQ(apart->GetPrevNotePiece(), nullptr);
    ASSERT_TRUE(undo()->Undo());

    Begin("Break");
    // The two numbers are the new attack of the second note and the new release of the first.
    // Releasing at 1900 leaves a gap of 20 ticks in playback, while the first note is still
    // written up to the barline.
    Ops().BreakTieBefore(undo(), second, 1920, 1900);
    End();
    EXPECT_EQ(ChainPlayedOf(track), (std::vector<ChainPlayed>{{960, 1900, 60}, {1920, 2880, 60}}));
    EXPECT_EQ(first->GetWrittenEnd(), L(1, 0));
    EXPECT_EQ(second->GetPrevNotePiece(), nullptr);
    EXPECT_FALSE(second->IsTiedFromPrevious());
    ExpectEntryChecksPass();

    // Each edit is one undo step back.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(ChainPlayedOf(track), (std::vector<ChainPlayed>{{960, 2880, 60}}));
    // Starting from the second piece still lists the chain from its beginning, which shows that
    // the undo restored the link between the pieces in both directions.
    EXPECT_EQ(Pieces(second), (std::vector<CLocation>{L(0, 960), L(1, 0)}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(ChainPlayedOf(track), twoNotes);
    EXPECT_EQ(first->GetWrittenEnd(), L(1, 0));
    EXPECT_EQ(second->GetPrevNotePiece(), nullptr);
    // Breaking before a first piece is a broken invariant.
    EXPECT_THROW(Ops().BreakTieBefore(nullptr, first, 960, 960), COndrelException);
}

TEST_F(EngraveNoteChainOperationsTest, AChainAbsorbsTheNoteAfterItAndItsChordPartnerStays) {
    Begin("Notes");
    CEngraveNote* chain = Held(L(0, 960), L(1, 480), 60);
    CEngraveNote* later = Held(L(1, 480), L(1, 960), 60);
    CEngraveNote* partner = Held(L(1, 480), L(1, 960), 64);
    End();
    ASSERT_EQ(Pieces(chain), (std::vector<CLocation>{L(0, 960), L(1, 0)}));

    Begin("Absorb");
    // The chain's last piece is passed, because that is the one that grows: it now runs from 1:0
    // to 1:960 and no third piece is added. The sound takes over the release of the absorbed note,
    // 2880.
    Ops().AbsorbNote(undo(), chain->GetLastPiece(), later);
    End();
    EXPECT_EQ(ChainPlayedOf(track), (std::vector<ChainPlayed>{{960, 2880, 60}, {2400, 2880, 64}}));
    EXPECT_EQ(Pieces(chain), (std::vector<CLocation>{L(0, 960), L(1, 0)}));
    EXPECT_EQ(chain->GetWrittenEnd(), L(1, 960));
    EXPECT_EQ(chain->GetLastPiece()->GetWrittenEnd(), L(1, 960));
    EXPECT_EQ(At(L(1, 480), 64), partner);
    // The absorbed note has left the slice at 1:480, but the slice must stay because the other
    // chord note still starts there.
    EXPECT_EQ(At(L(1, 480), 60), nullptr);
    ExpectEntryChecksPass();

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(ChainPlayedOf(track), (std::vector<ChainPlayed>{{960, 2400, 60}, {2400, 2880, 60}, {2400, 2880, 64}}));
    EXPECT_EQ(chain->GetWrittenEnd(), L(1, 480));
    EXPECT_EQ(At(L(1, 480), 60), later);
}

TEST_F(EngraveNoteChainOperationsTest, DeletingAPieceTakesItsWholeChainOnlyInItsVoice) {
    Begin("Notes");
    // The lower voice holds the upper chord's lower pitch from beat 2; the
    // upper voice's two-note chord is tied over it.
    CEngraveNote* lower = Held(L(0, 480), L(0, 1440), 60, kVoiceLower);
    // Both voices now have a note of pitch 60 at tick 480, so a search by place and pitch alone is
    // ambiguous and the checks below name the voice.
    Held(L(0, 0), L(0, 960), 60, kVoiceUpper);
    CEngraveNote* upperTop = Held(L(0, 0), L(0, 960), 64, kVoiceUpper);
    End();
    // The upper notes are cut at tick 480, where the lower voice's note starts, so the chain to be
    // deleted really has two pieces.
    ASSERT_EQ(Pieces(upperTop), (std::vector<CLocation>{L(0, 0), L(0, 480)}));
    const auto before = ChainPlayedOf(track);

    Begin("Delete");
    // The second piece is passed, not the first. The whole chain goes, including the piece at tick
    // 0, while the chord partner at 64 and the lower voice's 60 keep both their pieces and their
    // sound.
    Ops().DeleteNote(undo(), At(L(0, 480), 60, kVoiceUpper));
    End();
    EXPECT_EQ(ChainPlayedOf(track), (std::vector<ChainPlayed>{{0, 960, 64}, {480, 1440, 60}}));
    EXPECT_EQ(At(L(0, 0), 60), nullptr);
    EXPECT_EQ(At(L(0, 480), 60, kVoiceUpper), nullptr);
    EXPECT_EQ(At(L(0, 480), 60, kVoiceLower), lower);
    EXPECT_EQ(Pieces(upperTop), (std::vector<CLocation>{L(0, 0), L(0, 480)}));

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(ChainPlayedOf(track), before);
    ASSERT_NE(At(L(0, 480), 60, kVoiceUpper), nullptr);
    EXPECT_EQ(At(L(0, 480), 60, kVoiceUpper)->GetFirstPiece(), At(L(0, 0), 60, kVoiceUpper));
}

TEST_F(EngraveNoteChainOperationsTest, DeletingOrInsertingTimeInsideAHeldNoteKeepsOneTiedNote) {
    // The held note sounds from 960 to 4800, and the edited region, measure 1, lies wholly inside
    // it. Taking out 1920 ticks gives a release of 2880 and putting them in gives 6720; the attack
    // never moves.
    struct Case {
        const char* name;
        bool insert;
        std::vector<ChainPlayed> played;
        std::vector<CLocation> pieces;
        CLocation end;
    } const cases[] = {
        {"delete measure 1", false, {{960, 2880, 60}}, {L(0, 960), L(1, 0)}, L(1, 960)},
        {"insert a measure at 1", true, {{960, 6720, 60}}, {L(0, 960), L(1, 0), L(2, 0), L(3, 0)}, L(3, 960)},
    };
    Begin("Notes");
    // Beat 3 of measure 0 to beat 3 of measure 2.
    Held(L(0, 960), L(2, 960), 60);
    End();
    const auto before = ChainPlayedOf(track);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(c.name);
        if (c.insert)
            track->InsertTime(L(1, 0), L(2, 0), false);
        else
            track->DeleteTime(L(1, 0), L(2, 0));
        // End has to report 1 for the whole edit, however many pieces were cut and tied again, so
        // that the one Undo at the bottom of the loop restores the starting state for the next
        // case.
        ASSERT_EQ(End(), 1);
        EXPECT_EQ(ChainPlayedOf(track), c.played);
        CEngraveNote* note = At(L(0, 960), 60);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(Pieces(note), c.pieces);
        EXPECT_EQ(note->GetWrittenEnd(), c.end);
        ExpectEntryChecksPass();
        ASSERT_TRUE(undo()->Undo());
        EXPECT_EQ(ChainPlayedOf(track), before);
    }
}

TEST_F(EngraveNoteChainOperationsTest, ACopiedRegionCutsTheTieIntoItAndLeavesTheSourceTied) {
    // The clipboard copies the part's staves.
    track = song.GetConductor()->CreateTrack(nullptr, true, Placement::After, nullptr);
    // `track` now points to the new track, so Held and At work on it from here on. Eight measures
    // give the copied region, measure 3, a place to exist before the note is written.
    track->EnsureMeasureCount(nullptr, 8);
    Begin("Notes");
    CEngraveNote* note = Held(L(2, 960), L(3, 960), 60);
    End();
    const auto before = ChainPlayedOf(track);
    // Taken after the notes are written, so that the last check can show that copying adds no undo
    // step.
    const int steps = undo()->GetCount();

    CClipboard clipboard;
    ASSERT_EQ(clipboard.Copy(nullptr, L(3, 0), L(4, 0), 0, false, track, track, song.GetCurrentStaffArrangement()), 1);
    POSITION pos = nullptr;
    clipboard.GetTrackList()->GetFirstTrack(pos);
    CTrack* copied = clipboard.GetTrackList()->GetNextTrack(pos);
    ASSERT_NE(copied, nullptr);
    // The copied region is moved to start at measure 0, so the piece that stood at 3:0 is looked
    // for at 0:0.
    auto* head = static_cast<CEngraveNote*>(copied->FindNoteAt(L(0, 0), 60, kVoiceAny));
    ASSERT_NE(head, nullptr);
    // In the source this piece continues a note begun at 2:960, which was not copied. It must
    // become a first piece with an attack of its own, or the copy would hold a tie from nothing
    // and stay silent.
    EXPECT_EQ(head->GetPrevNotePiece(), nullptr);
    EXPECT_FALSE(head->IsTiedFromPrevious());
    EXPECT_EQ(head->GetWrittenEnd(), L(0, 960));
    EXPECT_EQ(ChainPlayedOf(copied), (std::vector<ChainPlayed>{{0, 960, 60}}));

    // Cutting the tie may touch the copy only: the source keeps both pieces and plays as before.
    EXPECT_EQ(Pieces(note), (std::vector<CLocation>{L(2, 960), L(3, 0)}));
    EXPECT_EQ(ChainPlayedOf(track), before);
    EXPECT_EQ(undo()->GetCount(), steps);
}

}  // namespace
}  // namespace KE::test
