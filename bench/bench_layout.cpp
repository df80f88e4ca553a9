// Page layout on a generated score: 290 measures of 4 staves (about 10,000
// chord-like cells, some 37 pages of letter paper at a 13-point music font).
// Full layout, the first page ready from the worker, one page drawn into a
// 96-dpi image, and the layout again after one measure in the middle changed.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/EngravingSystem.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutScoreServices.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/PageLoop.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace {

using namespace KE;

// 290 measures on 4 staves are 1160 staff measures; at eight cells each that is 9280, before the
// extra cells FillMeasure adds.
constexpr int kMeasures = 290;
constexpr int kStaves = 4;
constexpr LONG kFontSize = 130;
constexpr LONG kDpi = 600;

// A chord of one or two heads, stems up.
class BenchCell : public CCell {
public:
    // Enters the cell in both structures, its column in the slice and its staff's measure.
    // FillMeasure keeps no pointer, so the layout reaches the cell only through these.
    BenchCell(CVerticalSlice* slice, CMeasure* measure, LONG height) : m_height(height) {
        slice->PushVerticalObject(this);
        measure->InsertCell(this);
    }
    LONG GetKind() const override { return kStaffRowKind; }
    bool HoldsNotes() const override { return true; }
    // Ignores the context, so the size is the same at any resolution. DrawSelf fills this same
    // rectangle; change the two together.
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = CRect(0, -m_height, 76, 64); }
    void DrawSelf(COndrelDC* dc) override { AsLayoutDC(dc)->FillRect(CRect(0, -m_height, 76, 64), m_state); }
    LONG m_height;
};

// Six units wide and without height, it stands in the slice only and belongs to no staff's
// measure.
class BenchBarline : public CVerticalObject {
public:
    explicit BenchBarline(CVerticalSlice* slice) { slice->PushVerticalObject(this); }
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = CRect(0, 0, 6, 0); }
};

// Eight eighths and a ninth column in every staff measure: ~10,000 cells.
void FillMeasure(CVerticalMeasure& vm, CStaff& staff, LONG m, int variant) {
    CMeasure* measure = staff.GetMeasure(m);
    for (LONG t = 0; t < 1920; t += 240) {
        // Heights run from 96 to 224 in steps of 32. For t = 480 and m = 1, variant 0 gives 96 + 3
        // * 32 = 192 and variant 1 gives 224, so another variant alters every one of these eight
        // cells.
        LONG height = 96 + ((t / 240 + m + variant) % 5) * 32;
        new BenchCell(vm.GetVerticalSlice(CSlice::FromTicks(t), true), measure, height);
    }
    // On a given staff the extra cell comes in one measure out of three, and the band offset
    // shifts which ones. Tick 1800 lies halfway between the last eighth at 1680 and the measure's
    // end.
    if ((m + staff.GetBandOffset() / kStaffBand) % 3 == 0)
        new BenchCell(vm.GetVerticalSlice(CSlice::FromTicks(1800), true), measure, 64);
}

// A song with empty tracks whose engraving system is filled by hand with bench cells, so the
// layout is timed without the engraving of real notes. Song, tracks and page size must exist
// before the system is made.
struct Score {
    Score() {
        static int argc = 1;
        static char name[] = "bench_layout";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        // Registered by address, so it has to outlive the constructor.
        static CLayoutScoreServices services;
        CScoreServices::Register(&services);
        song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 1);
        song->SetUndoEnabled(0);
        const CMeterDef meter(4, 4);
        // A 4/4 measure is 1920 ticks long, the length FillMeasure's loop assumes.
        song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), kMeasures,
                                          FinalBarline::Stays);
        for (int i = 0; i < kStaves; ++i) {
            CTrack* track = song->GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
            track->EnsureMeasureCount(nullptr, kMeasures);
            song->GetCurrentStaffArrangement()->AddStaffDescription(nullptr, track, Placement::After, nullptr);
        }
        score = std::make_unique<CScore>(song.get(), nullptr);
        auto dc = Measuring();
        // The page size is computed with the same font size and resolution that LayOut measures
        // with; different ones would not fit the cells' units.
        CSize size = GetLogicalPageSize(song->GetCurrentStaffArrangement()->GetPageOptions(), *dc);
        score->SetPageSize(size.cx, size.cy);
        score->SetLastMeasureToLayOut(kMeasures - 1);
        CSystem* system = CreateEngravingSystem(*score, song->GetCurrentStaffArrangement(), 0, kMeasures);
        for (LONG m = 0; m < kMeasures; ++m) {
            CVerticalMeasure* vm = system->GetVerticalMeasure(m);
            vm->AddLeadingSpace();
            // One barline serves all staves of the measure, in a slice past its last tick so that
            // it follows the cells.
            new BenchBarline(vm->GetVerticalSlice(CSlice(kSliceAfterEnd, 90), true));
            for (CStaff* staff : system->GetStaves()) FillMeasure(*vm, *staff, m, 0);
        }
    }
    // The score was built on the song, so it is released first.
    ~Score() {
        score.reset();
        song.reset();
    }
    static std::unique_ptr<CLayoutDC> Measuring() {
        CPageDrawingOptions options;
        options.fontSize = kFontSize;
        return CreateMeasuringContext(kDpi, options);
    }
    // The whole layout on this thread.
    void LayOut(bool rebuildAll, LONG needed = kAllMeasures) {
        CRepaginationOptions options;
        // Reporting a changed page size is what asks for a full layout; with false, the job goes
        // by the measures marked as changed.
        options.sizeChanged = rebuildAll;
        CRepaginationJob job(score.get(),
                             std::make_unique<CPageLoop>(song->GetCurrentStaffArrangement(), options, nullptr),
                             Measuring(), nullptr, needed);
        // Called directly instead of through RepaginateScore, so the job has run when LayOut
        // returns and no WaitForLayout is needed.
        RepaginationThreadProc(job);
    }
    // Re-engraves one measure where it stands.
    void Change(LONG m, int variant) {
        // The measure must already stand in a system of the score, so a layout has to come before
        // the first Change.
        auto* system = dynamic_cast<CSystem*>(score->FindSystemOfMeasure(m));
        CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        for (CStaff* staff : system->GetStaves()) {
            // Must precede FillMeasure, which looks the measure up again and so adds its cells to
            // the new one.
            staff->ReplaceMeasure(staff->GetMeasure(m));
            FillMeasure(*vm, *staff, m, variant);
        }
        // Waits until all staves are refilled, since the new cells go back to the same ticks; only
        // columns left without any object should go.
        vm->DeleteEmptySlices();
        // Tells the next LayOut(false) which measure to treat as changed.
        song->GetConductor()->GetMeasureAt(m)->MarkLayoutChanged(nullptr);
    }

    std::unique_ptr<CSong> song;
    std::unique_ptr<CScore> score;
};

// One score serves all the benchmarks, laid out in full on first use so that drawing and relayout
// find pages. Changes made by one benchmark stay for the next.
Score& Shared() {
    static Score s;
    static bool laidOut = false;
    if (!laidOut) {
        s.LayOut(true);
        laidOut = true;
    }
    return s;
}

void BM_FullLayout(benchmark::State& state) {
    Score& s = Shared();
    for (auto _ : state) s.LayOut(true);
    state.counters["pages"] = s.score->GetPageCount();
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

void BM_FirstPageReady(benchmark::State& state) {
    Score& s = Shared();
    CPageDrawingOptions options;
    options.fontSize = kFontSize;
    for (auto _ : state) {
        CRepaginationRequest request;
        request.options.sizeChanged = true;
        // Only the page with the first measure is waited for; the worker goes on with the rest.
        request.neededMeasure = 0;
        RepaginateScore(*s.score, CreateMeasuringContext(kDpi, options), request);
        state.PauseTiming();
        // Lets the worker finish untimed, so the next request does not meet a layout still
        // running.
        s.score->WaitForLayout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPageReady)->Unit(benchmark::kMillisecond);

void BM_DrawPageAt96Dpi(benchmark::State& state) {
    Score& s = Shared();
    CPageDrawingOptions options;
    options.fontSize = kFontSize;
    // Index 1 is the second page. This untimed rendering also gives the image its size, and the
    // loop then draws over it.
    QImage image = RenderPage(*s.score, 1, 96, options);
    image.save("bench_layout_page2.png");
    for (auto _ : state) {
        QPainter painter(&image);
        DrawPage(*s.score, 1, painter, image.width(), image.height(), options);
    }
}
BENCHMARK(BM_DrawPageAt96Dpi)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOneMeasure(benchmark::State& state) {
    Score& s = Shared();
    int variant = 0;
    LONG rebuilt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Page pointers taken before the change, used only for comparison afterwards and never
        // followed.
        std::vector<CScorePage*> before;
        for (LONG i = 0; i < s.score->GetPageCount(); ++i) before.push_back(s.score->GetPage(i));
        // Alternates 1, 0, 1, so successive iterations differ: in measure 145 the first cell's
        // height goes between 128 and 96.
        s.Change(kMeasures / 2, ++variant % 2);
        state.ResumeTiming();
        s.LayOut(false);
        state.PauseTiming();
        rebuilt = 0;
        // A page counts as rebuilt when its pointer differs or it lies past the old count. If 37
        // pages become 38, index 37 counts without a lookup in the shorter vector.
        for (LONG i = 0; i < s.score->GetPageCount(); ++i)
            rebuilt += i >= static_cast<LONG>(before.size()) || s.score->GetPage(i) != before[size_t(i)];
        state.ResumeTiming();
    }
    // The count from the last iteration, not a sum or a mean.
    state.counters["pages rebuilt"] = rebuilt;
}
BENCHMARK(BM_RelayoutAfterOneMeasure)->Unit(benchmark::kMillisecond);

}  // namespace
