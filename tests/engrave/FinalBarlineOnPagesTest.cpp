// The song's final barline on the pages after measures are added at its end:
// the end mark follows the new last measure, and the old last measure closes
// with a plain barline, on a score laid out before the edit as on a new one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PagedScore.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

class FinalBarlineOnPages : public PagedScoreFixture {
public:
    void SetUp() override {
        PagedScoreFixture::SetUp();
        song.GetConductor()->MoveFinalBarlineToEnd(nullptr, false, false);
        for (int m = 0; m < 8; ++m)
            for (LONG beat = 0; beat < 4; ++beat) Note(m, beat * 480, 67, L(m, beat * 480 + 480));
        LayOut();
    }
    void LayOut() {
        if (auto failure = LayOutPages(song, *score)) ADD_FAILURE() << *failure;
    }
    // The style each measure's closing barline shows on the page, -1 where none is drawn.
    std::vector<LONG> ShownEnds() {
        std::vector<LONG> out;
        for (LONG m = 0; m < song.GetConductor()->GetMeasureCount(); ++m) {
            CBarline* end = FindBarline(*score, m, CSlice(kSliceAfterEnd, kOrderEndBarline));
            out.push_back(end ? end->GetShownStyle() : -1);
        }
        return out;
    }
    std::vector<LONG> Ends(int count, int finalAt) {
        std::vector<LONG> out(size_t(count), kBarSingle);
        out[size_t(finalAt)] = kBarEnd;
        return out;
    }
};

TEST_F(FinalBarlineOnPages, MeasuresAddedAtTheEndTakeTheFinalBarlineAndUndoGivesItBack) {
    ASSERT_EQ(ShownEnds(), Ends(8, 7));
    score->AppendMeasures(2, nullptr, nullptr, true);
    EXPECT_EQ(song.GetConductor()->GetMeasureAt(7)->GetBarline(), nullptr);
    LayOut();
    EXPECT_EQ(ShownEnds(), Ends(10, 9));

    ASSERT_TRUE(song.GetUndoManager()->Undo());
    LayOut();
    EXPECT_EQ(ShownEnds(), Ends(8, 7));
    ASSERT_TRUE(song.GetUndoManager()->Redo());
    LayOut();
    EXPECT_EQ(ShownEnds(), Ends(10, 9));
}

TEST_F(FinalBarlineOnPages, RemovingTheLastMeasuresGivesTheNewLastOneTheFinalBarline) {
    score->DeleteMeasures(6, 2);
    LayOut();
    EXPECT_EQ(ShownEnds(), Ends(6, 5));
}

}  // namespace
}  // namespace KE::test
