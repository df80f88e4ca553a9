// A page's own list of its titles, headers and footers, and which pages a
// stored page text applies to.
#include <gtest/gtest.h>

#include <array>

#include "LayoutFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageTextList.h"
#include "scrivel/song/StaffArrangement.h"

namespace layouttest {
namespace {

// A page text that counts its deletions.
class CountedText : public COndrel {
public:
    explicit CountedText(int& deleted) : m_deleted(deleted) {}
    ~CountedText() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST(PageTextList, OwnsItsTextsUntilTakenOff) {
    int deleted = 0;
    auto* kept = new CountedText(deleted);
    auto* taken = new CountedText(deleted);
    {
        CPageTextList list;
        list.Add(kept);
        list.Add(taken);
        list.Add(new CountedText(deleted));
        list.Remove(taken);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_TRUE(list.Contains(kept));
        EXPECT_FALSE(list.Contains(taken));
        EXPECT_THROW(list.Remove(taken), COndrelException);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 2);
    delete taken;

    // A page deletes its texts with itself, and when they are rebuilt.
    LayoutFixture fx(1, 1);
    deleted = 0;
    auto* page = new CPage(&fx.Score(), 0, 0);
    page->AddPageText(new CountedText(deleted));
    page->DeletePageTexts();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(page->GetPageTextList().IsEmpty());
    page->AddPageText(new CountedText(deleted));
    page->DeleteHierarchy(false, true, 0, 0);
    EXPECT_EQ(deleted, 2);
}

// A stored page text as the symbols keep it: first page, odd pages, even pages.
struct StoredText {
    std::array<LONG, 3> flags;
    std::array<LONG, 3> GetPageOptions() const { return flags; }
};

TEST(PageTextList, WhichPagesAStoredTextAppliesTo) {
    struct Case {
        LONG firstNumber, index;
        bool oddPagesOnLeft;
        std::array<LONG, 3> flags;
        bool applies;
    } cases[] = {
        // The first page, whatever its number.
        {1, 0, false, {1, 0, 0}, true},
        {1, 0, false, {0, 1, 1}, false},
        {2, 0, false, {1, 0, 0}, true},
        // Later pages ignore the first-page flag; page 2 is even, page 3 odd.
        {1, 1, false, {1, 0, 0}, false},
        {1, 1, false, {0, 0, 1}, true},
        {1, 2, false, {0, 0, 1}, false},
        {1, 2, false, {0, 1, 0}, true},
        // Numbered from 2: index 1 is page 3.
        {2, 1, false, {0, 1, 0}, true},
        {2, 1, false, {0, 0, 1}, false},
        // Odd pages on the left: the first page keeps its own text, the
        // others swap: page 2 takes the odd pages' text, page 3 the even.
        {1, 0, true, {1, 0, 0}, true},
        {1, 0, true, {0, 1, 1}, false},
        {1, 1, true, {0, 1, 0}, true},
        {1, 1, true, {0, 0, 1}, false},
        {1, 2, true, {0, 0, 1}, true},
        {1, 2, true, {0, 1, 0}, false},
        {2, 1, true, {0, 0, 1}, true},
        {2, 2, true, {0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        LayoutFixture fx(1, 1);
        fx.Part()->SetFirstPageNumber(nullptr, static_cast<int>(c.firstNumber));
        int units = 0, margins[6] = {};
        fx.Part()->GetPageLayout(&units, margins, nullptr);
        fx.Part()->SetMargins(nullptr, units, margins, c.oddPagesOnLeft ? 1 : 0);
        CPage page(&fx.Score(), c.index, 0);
        EXPECT_EQ(page.AppliesTo(StoredText{c.flags}), c.applies)
            << "numbered from " << c.firstNumber << ", index " << c.index << ", odd pages on the left "
            << c.oddPagesOnLeft;
    }
}

}  // namespace
}  // namespace layouttest
