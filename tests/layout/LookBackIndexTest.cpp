#include "scrivel/layout/LookBackIndex.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace KE {
namespace {

LONG fullWalk(const std::set<LONG>& marks, LONG measure) {
    for (LONG m = measure - 1; m >= 0; --m)
        if (marks.count(m)) return m;
    return -1;
}

// Within a run the remembered answers agree with a full walk, whatever order
// the systems ask in; each owner and kind is remembered apart.
TEST(LookBackIndex, RunAnswersAgreeWithFullWalk) {
    const std::set<LONG> marks = {3, 4, 10, 25};
    const std::set<LONG> none;
    int owner = 0, other = 0;
    auto holds = [](const std::set<LONG>& s) { return [&s](LONG m) { return s.count(m) > 0; }; };
    CLookBackIndex::CRunScope run;
    for (LONG measure : std::vector<LONG>{0, 1, 4, 5, 5, 11, 30, 12, 26, 40, 2, 40}) {
        EXPECT_EQ(CLookBackIndex::NearestBefore(&owner, 1, measure, holds(marks)), fullWalk(marks, measure)) << measure;
        EXPECT_EQ(CLookBackIndex::NearestBefore(&owner, 2, measure, holds(none)), -1) << measure;
        EXPECT_EQ(CLookBackIndex::NearestBefore(&other, 1, measure, holds(none)), -1) << measure;
    }
}

// A run walks each measure about once, not once per look.
TEST(LookBackIndex, RunWalksEachMeasureOnce) {
    int owner = 0;
    long visits = 0;
    auto holds = [&](LONG m) {
        ++visits;
        return m == 0;
    };
    {
        CLookBackIndex::CRunScope run;
        for (LONG measure = 1; measure <= 1000; measure += 4) CLookBackIndex::NearestBefore(&owner, 0, measure, holds);
    }
    EXPECT_LE(visits, 1000);
}

// What a run remembers ends with it: the next run sees the song as it is now.
TEST(LookBackIndex, ForgottenAfterTheRun) {
    int owner = 0;
    std::set<LONG> marks = {2};
    auto holds = [&](LONG m) { return marks.count(m) > 0; };
    {
        CLookBackIndex::CRunScope run;
        EXPECT_EQ(CLookBackIndex::NearestBefore(&owner, 0, 8, holds), 2);
    }
    marks.insert(5);
    EXPECT_EQ(CLookBackIndex::NearestBefore(&owner, 0, 9, holds), 5);
    CLookBackIndex::CRunScope run;
    EXPECT_EQ(CLookBackIndex::NearestBefore(&owner, 0, 9, holds), 5);
}

}  // namespace
}  // namespace KE
