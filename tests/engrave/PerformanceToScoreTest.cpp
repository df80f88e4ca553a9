// Playing a song as written: the played notes take their written timing,
// grace notes and ornament figures keep theirs, and the caller's
// transaction takes it all back.
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/PerformanceToScore.h"
#include "tests/engrave/EngraveFixture.h"

namespace KE::test {
namespace {

class PerformanceToScoreTest : public EngraveFixture {
protected:
    // A note written from `at` to `end` but played `late` ticks late and `longer` ticks longer.
    CEngraveNote* Played(int measure, LONG at, int pitch, const CLocation& end, LONG late, LONG longer) {
        return CEngraveNote::CreateNote(nullptr, S(measure, at), end, 0, pitch, Tick(L(measure, at)) + late, 100,
                                        Tick(end) + late + longer, 64);
    }
};

TEST_F(PerformanceToScoreTest, PlayedNotesTakeTheirWrittenAttackAndLength) {
    CEngraveNote* early = Played(0, 0, 60, L(0, 480), -7, -100);
    CEngraveNote* late = Played(0, 480, 62, L(0, 960), 25, 40);
    CEngraveNote* exact = Played(0, 960, 64, L(0, 1440), 0, 0);
    // Tied over the barline: one played note to the written end of the last piece.
    CEngraveNote* tied = Played(0, 1440, 65, L(1, 480), 12, -300);
    tied->NormaliseTies(nullptr);
    ASSERT_EQ(Pieces(tied).size(), 2u);
    // Played so late that it starts after its written end.
    CEngraveNote* lagging = Played(1, 480, 67, L(1, 600), 400, 0);

    EXPECT_EQ(SetPerformanceToScore(song, nullptr), 4);
    const struct {
        CEngraveNote* note;
        LONG attack, release;
    } expected[] = {{early, 0, 480}, {late, 480, 960}, {exact, 960, 1440}, {tied, 1440, 2400}, {lagging, 2400, 2520}};
    for (const auto& e : expected) {
        EXPECT_EQ(e.note->GetAttackTime(), e.attack) << int(e.note->GetPitch());
        EXPECT_EQ(e.note->GetReleaseTime(), e.release) << int(e.note->GetPitch());
    }
    EXPECT_EQ(CountNoteOns(), 5);
    EXPECT_EQ(SetPerformanceToScore(song, nullptr), 0) << "a second run finds nothing to do";
}

TEST_F(PerformanceToScoreTest, GraceNotesKeepTheirPlayedTiming) {
    Played(0, 0, 60, L(0, 400), 0, 0);
    CEngraveNote* grace = Played(0, 400, 62, L(0, 480), 30, 0);
    CEngraveNote* main = Played(0, 480, 64, L(0, 960), 20, 0);
    new CEngraveGraceNoteGroup(nullptr, S(0, 480), L(0, 400), L(0, 480), kGraceBeforeBeat, kGraceStemAuto, 1);

    EXPECT_EQ(SetPerformanceToScore(song, nullptr), 1);
    EXPECT_EQ(grace->GetAttackTime(), 430);
    EXPECT_EQ(main->GetAttackTime(), 480) << "the main note is played where it is written";
    EXPECT_EQ(main->GetReleaseTime(), 960);
}

TEST_F(PerformanceToScoreTest, TheCallersTransactionTakesItBack) {
    CEngraveNote* note = Played(0, 480, 60, L(0, 960), 33, 17);
    song.SetUndoEnabled(1);
    Begin("Play as written");
    EXPECT_EQ(SetPerformanceToScore(song, undo()), 1);
    EXPECT_EQ(note->GetAttackTime(), 480);
    song.RollbackTransaction(INT_MAX);
    EXPECT_EQ(note->GetAttackTime(), 480 + 33);
    EXPECT_EQ(note->GetReleaseTime(), 960 + 33 + 17);
}

}  // namespace
}  // namespace KE::test
