// The ticks where the shown measures start and end: as written, and as
// played with the repeats before the first shown measure followed.
#include "ScoreFakes.h"

#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"

namespace scoretest {
namespace {

// Checks three tick queries of a score (written start, played start and written end of the shown
// measures) against a real conductor. Add lengthens the song and Shown lays a score over it; the
// tests that have a conductor finish it before they build a score. Measures count from 0, and a
// quarter note is 480 ticks, which makes a 4/4 measure 1920.
class ScoreTicks : public ServicesTest {
protected:
    void Add(int count, const CMeterDef& meter) {
        CConductor* conductor = m_song.GetConductor();
        // The measure argument is the total to reach, so the present count is added to the number
        // of new measures.
        conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), conductor->GetMeasureCount() + count,
                               FinalBarline::Stays);
    }
    // A score whose pages (ten measures each) begin at the first shown measure.
    std::unique_ptr<CScore> Shown(LONG first, int pages) {
        auto score = std::make_unique<CScore>(&m_song, nullptr);
        score->SetFirstShownMeasure(first);
        for (int i = 0; i < pages; ++i) score->AddPage(first);
        return score;
    }
    CSong m_song{nullptr, nullptr, nullptr, 0};
};

struct TickCase {
    LONG firstShown;
    int pages;
    LONG start, played, end;
};

TEST_F(ScoreTicks, APickupMeasureShortensTheSongFromItsStart) {
    Add(1, CMeterDef(1, 4));
    m_song.GetConductor()->SetUpbeat(nullptr, 0, true);
    Add(24, CMeterDef(4, 4));
    // In {1, 1} the pickup's 480 ticks lie before the first shown measure and the page holds
    // measures 1 to 10, so the end is 480 + 10 * 1920 = 19680.
    const TickCase cases[] = {
        {0, 1, 0, 0, 480 + 9 * 1920},
        {1, 1, 480, 480, 480 + 10 * 1920},
        {0, 2, 0, 0, 480 + 19 * 1920},
        {3, 0, 480 + 2 * 1920, 480 + 2 * 1920, 480 + 2 * 1920},  // no pages: nothing laid out
    };
    for (const TickCase& c : cases) {
        auto score = Shown(c.firstShown, c.pages);
        EXPECT_EQ(score->GetFirstMeasureStartTick(), c.start) << c.firstShown << "/" << c.pages;
        EXPECT_EQ(score->GetFirstMeasurePlayedTick(), c.played) << c.firstShown << "/" << c.pages;
        EXPECT_EQ(score->GetLastMeasureEndTick(), c.end) << c.firstShown << "/" << c.pages;
    }
}

TEST_F(ScoreTicks, OnlyThePlayedTickFollowsTheRepeats) {
    Add(20, CMeterDef(4, 4));
    CConductor* conductor = m_song.GetConductor();
    conductor->SetRepeatStartAt(1, true, true);
    conductor->SetRepeatEndAt(2, true, true);  // plays 0, 1-2, 1-2, 3 ...
    // Measures 1 and 2 play twice, so five measures sound before measure 3: its played tick is 5 *
    // 1920 = 9600 against 5760 as written. The ends stay written ticks.
    const TickCase cases[] = {
        {0, 1, 0, 0, 10 * 1920},
        {1, 1, 1920, 1920, 11 * 1920},  // the first time through
        {3, 1, 3 * 1920, 5 * 1920, 13 * 1920},
        {10, 1, 10 * 1920, 12 * 1920, 20 * 1920},
    };
    for (const TickCase& c : cases) {
        auto score = Shown(c.firstShown, c.pages);
        EXPECT_EQ(score->GetFirstMeasureStartTick(), c.start) << c.firstShown;
        EXPECT_EQ(score->GetFirstMeasurePlayedTick(), c.played) << c.firstShown;
        EXPECT_EQ(score->GetLastMeasureEndTick(), c.end) << c.firstShown;
    }
}

TEST_F(ScoreTicks, WithoutAConductorEveryTickIsZero) {
    FakeSong song;
    CScore score(&song, nullptr);
    // Measure 2 would start past tick 0 in a song with measures, so the zeros below come from the
    // absent conductor.
    score.SetFirstShownMeasure(2);
    score.AddPage(2);
    EXPECT_EQ(score.GetFirstMeasureStartTick(), 0);
    EXPECT_EQ(score.GetFirstMeasurePlayedTick(), 0);
    EXPECT_EQ(score.GetLastMeasureEndTick(), 0);
}

}  // namespace
}  // namespace scoretest
