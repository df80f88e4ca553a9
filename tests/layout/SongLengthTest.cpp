// A song that changes its length after its first layout: the next run lays it
// out to its new end, page for page as a first layout of the same song does.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "LayoutFixture.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Conductor.h"
#include "undo/UndoManager.h"

namespace layouttest {
namespace {

constexpr int kSongLengthMeasures = 40;

// Bare measures engraved and laid out on the worker, as a view without
// symbols asks for them.
void LayOutOnWorker(LayoutFixture& fx) {
    CRepaginationRequest request;
    request.pageWidth = fx.m_pageWidth;
    request.pageHeight = fx.m_pageHeight;
    EngraveAndRepaginate(fx.m_song, fx.Score(), std::make_unique<FakeLayoutDC>(), request, nullptr);
    fx.Score().WaitForLayout();
    EXPECT_EQ(TakeLayoutFailure(fx.Score()), nullptr);
}

struct SongLengthCase {
    const char* name;
    // The edit, made once the song was laid out (or, for the fresh layout, before).
    std::function<void(LayoutFixture&)> edit;
    // What only the laid-out song goes through after the edit (undo, redo).
    std::function<void(LayoutFixture&)> then;
    friend void PrintTo(const SongLengthCase& c, std::ostream* os) { *os << c.name; }
};

class SongLength : public ::testing::TestWithParam<SongLengthCase> {};

TEST_P(SongLength, TheNextRunLaysOutThePagesOfAFirstLayout) {
    EnsureGuiApplication();
    const SongLengthCase& c = GetParam();
    LayoutFixture edited(2, kSongLengthMeasures);
    LayOutOnWorker(edited);
    ASSERT_EQ(edited.Score().GetLastMeasureIndex(), kSongLengthMeasures - 1);
    c.edit(edited);
    LayOutOnWorker(edited);
    if (c.then) {
        c.then(edited);
        LayOutOnWorker(edited);
    }

    LayoutFixture fresh(2, kSongLengthMeasures);
    c.edit(fresh);
    if (c.then) c.then(fresh);
    LayOutOnWorker(fresh);

    const LONG count = fresh.Conductor()->GetMeasureCount();
    EXPECT_EQ(edited.Conductor()->GetMeasureCount(), count);
    EXPECT_EQ(edited.Score().GetLastMeasureIndex(), count - 1);
    EXPECT_EQ(edited.PageRanges(), fresh.PageRanges());
    EXPECT_EQ(edited.SystemRanges(), fresh.SystemRanges());
}

void Undo(LayoutFixture& fx) { ASSERT_TRUE(fx.m_song.GetUndoManager()->Undo()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, SongLength,
    ::testing::Values(
        SongLengthCase{
            "AppendedAtTheEnd", [](LayoutFixture& fx) { fx.Score().AppendMeasures(2, nullptr, nullptr, true); }, {}},
        SongLengthCase{"InsertedInTheMiddle",
                       [](LayoutFixture& fx) { fx.Score().InsertMeasures(5, 2, CMeterDef(3, 4), CMeterDef(3, 4)); },
                       {}},
        SongLengthCase{"AppendedThenUndone",
                       [](LayoutFixture& fx) { fx.Score().AppendMeasures(12, nullptr, nullptr, true); }, Undo},
        SongLengthCase{"RemovedAtTheEndThenUndone",
                       [](LayoutFixture& fx) { fx.Score().DeleteMeasures(kSongLengthMeasures - 1, 1); }, Undo},
        SongLengthCase{"RemovedThenUndoneThenRedone",
                       [](LayoutFixture& fx) { fx.Score().DeleteMeasures(kSongLengthMeasures - 3, 3); },
                       [](LayoutFixture& fx) {
                           Undo(fx);
                           LayOutOnWorker(fx);
                           ASSERT_TRUE(fx.m_song.GetUndoManager()->Redo());
                       }}),
    [](const ::testing::TestParamInfo<SongLengthCase>& info) { return std::string(info.param.name); });

// A limit set for one run (a first page laid out alone) and lifted again
// leaves the runs after it free to reach the song's end, however it grows.
TEST(SongLengthLimit, ALiftedLimitLetsTheSongGrow) {
    EnsureGuiApplication();
    LayoutFixture fx(2, kSongLengthMeasures);
    fx.Score().SetLastMeasureToLayOut(9);
    LayOutOnWorker(fx);
    EXPECT_LE(fx.Score().GetLastMeasureIndex(), 9);
    fx.Score().SetLastMeasureToLayOut(-1);
    LayOutOnWorker(fx);
    EXPECT_EQ(fx.Score().GetLastMeasureIndex(), kSongLengthMeasures - 1);
    fx.Score().AppendMeasures(3, nullptr, nullptr, true);
    LayOutOnWorker(fx);
    EXPECT_EQ(fx.Score().GetLastMeasureIndex(), kSongLengthMeasures + 2);
    LONG first = 0, last = 0;
    fx.Score().GetMeasureNumberRange(first, last);
    EXPECT_EQ(last - first, kSongLengthMeasures + 2);
}

}  // namespace
}  // namespace layouttest
