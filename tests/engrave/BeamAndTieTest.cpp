// Written values, beams and tied continuations of whole measures.
#include <gtest/gtest.h>

#include <utility>

#include "MeasureBuilder.h"
#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using namespace KE::test;

namespace {

// Builds single measures from a meter, a beat grouping and chords given by position and length in
// ticks, runs the beaming step and checks written values, flags, ties and beams. A quarter is 480
// ticks, so a 4/4 measure holds 1920. Chords are known by their index, which beam nodes and head
// references also use. Tied continuations are appended as further chords; what passes the barline
// goes to a carried list, and ContinueFromMeasureBefore brings such a part into the next measure,
// which has to happen before that measure is beamed.
SWrittenMeasure Eighths(const CMeterDef& meter, const CMeterDef& grouping) {
    SWrittenMeasure m = Measure(meter, grouping);
    for (LONG at = 0; at < m.length; at += 240) AddChord(m, at, 240, {60 + int(at / 240)});
    BeamAndTie(m, {});
    return m;
}

}  // namespace

TEST(BeamAndTie, EighthsAreBeamedByBeatGroup) {
    using Beams = std::vector<std::vector<LONG>>;
    const CMeterDef four(4, 4);
    // The grouping decides, not the meter alone: the same eight eighths give two beams of four
    // under 2+2 and four beams of two under 1+1+1+1.
    EXPECT_EQ(BeamPositions(Eighths(four, Grouping({2, 2}, 4))), (Beams{{0, 240, 480, 720}, {960, 1200, 1440, 1680}}));
    EXPECT_EQ(BeamPositions(Eighths(four, Grouping({1, 1, 1, 1}, 4))),
              (Beams{{0, 240}, {480, 720}, {960, 1200}, {1440, 1680}}));
    EXPECT_EQ(BeamPositions(Eighths(CMeterDef(6, 8), Grouping({3, 3}, 8))), (Beams{{0, 240, 480}, {720, 960, 1200}}));

    const SWrittenMeasure m = Eighths(four, Grouping({2, 2}, 4));
    const SWrittenBeam& first = m.beams[0];
    // The outer counts are lines beside a chord that reach no neighbour, the inner ones lines
    // shared with it. Plain eighths have no outer line at the ends and one inner line between
    // chords.
    EXPECT_EQ(first.nodes.front().leftOuter, 0);
    EXPECT_EQ(first.nodes.back().rightOuter, 0);
    EXPECT_EQ(first.nodes[1].leftInner, 1);
    EXPECT_EQ(first.LineCount(), 1);
    for (const SWrittenChord& c : m.chords) {
        EXPECT_EQ(c.flagCount, 1);
        EXPECT_EQ(c.writtenDuration, 240);
    }
}

TEST(BeamAndTie, DottedQuarterOnBeatTwoIsAQuarterTiedToAnEighth) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    AddChord(m, 0, 480, {60});
    // Lasts from 480 to 1200 and so crosses 960, where the second group of 2+2 starts. It is cut
    // there into 480 ticks and a tied 240.
    const int dotted = AddChord(m, 480, 720, {64, 62});
    const int eighth = AddChord(m, 1200, 240, {65});
    AddChord(m, 1440, 480, {67});
    BeamAndTie(m, {});
    EXPECT_EQ(m.chords[size_t(dotted)].writtenDuration, 480);
    EXPECT_EQ(m.chords[size_t(dotted)].flagCount, 0);
    // Four chords were added, so the continuation has index 4. It stands at the end of the list
    // although its position, 960, comes before that of chords 2 and 3.
    ASSERT_EQ(m.chords.size(), 5u);
    const SWrittenChord& tied = m.chords[4];
    EXPECT_TRUE(tied.continuation);
    EXPECT_EQ(tied.position, 960);
    EXPECT_EQ(tied.duration, 240);
    EXPECT_EQ(tied.writtenDuration, 240);
    EXPECT_EQ(tied.flagCount, 1);
    ASSERT_EQ(tied.heads.size(), 2u);
    EXPECT_EQ(tied.heads[0].pitch, 64);
    // A reference is a chord index and a head index. The links run both ways and head by head, so
    // a chord of two notes gets two separate ties.
    EXPECT_EQ(tied.heads[1].tiedFrom, (SHeadRef{dotted, 1}));
    EXPECT_EQ(m.chords[size_t(dotted)].heads[0].tiedTo, (SHeadRef{4, 0}));
    // The tied eighth and the eighth after it share a beam.
    ASSERT_EQ(m.beams.size(), 1u);
    EXPECT_EQ(BeamPositions(m)[0], (std::vector<LONG>{960, 1200}));
    EXPECT_EQ(m.chords[size_t(eighth)].beam, 0);
}

TEST(BeamAndTie, ValuesThatStayWhole) {
    struct Case {
        const char* what;
        CMeterDef grouping;
        LONG position, duration, written;
        // The flag count is -1 for a half, 0 for a quarter and one more for each shorter value, so
        // an eighth has 1. Dots do not change it: the dotted half has -1 too.
        int flags, dots;
    };
    const Case cases[] = {
        {"a half on beat 2 of 2+2", Grouping({2, 2}, 4), 480, 960, 960, -1, 0},
        {"a quarter on the second eighth of 1+1+1+1", Grouping({1, 1, 1, 1}, 4), 240, 480, 480, 0, 0},
        {"a remainder of 15 ticks is not written", Grouping({2, 2}, 4), 0, 495, 480, 0, 0},
        {"a dotted half at the start", Grouping({2, 2}, 4), 0, 1440, 1440, -1, 1},
    };
    // The half from 480 to 1440 runs over the group's start at 960, and the quarter from 240 to
    // 720 over the beat at 480, yet neither is cut. The 15 ticks left over from 495 become neither
    // a tie nor a carried part.
    for (const Case& c : cases) {
        SWrittenMeasure m = Measure(CMeterDef(4, 4), c.grouping);
        AddChord(m, c.position, c.duration, {60});
        BeamAndTie(m, {});
        ASSERT_EQ(m.chords.size(), 1u) << c.what;
        EXPECT_EQ(m.chords[0].writtenDuration, c.written) << c.what;
        EXPECT_EQ(m.chords[0].flagCount, c.flags) << c.what;
        EXPECT_EQ(m.chords[0].dots, c.dots) << c.what;
        EXPECT_TRUE(m.carried.empty()) << c.what;
    }
}

TEST(BeamAndTie, APartPastTheBarlineContinuesInTheNextMeasure) {
    // A trill lasting 900 ticks from beat 4 is written as a double-dotted
    // quarter and 60 ticks more, which fall into the next measure.
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    const int c = AddChord(m, 1440, 480, {60, 55});
    // This length takes the place of the plain 480, so the chord sounds until 1440 + 900 = 2340,
    // which is 420 ticks past the barline.
    m.chords[size_t(c)].durationWithOrnaments = 900;
    BeamAndTie(m, {});
    EXPECT_EQ(m.chords[size_t(c)].writtenDuration, 840);
    // Not a plain count of dots: 840 is 480 + 240 + 120, a quarter with two dots, and reads 3,
    // while the dotted half above reads 1.
    EXPECT_EQ(m.chords[size_t(c)].dots, 3);
    ASSERT_EQ(m.carried.size(), 1u);
    // The written part ends at 1440 + 840 = 2280. Less the measure's 1920 ticks, that is 360 in
    // the next measure, and 900 - 840 leaves 60 ticks to write there.
    EXPECT_EQ(m.carried[0].position, 360);
    EXPECT_EQ(m.carried[0].duration, 60);
    ASSERT_EQ(m.carried[0].heads.size(), 2u);
    EXPECT_TRUE(m.carried[0].heads[1].tiedFromEarlierMeasure);
    EXPECT_TRUE(m.chords[size_t(c)].heads[0].tiedToNextMeasure);
}

TEST(BeamAndTie, ThePartPastTheBarlineIsWrittenInTheNextMeasure) {
    SWrittenMeasure before = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    const int c = AddChord(before, 1440, 480, {60, 55});
    before.chords[size_t(c)].durationWithOrnaments = 900;
    BeamAndTie(before, {});
    // Set by hand to 10 and 13, so that the check below can tell which head each continued one
    // took its position from.
    for (size_t h = 0; h < 2; ++h) before.chords[size_t(c)].heads[h].staffPosition = 10 + int(h) * 3;

    // The next measure's rest from the point on starts after the part.
    SWrittenMeasure next = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    AddChord(next, 0, 360, {64});
    const int rest = AddChord(next, 360, 1560, {});
    // The function says whether the next measure takes the voice at that point. Chords added
    // without a voice are in voice 0, so this one lets the part in; the null function passed
    // further down does so too.
    ContinueFromMeasureBefore(before, next, [](int voice, LONG) { return voice == 0; });
    ASSERT_EQ(next.chords.size(), 3u);
    // The part takes 360 to 420, so the rest gives up its first 60 ticks. Its end stays at 420 +
    // 1500 = 1920, and the measure is still filled.
    EXPECT_EQ(next.chords[size_t(rest)].position, 420);
    EXPECT_EQ(next.chords[size_t(rest)].duration, 1500);
    const SWrittenChord& part = next.chords[2];
    EXPECT_EQ(part.position, 360);
    EXPECT_EQ(part.duration, 60);
    EXPECT_TRUE(part.continuation);
    ASSERT_EQ(part.heads.size(), 2u);
    for (size_t h = 0; h < 2; ++h) {
        EXPECT_TRUE(part.heads[h].tiedFromEarlierMeasure);
        // Counted in the measure before, where the continued chord starts on beat 4, not in this
        // one.
        EXPECT_EQ(part.heads[h].earlierPosition, 1440);
        EXPECT_EQ(part.heads[h].earlierStaffPosition, 10 + int(h) * 3) << "spelled as the head it continues";
    }
    // Beamed only now, with the part already in place, so that the part gets a written value and
    // flags like the other chords.
    BeamAndTie(next, {});
    EXPECT_EQ(next.chords[2].writtenDuration, 60);
    EXPECT_EQ(next.chords[2].flagCount, 3) << "a 32nd";

    // A chord of the voice at the point lasts for the part and gains the
    // pitches it lacks; zones that do not take the voice get nothing.
    SWrittenMeasure shared = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    AddChord(shared, 360, 1560, {60});
    ContinueFromMeasureBefore(before, shared, nullptr);
    ASSERT_EQ(shared.chords.size(), 1u);
    EXPECT_EQ(shared.chords[0].duration, 60);
    // Only the missing 55 is added. The 60 that both chords have is not doubled, and it is not
    // tied either.
    ASSERT_EQ(shared.chords[0].heads.size(), 2u);
    EXPECT_FALSE(shared.chords[0].heads[0].tiedFromEarlierMeasure) << "its own 60 stays as it is";
    EXPECT_EQ(shared.chords[0].heads[1].pitch, 55);
    SWrittenMeasure split = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    ContinueFromMeasureBefore(before, split, [](int voice, LONG) { return voice != 0; });
    EXPECT_TRUE(split.chords.empty());
}

TEST(BeamAndTie, ATrailingRestLeavesTheBeamAndRestsStartNone) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    AddChord(m, 0, 240, {60});
    AddChord(m, 240, 240, {62});
    const int rest = AddChord(m, 480, 240, {});
    AddChord(m, 720, 240, {64});
    BeamAndTie(m, {});
    // Four eighths would share a beam in this group, but the rest at 480 ends it after 240, and
    // the eighth at 720 is left without a neighbour to be beamed with.
    EXPECT_EQ(BeamPositions(m), (std::vector<std::vector<LONG>>{{0, 240}}));
    EXPECT_EQ(m.chords[size_t(rest)].beam, -1);
}

TEST(BeamAndTie, ABeamAcrossTheBeatIsCutAtTheBeat) {
    // Off-beat eighths on either side of beat 2 do not share a beam.
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    AddChord(m, 0, 240, {});
    AddChord(m, 240, 240, {60});
    AddChord(m, 480, 240, {62});
    AddChord(m, 720, 240, {});
    BeamAndTie(m, {});
    // The eighths at 240 and 480 stand side by side in one group of 2+2. A full row of eighths is
    // beamed across 480 in the first test, so here it is the rests around the pair that make the
    // difference.
    EXPECT_TRUE(BeamPositions(m).empty());
}

TEST(BeamAndTie, TwoVoicesAreBeamedApart) {
    SWrittenMeasure m = Measure(CMeterDef(2, 4), Grouping({1, 1}, 4));
    for (LONG at = 0; at < 960; at += 240) {
        // The voices are added in turn, so neighbours in the list belong to different voices and a
        // beam has to skip every other chord.
        AddChord(m, at, 240, {72}, 1);
        AddChord(m, at, 240, {48}, 2);
    }
    BeamAndTie(m, {});
    // Two beats in each of two voices give four beams.
    ASSERT_EQ(m.beams.size(), 4u);
    for (const SWrittenBeam& b : m.beams) {
        ASSERT_EQ(b.nodes.size(), 2u);
        EXPECT_EQ(m.chords[size_t(b.nodes[0].chord)].voice, m.chords[size_t(b.nodes[1].chord)].voice);
    }
}

TEST(BeamAndTie, SixteenthsShareTheirSecondLineInEqualGroups) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    for (LONG at = 0; at < 480; at += 120) AddChord(m, at, 120, {60});
    AddChord(m, 480, 480, {62});
    BeamAndTie(m, {});
    ASSERT_EQ(m.beams.size(), 1u);
    const std::vector<SBeamNode>& nodes = m.beams[0].nodes;
    ASSERT_EQ(nodes.size(), 4u);
    // Checks the pairs 0-1 and 2-3 only. The gap between the two pairs is left open here and is
    // checked under the default grouping further down.
    EXPECT_EQ(nodes[0].rightInner, 2);
    EXPECT_EQ(nodes[1].leftInner, 2);
    EXPECT_EQ(nodes[2].rightInner, 2);
    EXPECT_EQ(nodes[3].leftInner, 2);
    EXPECT_EQ(m.beams[0].LineCount(), 2);
}

TEST(BeamAndTie, ShortValuesInOneBeatShareOneBeam) {
    using Beams = std::vector<std::vector<LONG>>;
    // Chords as (position, duration), an empty pitch list for a rest.
    struct Chord {
        LONG at, duration;
        bool rest;
    };
    struct Case {
        const char* what;
        CMeterDef meter, grouping;
        std::vector<Chord> chords;
        Beams beams;
    };
    const CMeterDef four(4, 4);
    const CMeterDef fourGrouped = four.GetDefaultBeatGrouping();
    const CMeterDef threeEight(3, 8);
    const CMeterDef sixEight(6, 8);
    const Case cases[] = {
        {"3/8 eighths form one beam",
         threeEight,
         threeEight.GetDefaultBeatGrouping(),
         {{0, 240, false}, {240, 240, false}, {480, 240, false}},
         Beams{{0, 240, 480}}},
        {"eighths after a rest in a 6/8 group",
         sixEight,
         sixEight.GetDefaultBeatGrouping(),
         {{0, 240, true}, {240, 240, false}, {480, 240, false}, {720, 720, false}},
         Beams{{240, 480}}},
        {"a sixteenth and an eighth after a sixteenth rest",
         four,
         fourGrouped,
         {{0, 120, true}, {120, 120, false}, {240, 240, false}, {480, 1440, false}},
         Beams{{120, 240}}},
        {"an eighth and a sixteenth before a sixteenth rest",
         four,
         fourGrouped,
         {{0, 240, false}, {240, 120, false}, {360, 120, true}, {480, 1440, false}},
         Beams{{0, 240}}},
        {"a beam ends where a tied last chord's written part ends",
         four,
         fourGrouped,
         {{0, 240, false}, {240, 120, false}, {360, 600, false}, {960, 960, false}},
         Beams{{0, 240, 360}}},
    };
    // In the last case the chord at 360 lasts 600 ticks, to 960, but only its first written piece,
    // up to the beat at 480, belongs to the beam.
    for (const Case& c : cases) {
        SWrittenMeasure m = Measure(c.meter, c.grouping);
        for (const Chord& chord : c.chords)
            AddChord(m, chord.at, chord.duration,
                     chord.rest ? std::initializer_list<int>{} : std::initializer_list<int>{60});
        BeamAndTie(m, {});
        EXPECT_EQ(BeamPositions(m), c.beams) << c.what;
    }
}

TEST(BeamAndTie, ASixteenthOpeningABeamAfterARestKeepsItsSecondLine) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), CMeterDef(4, 4).GetDefaultBeatGrouping());
    AddChord(m, 0, 120, {});
    const int sixteenth = AddChord(m, 120, 120, {60});
    AddChord(m, 240, 240, {62});
    AddChord(m, 480, 1440, {64});
    BeamAndTie(m, {});
    ASSERT_EQ(m.beams.size(), 1u);
    const SBeamNode& first = m.beams[0].nodes.front();
    EXPECT_EQ(first.chord, sixteenth);
    // Nothing may stick out to the left, where the rest is. The sixteenth's second line has to
    // point into the beam.
    EXPECT_EQ(first.leftOuter, 0);
    // One line is shared with the eighth. The outer count of 2 on the same side is the sixteenth's
    // full number of lines, so the second is drawn as a short piece.
    EXPECT_EQ(first.rightInner, 1);
    EXPECT_EQ(first.rightOuter, 2) << "a stub towards the eighth";
    EXPECT_EQ(m.beams[0].nodes.back().leftInner, 1);
}

TEST(BeamAndTie, FourSixteenthsKeepTheirSecondLineUnderTheDefaultGrouping) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), CMeterDef(4, 4).GetDefaultBeatGrouping());
    for (LONG at = 0; at < 480; at += 120) AddChord(m, at, 120, {60});
    AddChord(m, 480, 1440, {62});
    BeamAndTie(m, {});
    ASSERT_EQ(m.beams.size(), 1u);
    const std::vector<SBeamNode>& nodes = m.beams[0].nodes;
    ASSERT_EQ(nodes.size(), 4u);
    // Reads each gap from both sides. The two counts have to agree, as they describe the same
    // lines, and 2 in all three gaps means that the second line is not broken.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].rightInner, 2) << i;
        EXPECT_EQ(nodes[i + 1].leftInner, 2) << i;
    }
}

TEST(BeamAndTie, AMeterDenominatorOfSixIsRefused) {
    // The 3/4 meter is ordinary; the 6 stands in the grouping. Even a single quarter, which needs
    // no beam, is enough to make the call throw.
    SWrittenMeasure m = Measure(CMeterDef(3, 4), Grouping({3}, 6));
    AddChord(m, 0, 480, {60});
    EXPECT_THROW(BeamAndTie(m, {}), COndrelException);
}

TEST(BeamAndTie, TripletsShareOneBeamPerZone) {
    SWrittenMeasure m = Measure(CMeterDef(2, 4), Grouping({1, 1}, 4));
    for (LONG at = 0; at < 480; at += 160) {
        // Three chords share 480 ticks, so each gets 160. The tuplet fields are filled in before
        // the beaming step, with the same start and length for the whole triplet.
        const int c = AddChord(m, at, 160, {60});
        m.chords[size_t(c)].tuplet = 3;
        m.chords[size_t(c)].tupletStart = 0;
        m.chords[size_t(c)].tupletLength = 480;
    }
    AddChord(m, 480, 480, {62});
    BeamAndTie(m, {});
    EXPECT_EQ(BeamPositions(m), (std::vector<std::vector<LONG>>{{0, 160, 320}}));
    for (int i = 0; i < 3; ++i) {
        // Written as eighths with one flag, although the length stays at the 160 ticks they sound
        // and is not raised to 240.
        EXPECT_EQ(m.chords[size_t(i)].flagCount, 1) << i;
        EXPECT_EQ(m.chords[size_t(i)].writtenDuration, 160) << i;
    }
    EXPECT_EQ(m.beams[0].nodes.back().rightOuter, 0);

    SWrittenMeasure septuplet = Measure(CMeterDef(2, 4), Grouping({1, 1}, 4));
    const int c = AddChord(septuplet, 0, 480, {60});
    septuplet.chords[size_t(c)].tuplet = 7;
    septuplet.chords[size_t(c)].tupletLength = 480;
    EXPECT_THROW(BeamAndTie(septuplet, {}), COndrelException) << "only triplets and quintuplets are written";
}
TEST(BeamAndTie, AnEighthAndATripletAfterItInOneBeatShareABeam) {
    SWrittenMeasure m = Measure(CMeterDef(2, 4), CMeterDef(2, 4).GetDefaultBeatGrouping());
    AddChord(m, 0, 240, {60});
    // A triplet eighth and sixteenth in the second half of the beat.
    for (const auto& [at, length] : {std::pair<LONG, LONG>{240, 160}, {400, 80}}) {
        const int c = AddChord(m, at, length, {62});
        m.chords[size_t(c)].tuplet = 3;
        m.chords[size_t(c)].tupletStart = 240;
        m.chords[size_t(c)].tupletLength = 240;
    }
    AddChord(m, 480, 480, {64});
    BeamAndTie(m, {});
    // The plain eighth at 0 and the two triplet chords end up in one beam, so a change of tuplet
    // within the beat does not cut it.
    EXPECT_EQ(BeamPositions(m), (std::vector<std::vector<LONG>>{{0, 240, 400}}));
}

TEST(BeamAndTie, TheOtherVoicesBeamEndDoesNotCutABeam) {
    // Upper voice: two sixteenths and a rest; lower voice: eight 32nds in the same beat.
    SWrittenMeasure m = Measure(CMeterDef(4, 4), CMeterDef(4, 4).GetDefaultBeatGrouping());
    AddChord(m, 0, 960, {60}, 1);
    AddChord(m, 0, 960, {40}, 2);
    AddChord(m, 960, 120, {64}, 1);
    // The lower voice is added in two runs around the upper voice's second sixteenth, so the list
    // stays in order of position.
    for (LONG at = 960; at < 1080; at += 60) AddChord(m, at, 60, {44}, 2);
    AddChord(m, 1080, 120, {46}, 1);
    for (LONG at = 1080; at < 1440; at += 60) AddChord(m, at, 60, {44}, 2);
    // The upper beam ends here at 1200, in the middle of the lower voice's run from 960 to 1440,
    // which has to go on as one beam of eight.
    AddChord(m, 1200, 720, {}, 1);
    AddChord(m, 1440, 480, {40}, 2);
    BeamAndTie(m, {});
    EXPECT_EQ(BeamPositions(m),
              (std::vector<std::vector<LONG>>{{960, 1080}, {960, 1020, 1080, 1140, 1200, 1260, 1320, 1380}}));
}
