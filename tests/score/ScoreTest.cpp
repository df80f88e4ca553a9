// The score root: its page array, page lookups, page layout metrics and
// margins, undo of its geometry, selection forwarding and the view's queries.
#include "ScoreFakes.h"

#include <set>

#include "tests/undo/SnapshotFieldReader.h"
#include "undo/UndoManager.h"

namespace scoretest {
namespace {

// The song is declared before the score that points to it, so it is built first and destroyed
// last. A change in the order of the members would break this.
class ScoreRoot : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The score takes the song in its constructor, so the link back can be set only once both
        // exist.
        m_song.m_score = &m_score;
    }
    // Pages of ten measures each, from measure 0.
    void AddPages(int count) {
        // Pages are appended, so a second call carries on where the first ended: AddPages(1) twice
        // gives pages that start at measures 0 and 10.
        for (int i = 0; i < count; ++i) m_score.AddPage(0);
    }
    FakeSong m_song;
    CScore m_score{&m_song, nullptr};
    RecordingDC m_dc;
};

TEST_F(ScoreRoot, AnEmptyScoreHasNoPagesAndNoMeasures) {
    m_score.SetFirstShownMeasure(4);
    EXPECT_EQ(m_score.GetPageCount(), 0);
    // With no pages the last index is one before the first shown measure, 4 - 1 = 3, which makes
    // the count 3 - 4 + 1 = 0.
    EXPECT_EQ(m_score.GetLastMeasureIndex(), 3);
    EXPECT_EQ(m_score.GetMeasureCount(), 0);
    EXPECT_EQ(m_score.FindPageOfMeasure(0), nullptr);
    EXPECT_EQ(m_score.FindPageOfMeasure(-1), nullptr);
    EXPECT_EQ(m_score.GetPage(0), nullptr);
    EXPECT_EQ(m_score.GetPage(-1), nullptr);
}

TEST_F(ScoreRoot, PagesFollowEachOtherAndFindTheirMeasures) {
    AddPages(3);
    ASSERT_EQ(m_score.GetPageCount(), 3);
    for (LONG i = 0; i < 3; ++i) {
        EXPECT_EQ(m_score.GetPage(i)->GetPageIndex(), i);
        EXPECT_EQ(m_score.GetPage(i)->GetFirstMeasure(), 10 * i);
    }
    EXPECT_EQ(m_score.GetLastMeasureIndex(), 29);
    EXPECT_EQ(m_score.GetMeasureCount(), 30);
    EXPECT_EQ(m_score.GetPage(3), nullptr);

    // The pairs 9 and 10, 19 and 20, 29 and 30 fix both ends of each page. A measure before the
    // start gives page 0, while one past the end gives none; without any pages, -1 gives none as
    // well.
    struct Case {
        LONG measure;
        int page;  // -1: none
    } cases[] = {{-1, 0}, {0, 0}, {5, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {29, 2}, {30, -1}, {1000, -1}};
    for (const Case& c : cases) {
        CScorePage* expected = c.page < 0 ? nullptr : m_score.GetPage(c.page);
        EXPECT_EQ(m_score.FindPageOfMeasure(c.measure), expected) << "measure " << c.measure;
    }
}

// With one page the first and the last are the same, and with two they are neighbours, which are
// the smallest arrays the search can meet.
TEST_F(ScoreRoot, FindPageOfMeasureWithOneOrTwoPages) {
    AddPages(1);
    EXPECT_EQ(m_score.FindPageOfMeasure(9), m_score.GetPage(0));
    EXPECT_EQ(m_score.FindPageOfMeasure(10), nullptr);
    AddPages(1);
    EXPECT_EQ(m_score.FindPageOfMeasure(3), m_score.GetPage(0));
    EXPECT_EQ(m_score.FindPageOfMeasure(12), m_score.GetPage(1));
    EXPECT_EQ(m_score.FindPageOfMeasure(20), nullptr);
}

TEST_F(ScoreRoot, DeletingPagesKeepsPagesAnotherScoreReusedAndMarksMeasures) {
    AddPages(3);
    CScorePage* foreign = m_score.GetPage(2);
    foreign->m_reused = true;
    // Taken after the pages are made, so the later difference counts deletions alone.
    int live = FakePage::s_live;
    // Pages 1 and 2 both leave the array, but only page 1 is destroyed. The results here and below
    // equal the number of pages that remain: 1, 1 and then 0.
    EXPECT_EQ(m_score.DeletePagesFrom(1, true, false), 1);
    EXPECT_EQ(m_score.GetPageCount(), 1);
    EXPECT_EQ(FakePage::s_live, live - 1);  // page 1 deleted, page 2 alive
    EXPECT_TRUE(m_song.m_dirty.empty());
    // The score no longer holds this page, so the test has to delete it.
    foreign->DeleteHierarchy(false, true, 0, 0);

    AddPages(1);
    m_score.MarkAllPagesForRelayout(true);
    EXPECT_TRUE(m_score.GetPage(1)->m_needsLayout);
    EXPECT_EQ(m_score.DeletePagesFrom(1, false, true), 1);
    // The new page 1 covers measures 10 to 19, and the third argument asks for them to be marked.
    // The first deletion passed false there and left the list empty.
    EXPECT_EQ(m_song.m_dirty, (std::vector<LONG>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(m_score.DeleteAllPages(false, false), 0);
}

TEST_F(ScoreRoot, SystemsAndTrackMeasuresAreFoundWithoutGaps) {
    AddPages(2);
    auto* page0 = static_cast<FakePage*>(m_score.GetPage(0));
    auto* page1 = static_cast<FakePage*>(m_score.GetPage(1));
    // Builds a system with one staff for track 1 and one measure object for each index from first
    // to first + count - 1.
    auto system = [](FakePage* page, LONG first, LONG count) {
        auto* s = new FakeSystem("system", page, CRect());
        s->m_firstMeasure = first;
        s->m_measureCount = count;
        // The constructor has made the system a child of the page, but the page's system list is
        // separate and needs its own entry.
        page->m_systems.push_back(s);
        auto* staff = new FakeStaff("staff", s, CRect());
        staff->m_track = Track(1);
        for (LONG m = first; m < first + count; ++m) (new FakeMeasure("measure", staff, CRect()))->SetLocation(m, 0);
        return s;
    };
    FakeSystem* a = system(page0, 0, 5);
    FakeSystem* b = system(page0, 5, 5);
    // Covers measure 10 alone, although its page runs to 19, so measure 11 has a page but no
    // system.
    FakeSystem* c = system(page1, 10, 1);
    EXPECT_EQ(m_score.FindSystemOfMeasure(3), a);
    EXPECT_EQ(m_score.FindSystemOfMeasure(5), b);
    EXPECT_EQ(m_score.FindSystemOfMeasure(10), c);
    EXPECT_EQ(m_score.FindSystemOfMeasure(11), nullptr);

    COndrel *staff = nullptr, *measure = nullptr;
    EXPECT_TRUE(m_score.FindTrackMeasure(6, Track(1), staff, measure));
    EXPECT_EQ(staff, b->m_children[0]);
    EXPECT_EQ(measure->GetMeasureIndex(), 6);
    // Both pointers still hold the result of the successful call, so the null below shows that a
    // failed search clears the measure.
    EXPECT_FALSE(m_score.FindTrackMeasure(6, Track(2), staff, measure));
    EXPECT_EQ(measure, nullptr);

    // Before the first shown measure, or after a gap between systems: none.
    m_score.SetFirstShownMeasure(1);
    // Measure 0 exists in system a, but it now lies before the first shown measure.
    EXPECT_FALSE(m_score.FindTrackMeasure(0, Track(1), staff, measure));
    EXPECT_FALSE(m_score.FindTrackMeasure(6, Track(1), staff, measure));  // system a starts at 0, not 1
}

TEST_F(ScoreRoot, LayoutMetricsConvertThousandthsOfAnInchToPixels) {
    CPageLayoutMetrics m;
    m_score.GetPageLayoutMetrics(&m_dc, false, m);
    EXPECT_EQ(m.firstPageTop, 14);
    EXPECT_EQ(m.top, 14);
    EXPECT_EQ(m.bottom, 0);
    EXPECT_EQ(m.left, 24);
    EXPECT_EQ(m.right, 14);
    EXPECT_EQ(m.gutter, 0);
    EXPECT_EQ(m.mirrorParity, 0);

    // Without a part the defaults hold even when the part is asked for.
    m_score.GetPageLayoutMetrics(&m_dc, true, m);
    EXPECT_EQ(m.left, 24);

    // A metric part: thousandths of a centimetre, truncated to thousandths of an inch.
    m_song.m_hasPart = true;
    m_song.m_part = {0, 2540, 1270, 500, 2540, 2540, 254, 1};
    m_dc.m_ppi = 300;
    m_score.GetPageLayoutMetrics(&m_dc, true, m);
    EXPECT_EQ(m.firstPageTop, 299);  // 2540 cm/1000 -> 999 in/1000 -> 299.7 pixels
    // Both steps drop the fraction: 1270 becomes 499, not 500, and 499 * 300 / 1000 = 149.7 gives
    // 149. Rounding at either step would give 150.
    EXPECT_EQ(m.top, 149);
    // 500 becomes 196, and 196 * 300 / 1000 = 58.8 gives 58.
    EXPECT_EQ(m.bottom, 58);
    // 254 becomes 99, and 99 * 300 / 1000 = 29.7 gives 29.
    EXPECT_EQ(m.gutter, 29);
    EXPECT_EQ(m.mirrorParity, 1);
}

TEST_F(ScoreRoot, MarginRectsPutTheGutterOnTheMirroredSide) {
    m_score.SetPageSize(1000, 1400);
    CRect r;
    m_score.GetPageMarginRect(r, &m_dc, 0, false);
    EXPECT_EQ(r, CRect(24, 14, 1000 - 14, 1400));

    m_song.m_hasPart = true;
    // The leading 1 marks thousandths of an inch, so there is no metric step: at 96 pixels per
    // inch, 500 gives 48 on the left, 400 gives 38 on the right and 100 gives 9 at the bottom. The
    // first page has its own top, 300 giving 28, while later pages use 200, giving 19.
    m_song.m_part = {1, 300, 200, 100, 500, 400, 1000, 1};  // gutter 96 pixels
    struct Case {
        LONG page;
        LONG parity;
        CRect expected;
    } cases[] = {
        {0, 1, CRect(48, 28, 1000 - 38 - 96, 1400 - 9)},  // even index, parity set: gutter right
        {1, 1, CRect(48 + 96, 19, 1000 - 38, 1400 - 9)},  // odd index, parity set: gutter left
        {1, 0, CRect(48, 19, 1000 - 38 - 96, 1400 - 9)},
        {2, 0, CRect(48 + 96, 19, 1000 - 38, 1400 - 9)},
    };
    // In these cases the gutter is on the left when page index plus parity is even, as for 1 + 1
    // and 2 + 0, and on the right when the sum is odd.
    for (const Case& c : cases) {
        m_song.m_part.oddPagesOnLeft = c.parity;
        m_score.GetPageMarginRect(r, &m_dc, c.page, true);
        EXPECT_EQ(r, c.expected) << "page " << c.page << " parity " << c.parity;
    }

    // In logical units of the context.
    m_dc.m_scale = 2;
    m_song.m_hasPart = false;
    m_score.GetPageMarginRect(r, &m_dc, 0, false);
    EXPECT_EQ(r, CRect(48, 28, 1000 - 28, 1400));

    // The frame is drawn around a page's own margin rectangle, in red.
    AddPages(1);
    // Set by hand to a rectangle that no margin calculation here gives, so the frame can only have
    // come from the page's stored value.
    m_score.GetPage(0)->m_marginRect = CRect(1, 2, 3, 4);
    m_score.DrawPageFrame(&m_dc, 0);
    EXPECT_EQ(m_dc.m_frames, std::vector<CRect>{CRect(1, 2, 3, 4)});
    // A COLORREF keeps red in its lowest byte, so 255 is full red with no green or blue.
    EXPECT_EQ(m_dc.m_frameColour, 255u);
}

// The score's one undoable setter, checked as the song's setters are
// (tests/song/SnapshotTest.cpp): it changes exactly the two weights, undo
// restores all six listed values and redo reapplies them.
TEST_F(ScoreRoot, GeometryTakesPartInUndo) {
    KE::test::SnapshotWatch<CScoreUndoSnapshot, CScore> watch(&m_score);
    CUndoManager manager;
    // Set before the first reading and outside the transaction, so undo must leave the width at
    // 800.
    m_score.SetPageSize(800, 1000);
    const KE::test::SnapshotFields before = watch.Read();
    manager.BeginTransaction("Page Setup");
    m_score.SetJustificationWeights(&manager, 7, 9);
    manager.EndTransaction();
    const KE::test::SnapshotFields after = watch.Read();
    // Comparing the exact set also catches a setter that changes some further field by accident.
    EXPECT_EQ(KE::test::ChangedPlaces(before, after),
              (std::set<std::ptrdiff_t>{watch.PlaceOf(&CScoreUndoSnapshot::m_systemGapWeight),
                                        watch.PlaceOf(&CScoreUndoSnapshot::m_staffGapWeight)}));
    EXPECT_EQ(m_score.GetSystemGapWeight(), 7);
    ASSERT_TRUE(manager.Undo());
    // No changed places means that the whole snapshot is back, not just the two weights.
    EXPECT_TRUE(KE::test::ChangedPlaces(before, watch.Read()).empty());
    EXPECT_EQ(m_score.GetSystemGapWeight(), 5);
    EXPECT_EQ(m_score.GetStaffGapWeight(), 3);
    EXPECT_EQ(m_score.GetPageWidth(), 800);
    ASSERT_TRUE(manager.Redo());
    EXPECT_TRUE(KE::test::ChangedPlaces(after, watch.Read()).empty());
    EXPECT_EQ(m_score.GetStaffGapWeight(), 9);
    manager.ClearAll();
}

TEST_F(ScoreRoot, SelectionGoesThroughTheClassFilterAndTellsTheSong) {
    AddPages(1);
    // The keys 11 and 12 are not zero, so both objects have handles, and the refusal of the box
    // below comes from its class.
    auto* chord = new FakeChord("chord", m_score.GetPage(0), CRect(), CPoint(), 11);
    chord->m_track = Track(2);
    chord->SetLocation(3, 480);
    auto* other = new FakeOndrel("box", m_score.GetPage(0), CRect(), CPoint(), 12);
    EXPECT_FALSE(m_score.SelectObjectIfAllowed(other));
    EXPECT_TRUE(m_score.SelectObjectIfAllowed(chord));
    EXPECT_EQ(m_score.GetSelectionCount(), 1);
    EXPECT_TRUE(chord->HasFlags(kOndrelSelected));

    CLocation at;
    CTrack* track = nullptr;
    // Selecting alone does not make the score remember a place; beginning an edit does.
    EXPECT_FALSE(m_score.GetRememberedSelectionLocation(at, track));
    m_score.BeginEdit("Delete Chord", 3, true);
    ASSERT_TRUE(m_score.GetRememberedSelectionLocation(at, track));
    EXPECT_EQ(at, CLocation(3, CSlice::FromTicks(480)));
    EXPECT_EQ(track, Track(2));

    m_score.ClearSelection(false);
    EXPECT_EQ(m_score.GetSelectionCount(), 0);
    EXPECT_FALSE(chord->HasFlags(kOndrelSelected));
    // One notice in total for the selecting, the edit and the clearing above.
    EXPECT_EQ(m_song.m_selectionChanged, 1);
}

TEST_F(ScoreRoot, QueriesAskTheViewThroughItsCallback) {
    AddPages(1);
    auto* a = new FakeOndrel("a", m_score.GetPage(0), CRect());
    // Lives on the stack and has no parent, so no page will try to delete it.
    FakeOndrel replacement("r", nullptr, CRect());
    CScoreQuery mark{CScoreRequest::LoopMarkOfText, "B", nullptr};
    // Before a callback is set, an object query gives null and a number query gives 0.
    EXPECT_EQ(m_score.QueryViewRequest1(a), nullptr);
    EXPECT_EQ(a->NotifyScore(mark), 0);

    std::vector<CScoreRequest> requests;
    m_score.SetQueryCallback([&](CScore* score, COndrel* object, CScoreQuery& query) -> LONG {
        EXPECT_EQ(score, &m_score);
        EXPECT_EQ(object, a);
        requests.push_back(query.request);
        // Lists the requests by name without a default, so a compiler can warn when the enum gains
        // a value that is not handled here.
        switch (query.request) {
        case CScoreRequest::LoopMarkOfText:
            return query.text == "B" ? 2 : 0;
        case CScoreRequest::ViewRequest1:
            EXPECT_EQ(query.object, a);
            // The answer travels back in the query itself, and the return value of 1 says that it
            // counts. Request 2 returns 0, and its caller gets null.
            query.object = &replacement;
            return 1;
        case CScoreRequest::ViewRequest2:
            return 0;
        case CScoreRequest::KaraokeBreaks:
            return 0;
        case CScoreRequest::NoteSnapUnit:
        case CScoreRequest::ControllerGraph:
            return 0;
        }
        return 0;
    });
    EXPECT_EQ(a->NotifyScore(mark), 2);
    EXPECT_EQ(m_score.QueryViewRequest1(a), &replacement);
    EXPECT_EQ(m_score.QueryViewRequest2(a), nullptr);
    // Makes the object movable, so that the answer to request 2 is what decides about its handles.
    a->m_movable = true;
    EXPECT_FALSE(a->HasEnabledHandles());  // request 2 answers 0
    // Request 2 appears twice, once from QueryViewRequest2 and once from HasEnabledHandles. The
    // two queries made before the callback was set are absent.
    EXPECT_EQ(requests, (std::vector<CScoreRequest>{CScoreRequest::LoopMarkOfText, CScoreRequest::ViewRequest1,
                                                    CScoreRequest::ViewRequest2, CScoreRequest::ViewRequest2}));
}

TEST_F(ScoreRoot, NumberRangesForPageTexts) {
    AddPages(3);
    m_song.m_firstPageNumber = 5;
    m_song.m_firstMeasureNumber = 0;
    m_score.SetLastMeasureToLayOut(29);
    LONG first = 0, last = 0;
    m_score.GetPageNumberRange(first, last);
    EXPECT_EQ(first, 5);
    // Three pages numbered from 5 are 5, 6 and 7.
    EXPECT_EQ(last, 7);
    m_score.GetMeasureNumberRange(first, last);
    EXPECT_EQ(first, 0);
    // The first measure number is 0, so the last one equals the index 29 set above.
    EXPECT_EQ(last, 29);
}

TEST_F(ScoreRoot, AFontChangeMakesTheTextsOfItsSlotMeasureAgain) {
    AddPages(1);
    auto* text = new FakeTextCell("text", m_score.GetPage(0), CRect());
    auto* lyric = new FakeLyric("lyric", m_score.GetPage(0), CRect());
    // The other cell keeps the default slot 0, so a change of slot 2 should touch the lyric alone.
    lyric->m_slot = 2;
    m_score.FontChanged(2);
    EXPECT_EQ(lyric->m_width, 0x80000000u);
    EXPECT_EQ(text->m_width, 100u);
    EXPECT_EQ(m_song.m_layoutsInvalidated, 1);
    // Neither cell has 20 in m_slot, yet the text cell is reset by this change.
    m_score.FontChanged(20);
    EXPECT_EQ(text->m_width, 0x80000000u);
    // Page texts are laid out with the page, not measured here.
    m_score.FontChanged(12);
    EXPECT_EQ(m_song.m_pageTextsChanged, 1);
    // Still 2 after three font changes: slot 12 raised the page text count instead.
    EXPECT_EQ(m_song.m_layoutsInvalidated, 2);
}

TEST_F(ScoreRoot, ItsOwnPlaceIsTheRootOfEveryPage) {
    LONG part = 3;
    // A far-off point and a zero size still hit, as the score sets no bounds of its own. The part
    // starts at 3 so that the 0 below must have been written by the call.
    EXPECT_TRUE(m_score.HitTest(-5, 1 << 30, 0, 0, &m_dc, part, kOriginSentinel));
    EXPECT_EQ(part, 0);
    CLocation at;
    EXPECT_FALSE(m_score.GetOwnLocation(at));
    EXPECT_FALSE(m_score.GetLocation(at));
    EXPECT_EQ(m_score.GetParent(), nullptr);
    EXPECT_EQ(m_score.GetSizeScale(), 64);
    AddPages(2);
    EXPECT_EQ(m_score.GetPage(1)->GetParent(), &m_score);
    // The score has no location, but a page has one, which starts at its first measure.
    EXPECT_TRUE(m_score.GetPage(1)->GetLocation(at));
    EXPECT_EQ(at.m_measure, 10);

    m_score.SetPageStateFlag(true, false);
    EXPECT_TRUE(m_score.GetPage(1)->HasFlags(kOndrelPageHighlight));
    m_score.SetPageStateFlag(false, false);
    // Setting is checked on page 1 and clearing on page 0, so between them the two calls are seen
    // to reach both pages.
    EXPECT_FALSE(m_score.GetPage(0)->HasFlags(kOndrelPageHighlight));
}

}  // namespace
}  // namespace scoretest
