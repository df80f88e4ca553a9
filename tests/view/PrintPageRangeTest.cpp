/*
 * Checks how a requested page range and an odd, even or all choice become the list of page numbers
 * to print.
 */
#include <gtest/gtest.h>

#include "app/view/PrintPageRange.h"

namespace CX {
namespace {

TEST(PrintPageRange, OddEvenAndAllChoices) {
    struct Case {
        int from, to, max, choice;
        std::vector<int> pages;
    };
    // The choice goes by page number, not by place in the range: 2 to 5 with odd pages gives 3 and
    // 5.
    const Case cases[] = {
        {1, 5, 5, kOddPages, {1, 3, 5}}, {1, 5, 5, kEvenPages, {2, 4}},      {1, 5, 5, kAllPages, {1, 2, 3, 4, 5}},
        {2, 5, 5, kOddPages, {3, 5}},    {1, 9, 4, kAllPages, {1, 2, 3, 4}},  // clipped to the last page
        {3, 3, 5, kEvenPages, {3}},                                           // a single page prints as asked
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPrintPageRange::PagesToPrint(c.from, c.to, c.max, c.choice), c.pages)
            << c.from << ".." << c.to << " choice " << c.choice;
}

}  // namespace
}  // namespace CX
