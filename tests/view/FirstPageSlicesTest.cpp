// A long song opens with its first page engraved and laid out alone; the
// rest is engraved in slices while the program idles (the program's file
// open turns this on for its views). Whatever comes in between, the pages
// end as an open that engraves the whole song first lays them out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

constexpr int kSlicedSongMeasures = 240;

// Two staves: chords that reach into the treble, eighths an octave up.
QString WriteSlicedPiece() {
    const test::SRoundSong song{.measures = kSlicedSongMeasures,
                                .lowest = 48,
                                .span = 24,
                                .restEvery = 19,
                                .chordTop = 19,
                                .eighthsFrom = 12,
                                .tiedTo = 16};
    return test::WriteRoundSong(QStringLiteral("first-page-sliced.mid"), song);
}

// Each page's and each of its systems' first and last measures.
using CSlicedPageShape = std::vector<std::tuple<LONG, LONG, std::vector<std::pair<LONG, LONG>>>>;

CSlicedPageShape PageShapeOf(KE::CScore& score) {
    CSlicedPageShape shape;
    for (LONG i = 0; i < score.GetPageCount(); ++i) {
        auto* page = dynamic_cast<KE::CPage*>(score.GetPage(i));
        std::vector<std::pair<LONG, LONG>> systems;
        if (page)
            for (KE::CSystem* system : page->GetSystems())
                systems.emplace_back(system->GetFirstMeasure(), system->GetLastMeasure());
        shape.emplace_back(score.GetPage(i)->GetFirstMeasure(), score.GetPage(i)->GetLastMeasure(), systems);
    }
    return shape;
}

// So many measures a slice, in every build: the test, not the clock, says
// how far the slices have come.
constexpr int kHandSliceMeasures = 8;

// The idle slices run to their end, one after the other as the idle timer runs them.
void RunEngravingSlices(CQVView& view) {
    for (int turn = 0; turn < kSlicedSongMeasures && view.EngraveNextSlice(); ++turn) {
    }
}

// The file opened in a score view as the fixture opens it; with slices as
// the program's file open asks for them (driven by the test), else engraved
// whole at once.
std::unique_ptr<test::CLoadedView> OpenForSlices(const QString& path, QSize size, bool pageView, bool slices) {
    return test::OpenView(path, size, pageView, [slices](CCantrixView& view) {
        view.SetEngraveInSlices(slices);
        if (slices) view.DriveSlicesByHand(kHandSliceMeasures);
    });
}

// Two measures more at the song's end, as Insert Measures adds them.
void AppendTwoMeasures(CQVView& view) {
    ASSERT_TRUE(view.BeginEdit(QStringLiteral("Insert Measure")));
    view.GetScore()->AppendMeasures(2, nullptr, nullptr, true);
    view.EndEdit(true);
    view.EngraveAndLayout(kSlicedSongMeasures, true);
}

CSlicedPageShape WholeOpenPageShape(const QString& path, QSize size, bool pageView,
                                    const std::function<void(CQVView&)>& after = {}) {
    auto loaded = OpenForSlices(path, size, pageView, false);
    if (!loaded) return {};
    EXPECT_FALSE(loaded->view->IsEngravingInSlices());
    if (after) after(*loaded->view);
    loaded->view->WaitForLayoutAndRefresh();
    return PageShapeOf(loaded->Score());
}

bool AnyStaffNeedsEngraving(KE::CSong& song, LONG measure) {
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 0); track; track = song.GetNextTrack(pos))
        if (!track->IsConductor())
            if (KE::CTrackMeasure* m = track->GetMeasure(measure, nullptr, KE::CreateMissing::No);
                m && KE::CMeasureEngravingPass::NeedsEngraving(*m))
                return true;
    return false;
}

TEST(FirstPageSlices, TheFirstPageShowsBeforeTheRestIsEngravedAndThePagesEndAsAWholeOpen) {
    const QString path = WriteSlicedPiece();
    for (const bool pageView : {false, true}) {
        SCOPED_TRACE(pageView ? "page view" : "window view");
        auto loaded = OpenForSlices(path, QSize(900, 700), pageView, true);
        ASSERT_TRUE(loaded);
        CCantrixView& view = *loaded->view;
        KE::CScore& score = loaded->Score();
        // The first page is laid out and painted; the song's end waits.
        ASSERT_TRUE(view.IsEngravingInSlices());
        ASSERT_NE(view.GetCurrentPage(), nullptr);
        EXPECT_EQ(view.GetCurrentPageIndex(), 0);
        EXPECT_FALSE(view.grab().isNull());
        const LONG laidOut = score.GetLastMeasureIndex();
        EXPECT_LT(laidOut, kSlicedSongMeasures / 2);
        EXPECT_FALSE(AnyStaffNeedsEngraving(*loaded->song, 0));
        EXPECT_TRUE(AnyStaffNeedsEngraving(*loaded->song, kSlicedSongMeasures - 2));
        int index = 0, count = 0;
        view.GetPageInfo(index, count);
        EXPECT_EQ(count, -1) << "the page count is not known yet";

        RunEngravingSlices(view);
        EXPECT_FALSE(view.IsEngravingInSlices());
        view.WaitForLayoutAndRefresh();
        EXPECT_FALSE(AnyStaffNeedsEngraving(*loaded->song, kSlicedSongMeasures - 2));
        const CSlicedPageShape sliced = PageShapeOf(score);
        ASSERT_GT(sliced.size(), 2u);
        EXPECT_EQ(std::get<1>(sliced.back()), score.GetConductor()->GetMeasureCount() - 1);
        EXPECT_EQ(sliced, WholeOpenPageShape(path, QSize(900, 700), pageView));
    }
}

TEST(FirstPageSlices, WhatComesDuringTheSlicesEndsInTheWholeOpensPages) {
    const QString path = WriteSlicedPiece();
    using CStep = std::function<void(CQVView&)>;
    struct Case {
        const char* name;
        bool pageView;
        QSize size;
        CStep change;
        // What the whole open does after opening to compare with it.
        CStep onWholeOpen;
    } cases[] = {
        {"a resize", false, QSize(700, 560), [](CQVView& view) { view.resize(700, 560); }, {}},
        {"a zoom", false, QSize(900, 700), [](CQVView& view) { view.ZoomIn(); }, [](CQVView& view) { view.ZoomIn(); }},
        {"page view", true, QSize(900, 700), [](CQVView& view) { view.SetPageView(false); }, {}},
        {"an edit opened and closed",
         false,
         QSize(900, 700),
         [](CQVView& view) {
             ASSERT_TRUE(view.BeginEdit(QStringLiteral("Nothing")));
             EXPECT_FALSE(view.IsEngravingInSlices()) << "an edit finds the whole song engraved";
             view.EndEdit(false);
         },
         {}},
        {"measures added", false, QSize(900, 700), AppendTwoMeasures, AppendTwoMeasures},
        {"an edit that changes nothing once the slices are done",
         false,
         QSize(900, 700),
         [](CQVView& view) {
             RunEngravingSlices(view);
             ASSERT_FALSE(view.IsEngravingInSlices());
             // The worker may still be laying out the song's end: the edit stops it.
             ASSERT_TRUE(view.BeginEdit(QStringLiteral("Nothing")));
             view.EndEdit(false);
         },
         {}},
        {"Ctrl+End",
         false,
         QSize(900, 700),
         [](CQVView& view) {
             QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
             QApplication::sendEvent(&view, &end);
             ASSERT_NE(view.GetCurrentPage(), nullptr);
             EXPECT_EQ(view.GetCurrentPage()->GetLastMeasure(), kSlicedSongMeasures - 1);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = OpenForSlices(path, QSize(900, 700), false, true);
        ASSERT_TRUE(loaded);
        CCantrixView& view = *loaded->view;
        ASSERT_TRUE(view.IsEngravingInSlices());
        // A slice or two first, so that the change meets a song half engraved.
        view.EngraveNextSlice();
        view.EngraveNextSlice();
        c.change(view);
        RunEngravingSlices(view);
        EXPECT_FALSE(view.IsEngravingInSlices());
        // What the change and the slices started ends; nothing starts anew here.
        loaded->WaitForLayout();
        EXPECT_EQ(PageShapeOf(loaded->Score()), WholeOpenPageShape(path, c.size, c.pageView, c.onWholeOpen));
    }
}

TEST(FirstPageSlices, ClosingDuringTheSlicesStopsThem) {
    // The idle timer's own slices: none may run once the score is gone.
    auto loaded = test::OpenView(WriteSlicedPiece(), QSize(900, 700), false,
                                 [](CCantrixView& view) { view.SetEngraveInSlices(true); });
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->view->IsEngravingInSlices());
    loaded->view->EngraveNextSlice();
    // The score goes first, then the view; the timer must not run a slice on either.
    loaded->view->ReleaseScore();
    EXPECT_FALSE(loaded->view->IsEngravingInSlices());
    QApplication::processEvents();
    loaded->view.reset();
    QApplication::processEvents();
}

}  // namespace
}  // namespace CX
