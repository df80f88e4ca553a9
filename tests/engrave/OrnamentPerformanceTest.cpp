// Ornament performances: the played figures the factories write for a
// written note or chord, their refusals, and the conversion as one undoable
// step that leaves the song as it was when refused.
#include <tuple>

#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveOrnamentFactory.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/events/EventTempo.h"

using namespace KE;
using namespace KE::test;

namespace {

// One played note: attack tick, pitch, length as written (whole note, all pieces).
using Played = std::tuple<LONG, int, LONG>;

}  // namespace

// Each test writes plain notes, converts them and compares what the track then plays. Ticks are
// absolute here, with 480 to a quarter and 1920 to a measure, so measure 2 starts at 3840.
class OrnamentPerformanceTest : public EngraveFixture {
protected:
    // Every played note of the track that starts in [from, to), in attack order, highest pitch first.
    std::vector<Played> PlayedNotes(LONG from = 0, LONG to = 1 << 30) {
        std::vector<Played> out;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (auto* on = dynamic_cast<CEventNoteOn*>(e); on && on->GetTick() >= from && on->GetTick() < to) {
                // The written length belongs to the engraved piece, not to the played event. An
                // event whose first piece is no engraved note gets -1, which matches none of the
                // expected lengths and so fails the comparison.
                auto* piece = dynamic_cast<CEngraveNote*>(on->GetFirstPiece());
                out.emplace_back(on->GetTick(), on->GetPitch(), piece ? piece->GetWrittenLength(0) : -1);
            }
        // Plain tuple order would put the lowest pitch of a chord first, so the pitch is compared
        // the other way round: a chord at 1920 comes out as 67, 64, 60.
        std::sort(out.begin(), out.end(), [](const Played& a, const Played& b) {
            return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) > std::get<1>(b);
        });
        return out;
    }
    // The release ticks of the played notes in attack order.
    std::vector<LONG> Releases(int pitch) {
        // Takes the notes of one pitch and sorts them by release tick. This equals attack order as
        // long as notes of that pitch do not overlap.
        std::vector<LONG> out;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (auto* on = dynamic_cast<CEventNoteOn*>(e); on && on->GetPitch() == pitch)
                out.push_back(on->GetNoteOffTime());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Opens no step of its own around the call, so a test can see that the conversion makes its
    // own undo step, or none when it refuses.
    bool Convert(const CLocation& at, int type, LONG resolution) {
        return MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(*undo(), *track, at, type, 16, 16, resolution);
    }
    // Comparing the saved song catches a change in anything that is stored, not just in the notes
    // a test thinks of looking at.
    std::vector<std::uint8_t> Bytes() {
        std::vector<std::uint8_t> out;
        song.SaveToMemory(out);
        return out;
    }
};

TEST_F(OrnamentPerformanceTest, MordentOnAQuarterPlaysSixtySixtyThreeSixty) {
    Note(0, 0, 64, L(0, 480));
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentMordentUp, 240));
    // The figure fills the quarter exactly: 60 + 60 + 360 = 480. The resolution of 240 passed in
    // does not set the step, which is 60 here.
    EXPECT_EQ(PlayedNotes(), (std::vector<Played>{{0, 64, 60}, {60, 65, 60}, {120, 64, 360}}))
        << "E, its upper scale neighbour F in C major, E";
    // With true the lookup goes by the main note's place instead of the covered range. A mordent
    // plays its main note first, so tick 0 finds it.
    auto* mordent = dynamic_cast<CEngraveMordent*>(FindEngraveOrnamentAt(*track, L(0, 0), true, nullptr));
    ASSERT_TRUE(mordent);
    EXPECT_EQ(mordent->GetOrnamentType(), kOrnamentMordentUp);
    EXPECT_EQ(mordent->GetEndLocation(), L(0, 480));
}

TEST_F(OrnamentPerformanceTest, ArpeggioOfAHalfNoteChordSpreadsSixtyTicksApart) {
    for (int pitch : {60, 64, 67}) Note(0, 0, pitch, L(0, 960));
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentArpeggioUp, 120));
    // Attack and written length add up to 960 for all three notes: 0 + 960, 60 + 900 and 120 +
    // 840. The bottom note keeps its full length and the later ones lose what they wait.
    EXPECT_EQ(PlayedNotes(), (std::vector<Played>{{0, 60, 960}, {60, 64, 900}, {120, 67, 840}}));
    EXPECT_EQ(Releases(67), std::vector<LONG>{960}) << "all end together";
}

TEST_F(OrnamentPerformanceTest, ArpeggioDownwardStartsOnTheTop) {
    for (int pitch : {60, 64, 67}) Note(0, 0, pitch, L(0, 960));
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentArpeggioDown, 120));
    // Same ticks and lengths as upward, with the pitches handed out from 67 down to 60.
    EXPECT_EQ(PlayedNotes(), (std::vector<Played>{{0, 67, 960}, {60, 64, 900}, {120, 60, 840}}));
}

TEST_F(OrnamentPerformanceTest, TrillOnAHalfNoteAlternatesFromTheMainNote) {
    Note(0, 0, 60, L(0, 960));
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentTrillWavy, 60));
    const std::vector<Played> notes = PlayedNotes();
    ASSERT_EQ(notes.size(), 16u);
    // 960 ticks at a resolution of 60 give 16 notes. Even ones are the main C and odd ones the D
    // above it; the last, number 15, starts at 900 and ends with the written note.
    for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i], Played(LONG(60 * i), i % 2 ? 62 : 60, 60)) << i;
    auto* trill = dynamic_cast<CEngraveTrill*>(FindEngraveOrnamentAt(*track, L(0, 0), true, nullptr));
    ASSERT_TRUE(trill);
    EXPECT_EQ(trill->GetOrnamentType(), kOrnamentTrillWavy);
}

TEST_F(OrnamentPerformanceTest, TurnsFollowTheTempoAndTheirType) {
    struct Case {
        int type;
        LONG length, resolution;
        std::vector<Played> expected;
    };
    // Expected ticks count from the start of the note, and the lengths in a row add up to it: 4 x
    // 120 = 480, 3 x 240 + 1200 = 1920, and 960 + 3 x 120 + 600 = 1920.
    const Case cases[] = {
        // A quarter at 120 beats a minute lasts 0.5 s: the short figure.
        {kOrnamentTurnAtNote, 480, 240, {{0, 62, 120}, {120, 60, 120}, {240, 59, 120}, {360, 60, 120}}},
        // A whole note lasts 2 s: steps of an eighth, the last main note holds.
        {kOrnamentTurnAtNote, 1920, 240, {{0, 62, 240}, {240, 60, 240}, {480, 59, 240}, {720, 60, 1200}}},
        // After the note: the main note held (at most a half), then the figure.
        {kOrnamentTurnAfterNote,
         1920,
         120,
         {{0, 60, 960}, {960, 62, 120}, {1080, 60, 120}, {1200, 59, 120}, {1320, 60, 600}}},
    };
    for (const Case& c : cases) {
        // Setting up again gives each case a fresh song, so notes and ornaments of the row before
        // cannot mix in.
        SetUp();
        // A whole note ends at the start of measure 3, written as L(3, 0) and not as tick 1920 of
        // measure 2.
        Note(2, 0, 60, c.length == 1920 ? L(3, 0) : L(2, c.length));
        ASSERT_TRUE(Convert(L(2, 0), c.type, c.resolution)) << c.type << " " << c.length;
        std::vector<Played> expected;
        // Measure 2 starts at tick 2 x 1920 = 3840, which moves the row's ticks to where
        // PlayedNotes reports them.
        for (auto [tick, pitch, length] : c.expected) expected.emplace_back(tick + 3840, pitch, length);
        EXPECT_EQ(PlayedNotes(3840, 5760), expected) << c.type << " " << c.length;
        CLocation main;
        // Looked up by its start, because a turn at the note has its main note later: at 120 for
        // the quarter and at 240 for the whole note.
        CEngraveOrnament* turn = FindEngraveOrnamentStartingAt(*track, L(2, 0), nullptr);
        ASSERT_TRUE(turn && turn->GetMainNoteLocation(main));
        EXPECT_EQ(main, L(2, c.type == kOrnamentTurnAtNote ? std::get<0>(c.expected[1]) : 0))
            << "type 4 plays it second";
    }
}

TEST_F(OrnamentPerformanceTest, TremolosRepeatAndAlternate) {
    Note(0, 0, 60, L(0, 480));
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentTremoloSingle, 60));
    const std::vector<Played> notes = PlayedNotes();
    ASSERT_EQ(notes.size(), 8u);
    // 480 / 60 gives eight repetitions. Their written length stays the full 60 although they sound
    // for less, as the releases below show.
    for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i], Played(LONG(60 * i), 60, 60));
    const std::vector<LONG> releases = Releases(60);
    // Sounding three quarters of the step, 45 of 60 ticks, leaves a gap before the same key is
    // struck again: the note at 60 ends at 105, the next starts at 120.
    for (size_t i = 0; i < releases.size(); ++i) EXPECT_EQ(releases[i], LONG(60 * i + 45)) << "15 ticks early";

    // Two chords of a quarter each alternate every eighth, each sounding three quarters of it.
    Note(1, 0, 60, L(1, 480));
    Note(1, 480, 67, L(1, 960));
    ASSERT_TRUE(Convert(L(1, 0), kOrnamentTremoloPair, 240));
    // The two quarters cover 1920 to 2880, and a resolution of 240 divides that into four eighths,
    // with the two chords taking turns.
    EXPECT_EQ(PlayedNotes(1920, 3840),
              (std::vector<Played>{{1920, 60, 240}, {2160, 67, 240}, {2400, 60, 240}, {2640, 67, 240}}));
    auto* pair = dynamic_cast<CEngraveTremelo*>(FindEngraveOrnamentStartingAt(*track, L(1, 0), nullptr));
    ASSERT_TRUE(pair);
    // The one ornament covers both written chords, so it ends where the second did.
    EXPECT_EQ(pair->GetEndLocation(), L(1, 960));
    EXPECT_EQ(pair->GetStrokeValue(), 1) << "eighths";
}

TEST_F(OrnamentPerformanceTest, RefusalsLeaveTheSongByteIdentical) {
    struct Case {
        const char* what;
        int type;
        LONG resolution;
        int code;
    };
    // The code tells which rule refused, so a refusal for some other reason fails the test too.
    // The three tremolo rows share one code.
    const Case cases[] = {
        {"two-note chord arpeggio", kOrnamentArpeggioUp, 120, 13111},
        {"mordent on a sixteenth", kOrnamentMordentUp, 60, 17392},
        {"tremolo with room for two", kOrnamentTremoloSingle, 240, 31921},
        {"tremolo resolution below 15", kOrnamentTremoloSingle, 10, 31921},
        {"tremolo resolution 0", kOrnamentTremoloSingle, 0, 31921},
        {"tremolo pair of unequal chords", kOrnamentTremoloPair, 60, 15721},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.type == kOrnamentArpeggioUp) {
            Note(0, 0, 60, L(0, 480));
            Note(0, 0, 64, L(0, 480));
        } else if (c.type == kOrnamentMordentUp) {
            Note(0, 0, 60, L(0, 120));
        } else if (c.type == kOrnamentTremoloPair) {
            Note(0, 0, 60, L(0, 480));
            // The second chord lasts from 480 to 1440, a half against the quarter before it, so
            // the two cannot alternate as a pair.
            Note(0, 480, 64, L(0, 1440));
        } else {
            // At a resolution of 240 the note is a quarter, so 480 / 240 leaves room for just two
            // strokes. The rows with 10 and 0 use an eighth and fail on the resolution itself.
            Note(0, 0, 60, L(0, c.resolution == 240 ? 480 : 240));
        }
        // Taken after the notes are written, so that what is compared is the effect of the refused
        // conversion alone.
        const std::vector<std::uint8_t> before = Bytes();
        const int transactions = undo()->GetCount();
        EXPECT_FALSE(Convert(L(0, 0), c.type, c.resolution)) << c.what;
        EXPECT_EQ(GetLastEngineError(nullptr, nullptr), c.code) << c.what;
        EXPECT_TRUE(Bytes() == before) << c.what;
        // A refused conversion must not leave an empty step behind, which the user would meet as
        // an undo that does nothing.
        EXPECT_EQ(undo()->GetCount(), transactions) << c.what;
        EXPECT_FALSE(FindEngraveOrnamentInRange(*track, L(0, 0), L(8, 0), true, nullptr)) << c.what;
    }
}

TEST_F(OrnamentPerformanceTest, ClampResolutionHalvesDownToTheLimit) {
    EXPECT_EQ(CEngraveOrnamentFactory::ClampResolution(25, 10), 25) << "below 30 it is not halved";
    EXPECT_EQ(CEngraveOrnamentFactory::ClampResolution(480, 300), 240) << "the limit is an eighth at most";
    // Halving goes on while the value is above the limit: 240, 120, 60, and it stops at 60 because
    // reaching the limit is enough.
    EXPECT_EQ(CEngraveOrnamentFactory::ClampResolution(240, 60), 60);
}

TEST_F(OrnamentPerformanceTest, ConversionIsOneNamedStepThatUndoes) {
    Note(0, 0, 64, L(0, 480));
    const std::vector<std::uint8_t> before = Bytes();
    // There is no Begin before this call: the conversion opens and closes its own step, which gets
    // the function's name.
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentMordentDown, 240));
    char name[128] = {};
    undo()->GetUndoName(name, sizeof name);
    EXPECT_STREQ(name, "MaybeConvertNoteOrChordAtLocationToOrnamentPerformance");
    EXPECT_EQ(PlayedNotes().size(), 3u);
    const std::vector<std::uint8_t> converted = Bytes();
    ASSERT_TRUE(undo()->Undo());
    EXPECT_TRUE(Bytes() == before);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_TRUE(Bytes() == converted);

    // Removing it restoring the written note is one step of the caller's.
    Begin("Delete Ornament");
    // Unlike the conversion, removal joins the step the caller has opened, so it has to stand
    // between Begin and End. The undo name checked below shows that it adds no step of its own.
    FindEngraveOrnamentAt(*track, L(0, 0), true, nullptr)->RemoveRestoringNotes(undo());
    End();
    EXPECT_EQ(PlayedNotes(), (std::vector<Played>{{0, 64, 480}}));
    EXPECT_FALSE(FindEngraveOrnamentInRange(*track, L(0, 0), L(8, 0), true, nullptr));
    undo()->GetUndoName(name, sizeof name);
    EXPECT_STREQ(name, "Delete Ornament");
    ASSERT_TRUE(undo()->Undo());
    // One undo brings back both the ornament and its three played notes, down to the same saved
    // bytes.
    EXPECT_TRUE(Bytes() == converted);
}

TEST_F(OrnamentPerformanceTest, RestoringTremoloAndArpeggioGivesTheWrittenChordBack) {
    Note(0, 0, 60, L(0, 480));
    ASSERT_TRUE(Convert(L(0, 0), kOrnamentTremoloSingle, 60));
    for (int pitch : {60, 64, 67}) Note(1, 0, pitch, L(1, 960));
    ASSERT_TRUE(Convert(L(1, 0), kOrnamentArpeggioUp, 120));
    Begin("Delete Ornament");
    // Eight strokes become one quarter again, and below the attacks at 1920, 1980 and 2040 move
    // back to a common 1920. Both removals share one step.
    FindEngraveOrnamentStartingAt(*track, L(0, 0), nullptr)->RemoveRestoringNotes(undo());
    FindEngraveOrnamentStartingAt(*track, L(1, 0), nullptr)->RemoveRestoringNotes(undo());
    End();
    EXPECT_EQ(PlayedNotes(), (std::vector<Played>{{0, 60, 480}, {1920, 67, 960}, {1920, 64, 960}, {1920, 60, 960}}));
}

TEST_F(OrnamentPerformanceTest, TremoloPairsAndTupletsAreRefusedWhereTheyCannotBe) {
    // Nothing after the chord to alternate with.
    Note(0, 0, 60, L(0, 480));
    EXPECT_FALSE(Convert(L(0, 0), kOrnamentTremoloPair, 120));
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 18737);

    // The pair would end inside the next measure.
    Note(2, 1440, 60, L(3, 480))->NormaliseTies(nullptr);
    // This chord is as long as the tied one before it, 960 ticks each, so unequal lengths cannot
    // be the reason for the refusal.
    Note(3, 480, 64, L(3, 1440));
    EXPECT_FALSE(Convert(L(2, 1440), kOrnamentTremoloPair, 120));
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 23886);

    // Laid over two measures by hand, a pair is refused by its creation.
    SOrnamentRecord pair;
    // The record goes straight to AddEngraveOrnament, past the checks of the conversion, to show
    // that creation guards the barline itself with a code of its own.
    pair.start = pair.anchor = L(4, 960);
    pair.end = L(5, 480);
    pair.type = kOrnamentTremoloPair;
    EXPECT_FALSE(AddEngraveOrnament(nullptr, *track, pair));
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 15645);

    // Start off the plain grid (a triplet eighth) and end in another measure.
    SOrnamentRecord tuplet;
    // 160 is a third of a quarter, which puts the start on a triplet eighth; the end in measure 7
    // is the other half of the condition.
    tuplet.start = tuplet.anchor = L(6, 160);
    tuplet.end = L(7, 0);
    tuplet.type = kOrnamentTrill;
    EXPECT_FALSE(AddEngraveOrnament(nullptr, *track, tuplet));
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 23194);
    EXPECT_FALSE(FindEngraveOrnamentInRange(*track, L(0, 0), L(8, 0), true, nullptr));
}

TEST_F(OrnamentPerformanceTest, ATremoloRightAfterAnotherOnTheSameNoteContinuesIt) {
    // Two quarters on the same pitch, the second starting where the first ends, which is what
    // makes the second a continuation.
    for (LONG at : {0, 480}) {
        Note(0, at, 60, L(0, at + 480));
        ASSERT_TRUE(Convert(L(0, at), kOrnamentTremoloSingle, 60));
    }
    auto* second = FindEngraveOrnamentStartingAt(*track, L(0, 480), nullptr);
    ASSERT_TRUE(second);
    auto* note = dynamic_cast<CEngraveNote*>(S(0, 480)->GetFirstNote());
    // Starts at -1 so that the 1 expected below must have been written by IsDisplayedAt.
    int continuation = -1;
    EXPECT_TRUE(second->IsDisplayedAt(L(0, 480), note, continuation));
    EXPECT_EQ(continuation, 1);
    // 540 is 480 + 60, the second stroke of the second tremolo.
    EXPECT_FALSE(second->IsDisplayedAt(L(0, 540), note, continuation)) << "the repetitions are hidden";
}

TEST_F(OrnamentPerformanceTest, ATurnOnATiedNoteStaysInItsFirstMeasure) {
    // The note is 960 ticks long, half of it on either side of the barline, and NormaliseTies
    // makes tied pieces of it there.
    Note(0, 1440, 60, L(1, 480))->NormaliseTies(nullptr);
    ASSERT_TRUE(Convert(L(0, 1440), kOrnamentTurnAfterNote, 120));
    // Figured on the quarter before the barline; the last C runs to the note's end.
    EXPECT_EQ(PlayedNotes(),
              (std::vector<Played>{{1440, 60, 240}, {1680, 62, 60}, {1740, 60, 60}, {1800, 59, 60}, {1860, 60, 540}}));
    CEngraveOrnament* turn = FindEngraveOrnamentStartingAt(*track, L(0, 1440), nullptr);
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->GetEndLocation(), L(1, 480));
    std::vector<CEngraveOrnament*> pieces;
    // The range runs past the barline to L(1, 480), so a piece stands for the ornament in measure
    // 1 although the figure itself was played out before it.
    EXPECT_EQ(turn->CollectContinuationPieces(pieces), 1) << "a piece at the barline";
}
