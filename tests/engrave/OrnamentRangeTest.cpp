// The engraved ornament's range and its notes: lookups across barlines,
// removal with and without the written note restored, the pitches of a
// figure, neighbour accidentals, splitting, dirty marks and the pieces the
// song model makes again.
#include <tuple>
#include <vector>

#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentSpans.h"
#include "scrivel/engrave/TrackOrnaments.h"

using namespace KE;
using namespace KE::test;

// These tests mostly build ornaments by hand on notes already written as played, so they can check
// the range rules apart from the conversion.
class OrnamentRangeTest : public EngraveFixture {
protected:
    std::vector<std::pair<LONG, int>> Attacks(int measure) {
        std::vector<std::pair<LONG, int>> out;
        for (CTrackMeasureSlice* s = M(measure)->GetFirstSlice(); s; s = s->GetNext())
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if (!n->IsTieContinuation()) out.emplace_back(s->GetValue().ToTicks(), n->GetPitch());
        return out;
    }
    // Writing notes and ornaments leaves marks of its own; clearing them makes sure that the marks
    // seen afterwards come from the call under test.
    void ClearDirty() {
        for (int i = 0; i < track->GetMeasureCount(); ++i) M(i)->SetDirtyFlag(false);
    }
};

TEST_F(OrnamentRangeTest, AnOrnamentReachingBackAcrossTheBarlineIsFound) {
    Note(2, 0, 60, L(2, 480));
    // The constructor hangs the trill on the slice it is given, which is how the lookups below
    // find it. Its anchor is in measure 2 while its range starts in measure 1.
    auto* trill = new CEngraveTrill(nullptr, S(2, 0), L(1, 1440), L(2, 480));
    // The offset is measured from the anchor: tick 1440 of a 1920-tick measure lies 480 before the
    // next one.
    EXPECT_EQ(trill->GetStartOffset(), -480);
    EXPECT_EQ(FindEngraveOrnamentAt(*track, L(1, 1500), false, nullptr), trill);
    // Nothing is anchored in measure 1, so a search of its own slices would miss the trill; the
    // lookup must also look at what reaches back from later measures.
    EXPECT_EQ(FindOrnamentCovering(*M(1), T(1440), false, nullptr), trill);
    EXPECT_EQ(FindOrnamentCovering(*M(1), T(1200), false, nullptr), nullptr);
    EXPECT_EQ(FindEngraveOrnamentAt(*track, L(1, 960), false, nullptr), nullptr);
    // Ranges are half open: L(1, 1440) belongs to the trill and L(2, 480) does not, so two
    // ornaments can meet without both covering the tick.
    EXPECT_EQ(FindEngraveOrnamentAt(*track, L(2, 480), false, nullptr), nullptr) << "the end is not covered";
    EXPECT_EQ(FindEngraveOrnamentAt(*track, L(2, 0), false, RUNTIME_CLASS(CEngraveMordent)), nullptr);
    EXPECT_EQ(FindEngraveOrnamentEndingAt(*track, L(2, 480), nullptr), trill);
    EXPECT_EQ(FindEngraveOrnamentStartingAt(*track, L(1, 1440), RUNTIME_CLASS(CEngraveTrill)), trill);
    EXPECT_EQ(FindEngraveOrnamentInRange(*track, L(0, 0), L(1, 1440), false, nullptr), nullptr);
    // The search range stops exactly where the trill starts. Passing true lets such a touch count,
    // passing false asks for a real overlap.
    EXPECT_EQ(FindEngraveOrnamentInRange(*track, L(0, 0), L(1, 1440), true, nullptr), trill);
}

TEST_F(OrnamentRangeTest, TurnAtTheNoteRestoresOneNoteFromTheStart) {
    // Played D, C, B, C; written as one C with the sign.
    const int figure[] = {62, 60, 59, 60};
    for (int i = 0; i < 4; ++i) Note(0, 120 * i, figure[i], L(0, 120 * (i + 1)));
    auto* turn = new CEngraveTurn(nullptr, S(0, 0), L(0, 0), L(0, 480));
    // The type decides which played note is the main one. For a turn at the note it is the second,
    // so the main pitch is 60 and not the 62 at the start.
    turn->SetOrnamentType(nullptr, kOrnamentTurnAtNote);
    EXPECT_EQ(turn->GetMainPitch(), 60);
    EXPECT_EQ(FindEngraveOrnamentAt(*track, L(0, 120), true, nullptr), turn) << "its main note is played second";
    EXPECT_EQ(FindEngraveOrnamentAt(*track, L(0, 0), true, nullptr), nullptr);
    EXPECT_TRUE(turn->AcceptsPitch(60) && turn->AcceptsPitch(64) && !turn->AcceptsPitch(65));

    Begin("Delete Ornament");
    turn->RemoveRestoringNotes(undo());
    End();
    // The main note was struck at 120 but comes back at 0, because the written note stands at the
    // start of the ornament.
    EXPECT_EQ(Attacks(0), (std::vector<std::pair<LONG, int>>{{0, 60}}));
    auto* note = dynamic_cast<CEngraveNote*>(M(0)->GetFirstSlice()->GetFirstNote());
    ASSERT_TRUE(note);
    // Length, attack and release must all grow together. Keeping those of the second played note
    // would leave a sixteenth where a quarter was written.
    EXPECT_EQ(note->GetWrittenLength(0), 480);
    EXPECT_EQ(note->GetAttackTime(), 0);
    EXPECT_EQ(note->GetReleaseTime(), 480);
    EXPECT_EQ(note->GetVelocity(), 100);
    EXPECT_FALSE(FindEngraveOrnamentInRange(*track, L(0, 0), L(1, 0), true, nullptr));
}

TEST_F(OrnamentRangeTest, MordentRestoresItsMainNoteAndKeepsTheChordAtTheStart) {
    Note(0, 0, 64, L(0, 60));
    // A held bass note that shares the start but is no part of the figure; removing the ornament
    // must leave it alone.
    Note(0, 0, 48, L(0, 480));
    Note(0, 60, 65, L(0, 120));
    Note(0, 120, 64, L(0, 480));
    auto* mordent = new CEngraveMordent(nullptr, S(0, 0), L(0, 0), L(0, 480));
    mordent->SetOrnamentType(nullptr, kOrnamentMordentUp);
    int low = 0, high = 0;
    ASSERT_TRUE(GetOrnamentPitchRange(*track, L(0, 0), L(1, 0), low, high));
    // The range takes in all notes there, the held 48 as well as the figure's top 65. A stretch
    // without notes returns false instead.
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(48, 65));
    EXPECT_FALSE(GetOrnamentPitchRange(*track, L(1, 0), L(2, 0), low, high));

    mordent->Remove(nullptr, true, true, false);
    // The first 64 grows from 60 ticks to 480 and the notes at 60 and 120 go. In the slice the
    // higher pitch comes first, hence 64 before 48.
    EXPECT_EQ(Attacks(0), (std::vector<std::pair<LONG, int>>{{0, 64}, {0, 48}}));
    auto* main = dynamic_cast<CEngraveNote*>(M(0)->GetFirstSlice()->GetFirstNote());
    EXPECT_EQ(main->GetWrittenLength(0), 480);
    EXPECT_EQ(main->GetReleaseTime(), 480);
}

TEST_F(OrnamentRangeTest, ConvertingToNormalNotesKeepsThePlayedFigure) {
    Note(0, 0, 64, L(0, 480));
    ASSERT_TRUE(MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(*undo(), *track, L(0, 0), kOrnamentMordentUp, 16,
                                                                       16, 240));
    Begin("Convert Ornament to Normal Notes");
    // With default options the ornament alone is removed and its three played notes stay as
    // ordinary ones, unlike RemoveRestoringNotes, which puts the single written note back.
    RemoveEngraveOrnamentsInRange(undo(), *track, L(0, 0), L(1, 0), SRemoveOrnamentsOptions());
    End();
    EXPECT_FALSE(FindEngraveOrnamentInRange(*track, L(0, 0), L(8, 0), true, nullptr));
    EXPECT_EQ(Attacks(0), (std::vector<std::pair<LONG, int>>{{0, 64}, {60, 65}, {120, 64}}));
}

TEST_F(OrnamentRangeTest, NeighbourAccidentalsChangeThePlayedNeighbour) {
    // A mordent on E in C major: E F E.
    Note(0, 0, 64, L(0, 60));
    Note(0, 60, 65, L(0, 120));
    Note(0, 120, 64, L(0, 480));
    auto* mordent = new CEngraveMordent(nullptr, S(0, 0), L(0, 0), L(0, 480));
    mordent->SetOrnamentType(nullptr, kOrnamentMordentUp);
    // The sharp belongs to the upper neighbour, so the played F, 65, becomes 66 while both main
    // notes stay at 64.
    mordent->SetAccidentals(nullptr, kAccidentalSharp, kAccidentalNone, true);
    EXPECT_EQ(Attacks(0), (std::vector<std::pair<LONG, int>>{{0, 64}, {60, 66}, {120, 64}}));
    // Without an accidental the neighbour follows the key again, so F sharp returns to F.
    mordent->SetAccidentals(nullptr, kAccidentalNone, kAccidentalNone, true);
    EXPECT_EQ(Attacks(0), (std::vector<std::pair<LONG, int>>{{0, 64}, {60, 65}, {120, 64}}));

    auto* lower = new CEngraveMordent(nullptr, S(1, 0), L(1, 0), L(1, 480));
    lower->SetOrnamentType(nullptr, kOrnamentMordentDown);
    Note(1, 0, 64, L(1, 480));
    // For a mordent downward the notes below the main 64 belong to it and those above do not, so
    // 63 fits and 65 does not.
    EXPECT_TRUE(lower->AcceptsPitch(63));
    EXPECT_TRUE(lower->AcceptsPitch(64));
    EXPECT_FALSE(lower->AcceptsPitch(65));
}

TEST_F(OrnamentRangeTest, SplittingATrillKeepsItsSettings) {
    Note(0, 0, 60, L(1, 0));
    auto* trill = new CEngraveTrill(nullptr, S(0, 0), L(0, 0), L(1, 0));
    trill->SetAccidentals(nullptr, kAccidentalFlat, kAccidentalNone, false);
    trill->SetWavyLine(nullptr, true);
    // Cuts the whole-note trill into 0 to 960 and 960 to the barline. The first object keeps its
    // start, so both halves can be looked up by where they start.
    ASSERT_TRUE(trill->SplitAt(nullptr, L(0, 960)));
    for (const CLocation& at : {L(0, 0), L(0, 960)}) {
        auto* half = dynamic_cast<CEngraveTrill*>(FindEngraveOrnamentStartingAt(*track, at, nullptr));
        ASSERT_TRUE(half);
        // The type was never set directly: SetWavyLine is what made this a wavy trill, and both
        // halves must carry it on.
        EXPECT_EQ(half->GetOrnamentType(), kOrnamentTrillWavy);
        bool noLower = false, noUpper = false;
        int upper = 0, lower = 0;
        ASSERT_TRUE(half->GetAccidentals(noLower, noUpper, upper, lower));
        EXPECT_EQ(upper, kAccidentalFlat);
        // A trill alternates with its upper neighbour alone, so the lower one is reported as
        // absent.
        EXPECT_TRUE(noLower);
    }
    // After the split this half ends at 960, so cutting there again would leave nothing on the
    // right, and SplitAt refuses.
    auto* first = FindEngraveOrnamentStartingAt(*track, L(0, 0), nullptr);
    EXPECT_FALSE(first->SplitAt(nullptr, L(0, 960))) << "a split at the end makes no empty half";
}

TEST_F(OrnamentRangeTest, DirtyMarksReachTheMeasuresOfTheRange) {
    Note(4, 0, 60, L(6, 480))->NormaliseTies(nullptr);
    auto* trill = new CEngraveTrill(nullptr, S(4, 0), L(4, 0), L(6, 480));
    ClearDirty();
    // The measure passed in is left unmarked while the others in the range, 4 and 6, are marked.
    // Measure 3 lies outside and stays as it was.
    trill->FlushPendingDirty(M(5));
    EXPECT_TRUE(M(4)->IsDirty() && M(6)->IsDirty());
    EXPECT_FALSE(M(5)->IsDirty() || M(3)->IsDirty());

    ClearDirty();
    trill->Delete(nullptr, 1);
    // Deleting reaches one measure further back than flushing does, so a change in the range alone
    // does not explain this mark.
    EXPECT_TRUE(M(3)->IsDirty()) << "the measure before the anchor's";
    EXPECT_TRUE(M(4)->IsDirty());
}

TEST_F(OrnamentRangeTest, TheSongModelRemakesContinuationPieces) {
    Note(0, 0, 60, L(3, 0))->NormaliseTies(nullptr);
    SOrnamentRecord r;
    r.start = r.anchor = L(0, 0);
    r.end = L(3, 0);
    r.type = kOrnamentTrill;
    ASSERT_TRUE(AddEngraveOrnament(nullptr, *track, r));
    CEngraveOrnament* trill = FindEngraveOrnamentStartingAt(*track, L(0, 0), RUNTIME_CLASS(CEngraveTrill));
    std::vector<CEngraveOrnament*> pieces;
    // The range crosses the barlines of measures 1 and 2 and gets a piece at either. It ends
    // exactly at L(3, 0), which is not covered, so measure 3 has none.
    ASSERT_EQ(trill->CollectContinuationPieces(pieces), 2);
    EXPECT_TRUE(pieces[0]->IsContinuationPiece());
    EXPECT_EQ(pieces[1]->GetAnchorLocation(), L(2, 0));

    Begin();
    track->RegenerateOrnamentNotes(undo(), 0, 2);
    End();
    // Regenerating replaces the pieces, so the pointers collected before it must not be used
    // again.
    pieces.clear();
    EXPECT_EQ(trill->CollectContinuationPieces(pieces), 2);
    EXPECT_TRUE(trill->HasContinuationPieces());
    // One trill and two pieces make 3. Pieces left over from before would raise the count to 5,
    // which asking the trill for its pieces might not show.
    int count = 0;
    for (int i = 0; i < 3; ++i)
        for (CTrackMeasureSlice* s = M(i)->GetFirstSlice(); s; s = s->GetNext())
            for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) ++count;
    EXPECT_EQ(count, 3) << "the old pieces are gone";
}

TEST_F(OrnamentRangeTest, AccidentalsShownFollowTheNeighbourPlayed) {
    // Trills on E (written on the bottom line of the treble staff) in C major.
    for (int measure : {0, 1})
        for (int i = 0; i < 8; ++i) Note(measure, 60 * i, i % 2 ? (measure ? 66 : 65) : 64, L(measure, 60 * (i + 1)));
    for (int measure : {0, 1}) {
        auto* trill = new CEngraveTrill(nullptr, S(measure, 0), L(measure, 0), L(measure, 480));
        // A trill just made has not worked out its accidentals yet; RefreshAccidentals does so and
        // clears the request.
        EXPECT_TRUE(trill->NeedsAccidentalRefresh());
        trill->RefreshAccidentals(nullptr, 'E', 8);
        EXPECT_FALSE(trill->NeedsAccidentalRefresh());
        bool noLower = false, noUpper = false;
        int upper = 0, lower = 0;
        ASSERT_TRUE(trill->GetAccidentals(noLower, noUpper, upper, lower));
        // The sign comes from the neighbour that is really played: 65 in measure 0 needs none in C
        // major, 66 in measure 1 needs a sharp.
        EXPECT_EQ(upper, measure ? int(kAccidentalSharp) : int(kAccidentalNone)) << "F is in the key, F sharp is not";
    }
}

TEST_F(OrnamentRangeTest, RegionCopiesTakeTheOrnamentsAlong) {
    Note(0, 0, 64, L(0, 480));
    ASSERT_TRUE(MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(*undo(), *track, L(0, 0), kOrnamentMordentDown,
                                                                       16, 16, 240));
    Note(0, 960, 60, L(1, 960))->NormaliseTies(nullptr);
    auto* trill = new CEngraveTrill(nullptr, S(0, 960), L(0, 960), L(1, 960));
    trill->SetWavyLine(nullptr, true);
    trill->SetAccidentals(nullptr, kAccidentalSharp, kAccidentalNone, false);

    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // The copies land in measures 2 and 3, so the new track must have those measures before
    // anything is pasted.
    other->EnsureMeasureCount(nullptr, 8);
    Begin("Paste");
    // The range of two measures moves by 2 x 1920 = 3840 ticks, so L(0, 960) becomes L(2, 960) and
    // L(1, 960) becomes L(3, 960).
    other->CopyAttachedObjects(undo(), track, L(0, 0), L(2, 0), 2 * 1920);
    End();
    auto* mordent = dynamic_cast<CEngraveMordent*>(FindEngraveOrnamentStartingAt(*other, L(2, 0), nullptr));
    ASSERT_TRUE(mordent);
    EXPECT_EQ(mordent->GetOrnamentType(), kOrnamentMordentDown);
    EXPECT_EQ(mordent->GetEndLocation(), L(2, 480));
    auto* copy = dynamic_cast<CEngraveTrill*>(FindEngraveOrnamentStartingAt(*other, L(2, 960), nullptr));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetOrnamentType(), kOrnamentTrillWavy);
    EXPECT_EQ(copy->GetEndLocation(), L(3, 960));
    std::vector<CEngraveOrnament*> pieces;
    // The copied trill crosses the barline at L(3, 0), so it needs a piece there as the source has
    // one at L(1, 0).
    EXPECT_EQ(copy->CollectContinuationPieces(pieces), 1) << "made again at the barline of the copy";
    bool noLower = false, noUpper = false;
    int upper = 0, lower = 0;
    copy->GetAccidentals(noLower, noUpper, upper, lower);
    EXPECT_EQ(upper, kAccidentalSharp);
}

TEST_F(OrnamentRangeTest, ADirectOrnamentMustNotOverlapAnother) {
    // Sixteen notes of 60 ticks, alternating 72 and 74, fill the 960 ticks that the trill will
    // cover.
    for (int i = 0; i < 16; ++i) Note(0, 60 * i, 72 + 2 * (i % 2), L(0, 60 * (i + 1)));
    SOrnamentRecord trill;
    trill.start = trill.anchor = L(0, 0);
    trill.end = L(0, 960);
    trill.type = kOrnamentTrill;
    ASSERT_TRUE(AddEngraveOrnament(nullptr, *track, trill));
    // A piece made directly over the trill is refused; the driver's own
    // pieces of a new ornament are not.
    SOrnamentRecord piece = trill;
    piece.start = piece.anchor = L(0, 480);
    piece.end = L(0, 720);
    piece.type = kOrnamentTremoloSingle;
    piece.direct = true;
    // Clears the last error first, so the code and message read below can only come from this
    // refusal.
    SetLastEngineError(0, "", "");
    EXPECT_FALSE(AddEngraveOrnament(nullptr, *track, piece));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 18888);
    EXPECT_EQ(message, "Cannot add new ornament that overlaps an existing ornament.");
    EXPECT_FALSE(FindEngraveOrnamentStartingAt(*track, L(0, 480), nullptr));
    // The same record moved to where the trill ends. As the end is not covered, this touches the
    // trill without overlapping it.
    piece.start = piece.anchor = L(0, 960);
    piece.end = L(0, 1440);
    Note(0, 960, 72, L(0, 1440));
    EXPECT_TRUE(AddEngraveOrnament(nullptr, *track, piece)) << "next to the trill";
}

// An engraving run remembers which measures hold no ornament: asked in any
// order it finds what a walk finds, and a later run sees ornaments added since.
TEST_F(OrnamentRangeTest, AnEngravingRunFindsTheOrnamentsAWalkFinds) {
    Note(2, 0, 60, L(2, 480));
    new CEngraveTrill(nullptr, S(2, 0), L(1, 1440), L(2, 480));
    Note(4, 0, 62, L(6, 480))->NormaliseTies(nullptr);
    new CEngraveTrill(nullptr, S(4, 0), L(4, 0), L(6, 480));
    // Spans are turned into tuples so that two results can be compared as a whole: same ornament,
    // same start, same end, same order.
    auto spansOf = [&](int index) {
        std::vector<std::tuple<CEngraveOrnament*, CLocation, CLocation>> out;
        for (const SOrnamentSpan& s : OrnamentsOver(*track, index)) out.emplace_back(s.ornament, s.start, s.end);
        return out;
    };
    // Walked with no scan scope alive, these results are the reference for the remembered ones.
    std::vector<std::vector<std::tuple<CEngraveOrnament*, CLocation, CLocation>>> walked;
    for (int i = 0; i < 8; ++i) walked.push_back(spansOf(i));
    // Measure 1 is reached from an anchor in the next measure and measure 5 lies in the middle of
    // a long trill, two places where a wrong memory of an empty measure would lose an ornament.
    ASSERT_EQ(walked[1].size(), 1u);
    ASSERT_EQ(walked[5].size(), 1u);
    {
        COrnamentScanScope run;
        // The order jumps back and forth, and 7 and 5 come twice so that they are also asked once
        // the run has looked at them before.
        for (int i : {7, 0, 5, 3, 6, 1, 4, 2, 7, 5}) EXPECT_EQ(spansOf(i), walked[size_t(i)]) << "measure " << i;
    }
    {
        COrnamentScanScope run;
        // Makes a run learn that measure 7 is empty before the trill is added there.
        EXPECT_TRUE(spansOf(7).empty());
    }
    Note(7, 0, 64, L(7, 480));
    auto* added = new CEngraveTrill(nullptr, S(7, 0), L(7, 0), L(7, 480));
    // What a run remembers ends with its scope. The trill was added between two scopes, so this
    // new one must look at measure 7 afresh.
    COrnamentScanScope run;
    const auto spans = spansOf(7);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(std::get<0>(spans[0]), added);
}
