// Free texts on laid-out pages: texts left at their anchors (as a file read
// gives them) are spaced so that none covers another; a text the user placed
// stays where it was put.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PagedScore.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/symbols/FreeText.h"

namespace KE::test {
namespace {

class FreeTextsOnPages : public PagedScoreFixture {
protected:
    void SetUp() override {
        PagedScoreFixture::SetUp();
        // The free texts' font.
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
    }
    CEngraveFreeText* Text(int measure, LONG at, const char* text, int x = 0, int y = 0) {
        auto* engraved = new CEngraveFreeText(nullptr, M(measure), T(at));
        engraved->SetText(nullptr, text);
        engraved->SetOffset(nullptr, x, y);
        return engraved;
    }
};

TEST_F(FreeTextsOnPages, TextsAtOnePlaceAreStackedAndPlacedOnesStay) {
    // "Fine" at the very end of a measure runs over the barline into the
    // "Coda" and "D.C." that start the next; in measure 3 a text the user
    // moved stands where a text at its anchor would be drawn.
    std::vector<CEngraveFreeText*> texts = {Text(0, 1919, "Fine"),      Text(1, 0, "Coda"),  Text(1, 0, "D.C. al Coda"),
                                            Text(3, 0, "placed", 8, 0), Text(3, 0, "dolce"), Text(5, 0, "alone")};
    if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    auto dc = CreateMeasuringContext(100);
    std::vector<CRect> rects;
    std::vector<LONG> raised;
    for (CEngraveFreeText* engraved : texts) {
        auto* drawn = dynamic_cast<CFreeText*>(engraved->GetDrawnTwin());
        ASSERT_TRUE(drawn && drawn->GetMeasure()) << engraved->GetText();
        CRect r;
        drawn->GetBounds(r, dc.get(), 0, false);
        ASSERT_FALSE(r.IsRectEmpty()) << engraved->GetText();
        r.OffsetRect(drawn->GetMeasure()->GetAbsoluteOrigin());
        rects.push_back(r);
        raised.push_back(drawn->GetLayoutRaise());
    }
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const CRect& a = rects[i];
            const CRect& b = rects[j];
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << texts[i]->GetText() << " covers " << texts[j]->GetText();
        }
    // The first text of a place stays on the staff; the user's text and a
    // text with nothing near are not moved.
    EXPECT_EQ(raised, (std::vector<LONG>{0, raised[1], raised[2], 0, raised[4], 0}));
    EXPECT_GT(raised[1], 0);
    EXPECT_GT(raised[2], 0);
    EXPECT_GT(raised[4], 0);
}

}  // namespace
}  // namespace KE::test
