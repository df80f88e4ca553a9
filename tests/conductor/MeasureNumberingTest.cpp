// Displayed measure numbers: dotted and dashed barlines join measures under
// one number, and beats run on through a joined group.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ConductorFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/MeasureNumbering.h"

using namespace KE;
using namespace KE::test;

namespace measure_numbering_test {

// Checks how measures get the numbers shown to the user and how a location is split into number,
// beat and tick. A dotted or dashed barline joins its measure to the next one, and Rebuild writes
// the resulting numbers into the song. The other look-ups read that stored list, so a rebuild has
// to follow a change of barlines, measures or first number before they are asked.
class Numbering : public ConductorFixture {
protected:
    // Styles the closing barline of the measure, creating it if there is none, so Join(1) ties
    // measure 2 to measure 1.
    void Join(int index, int style = kBarlineDotted) {
        M(index)->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes)->SetStyle(nullptr, style);
    }
    std::vector<int> Rebuilt() {
        CMeasureNumbering::Rebuild(song);
        return song.GetMeasureNumberList();
    }
    // Returns number, beat and tick in that order; number and beat count from 1, the tick from 0.
    std::vector<int> Split(const CLocation& loc) {
        int m = 0, b = 0, t = 0;
        CMeasureNumbering::SplitLocation(song, loc, m, b, t);
        return {m, b, t};
    }
};

TEST_F(Numbering, PlainMeasuresCountFromTheFirstNumber) {
    Add(4);
    EXPECT_EQ(Rebuilt(), (std::vector<int>{1, 2, 3, 4}));
    song.SetFirstMeasureNumber(0);
    EXPECT_EQ(Rebuilt(), (std::vector<int>{0, 1, 2, 3}));
    int first = -1, last = -1;
    CMeasureNumbering::GetMeasureNumbering(song, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
}

TEST_F(Numbering, DashedBarlineSharesTheNumber) {
    Add(5);
    Join(1, kBarlineDashed);
    // The dashed barline closes measure 1, so measures 1 and 2 both show 2, and the count goes on
    // with 3 without a gap.
    EXPECT_EQ(Rebuilt(), (std::vector<int>{1, 2, 2, 3, 4}));
    // Other styles number on.
    Join(3, kBarlineFinal);
    EXPECT_EQ(Rebuilt(), (std::vector<int>{1, 2, 2, 3, 4}));
}

TEST_F(Numbering, GroupsAndBoundaries) {
    Add(4);
    Join(0);
    Join(1);
    // Two joins in a row make one group of three measures, 0 to 2.
    ASSERT_EQ(Rebuilt(), (std::vector<int>{1, 1, 1, 2}));
    const int boundary[] = {1, 0, 0, 1};
    const int shares[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CMeasureNumbering::IsMeasureNumberBoundary(song, i), boundary[i]) << i;
        EXPECT_EQ(CMeasureNumbering::SharesMeasureNumberWithPrevious(song, i), shares[i]) << i;
    }
    int same = -1;
    EXPECT_EQ(CMeasureNumbering::GetMeasureNumber(song, 2, &same), 1);
    EXPECT_EQ(same, 1);
    EXPECT_EQ(CMeasureNumbering::GetMeasureNumber(song, 0, &same), 1);
    EXPECT_EQ(same, 0);
    // Index 4 is one past the last measure. The number look-up answers 0 for it, while the
    // boundary query further down throws.
    EXPECT_EQ(CMeasureNumbering::GetMeasureNumber(song, 4, &same), 0);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(CMeasureNumbering::GetMeasureNumber(song, 40, nullptr), 0);
    EXPECT_THROW(CMeasureNumbering::IsMeasureNumberBoundary(song, 4), std::out_of_range);
}

TEST_F(Numbering, LookupErrors) {
    Add(2);
    try {
        // Adding measures does not number them, so the list is still unbuilt here. ADD_FAILURE is
        // reached only if the call returns instead of throwing.
        CMeasureNumbering::GetMeasureNumber(song, 0, nullptr);
        ADD_FAILURE() << "an unbuilt list is refused";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 31518);
        EXPECT_EQ(e.GetMessage(), "Command is unexpectedly complex (warning 31518)");
    }
    CMeasureNumbering::Rebuild(song);
    try {
        // The list is built by now, so the negative index alone causes the error, which has a code
        // of its own.
        CMeasureNumbering::GetMeasureNumber(song, -1, nullptr);
        ADD_FAILURE() << "a negative index is refused";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 31517);
    }
}

TEST_F(Numbering, SplitLocationCountsBeatsOnThroughAGroup) {
    Add(1);
    // A 2/4 measure has two beats of 480 ticks. The three of them, indexes 1 to 3, become one
    // group with number 2.
    Add(3, CMeterDef(2, 4));
    Add(1, CMeterDef(6, 8));
    Join(1, kBarlineDashed);
    Join(2, kBarlineDashed);
    ASSERT_EQ(Rebuilt(), (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(Split(L(0, 480)), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Split(L(0, 500)), (std::vector<int>{1, 2, 20}));
    EXPECT_EQ(Split(L(1, 0)), (std::vector<int>{2, 1, 0}));
    // Measure 1 used up beats 1 and 2, so measure 2 starts on beat 3.
    EXPECT_EQ(Split(L(2, 0)), (std::vector<int>{2, 3, 0}));
    // The third measure of the group counts on from both earlier ones.
    EXPECT_EQ(Split(L(3, 490)), (std::vector<int>{2, 6, 10}));
    // In 6/8 the beat is an eighth of 240 ticks: 250 is beat 2 with 10 ticks over. The count
    // starts afresh because measure 3 has no joining barline.
    EXPECT_EQ(Split(L(4, 250)), (std::vector<int>{3, 2, 10}));
    // Past the last measure the number is 0.
    EXPECT_EQ(Split(L(7, 0)), (std::vector<int>{0, 1, 0}));
    std::string text;
    CMeasureNumbering::FormatLocationText(song, text, L(3, 490));
    EXPECT_EQ(text, "2/6/10");
}

}  // namespace measure_numbering_test
