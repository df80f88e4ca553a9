/*
 * Builds a song, engraves its measures by hand and runs the layout over them, with a drawing
 * context that logs each operation instead of painting. The constructor sets up the song, its
 * tracks and the score; Engrave must then supply systems with cells and barlines before LayOut has
 * anything to paginate. LayOut passes a fresh FakeLayoutDC through LayOutWith into a repagination
 * job, and the range helpers read the resulting pages back from the score. Change swaps the
 * contents of one engraved measure so that a later layout can be run on the difference.
 */
#include "LayoutFixture.h"

#include <QGuiApplication>

#include "scrivel/layout/EngravingSystem.h"
#include "scrivel/layout/LayoutScoreServices.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageLoop.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace layouttest {

// ---- drawing context ----

CRect FakeLayoutDC::DeviceToLogical(const CRect& r) const {
    CRect out = r;
    // An empty or inverted rectangle still comes back at least one unit wide and high: (10, 0, 10,
    // 5) becomes (10, 0, 11, 5).
    out.NormalizeRect();
    if (out.right <= out.left) out.right = out.left + 1;
    if (out.bottom <= out.top) out.bottom = out.top + 1;
    return out;
}

CRect FakeLayoutDC::GetGlyphBox(BYTE code) const {
    switch (code) {
        // clang-format off
        case 203: return CRect(0, -10, 24, 0);
        case 204: return CRect(0, -48, 56, 0);
        case 205: return CRect(0, 0, 56, 48);
        default: return CRect(0, -64, 64, 0);
        // clang-format on
    }
}

// Lines are 64 apart and 4 thick, so the fifth of five covers 256 to 260, which agrees with
// GetStaffHeight.
void FakeLayoutDC::DrawStaffLines(LONG left, LONG right, LONG lines, DWORD state, LONG rightPixels) {
    // One pixel is one unit here.
    for (LONG i = 0; i < lines; ++i) record("line", CRect(left, i * 64, right + rightPixels, i * 64 + 4), "", state);
}

void FakeLayoutDC::DrawGlyph(BYTE code, LONG x, LONG y, DWORD state) {
    CRect box = GetGlyphBox(code);
    box.OffsetRect(x, y);
    record("glyph", box, std::to_string(code), state);
}

void FakeLayoutDC::DrawLine(LONG x0, LONG y0, LONG x1, LONG y1, DWORD state) {
    CRect r(x0, y0, x1, y1);
    r.NormalizeRect();
    record("stroke", r, "", state);
}

void FakeLayoutDC::FillBezierPath(const std::vector<CPoint>& points, DWORD state) {
    // Starts from the first point, not from a zero rectangle, which would pull the origin into the
    // box. The list must therefore hold at least one point.
    CRect r(points[0], points[0]);
    for (const CPoint& p : points) {
        r.left = std::min(r.left, p.x), r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y), r.bottom = std::max(r.bottom, p.y);
    }
    record("bezier", r, "", state);
}

size_t FakeLayoutDC::Count(const std::string& kind) const {
    size_t n = 0;
    for (const Op& op : m_ops) n += op.kind == kind;
    return n;
}

void FakeLayoutDC::record(const std::string& kind, CRect r, const std::string& text, DWORD state) {
    // The origin is added at recording time, so moving the viewport later leaves earlier
    // operations where they were drawn.
    r.OffsetRect(m_viewport);
    m_ops.push_back({kind, r, text, state});
}

// ---- drawn fixtures ----

IMPLEMENT_DYNAMIC(FixtureCell, CCell)

FixtureCell::FixtureCell(CVerticalSlice* slice, CMeasure* measure, LONG kind, CRect bounds, bool notes)
    : m_kind(kind), m_bounds(bounds), m_notes(notes) {
    // The cell enters both the column's slice and the staff's measure here, which is why Fill can
    // create it and drop the pointer.
    slice->PushVerticalObject(this);
    measure->InsertCell(this);
}

void FixtureCell::DrawSelf(COndrelDC* dc) { AsLayoutDC(dc)->FillRect(m_bounds, m_state); }

IMPLEMENT_DYNAMIC(FixtureBarline, CVerticalObject)

FixtureBarline::FixtureBarline(CVerticalSlice* slice, LONG width) : m_width(width) { slice->PushVerticalObject(this); }

void FixtureBarline::DrawSelf(COndrelDC* dc) {
    // The extent is looked up at each draw, from the top line of the first visible staff to the
    // bottom line of the last. Without a slice, a system or a visible staff nothing is drawn.
    CVerticalSlice* slice = GetVerticalSlice();
    CSystem* system = slice ? slice->GetVerticalMeasure()->GetSystem() : nullptr;
    CLayoutDC* layout = AsLayoutDC(dc);
    CStaff* first = system ? system->GetFirstVisibleStaff() : nullptr;
    CStaff* last = system ? system->GetLastVisibleStaff() : nullptr;
    if (!first || !last) return;
    layout->FillRect(CRect(0, first->GetTopLine(), m_width, last->GetBottomLine(layout)), m_state);
}

std::vector<Chord> Quarters() { return {{0}, {480}, {960}, {1440}}; }

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // The platform is read when the application is constructed, so it must be set first.
    // QGuiApplication keeps references to argc and argv, hence the statics.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_layout";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
}

// ---- song and score ----

LayoutFixture::LayoutFixture(int tracks, int measures, CMeterDef meter) {
    // Static because its address is registered: it has to outlive each single fixture.
    static CLayoutScoreServices services;
    CScoreServices::Register(&services);
    m_song.GetConductor()->AddMeasures(nullptr, meter, meter, measures, FinalBarline::Stays);
    CStaffArrangement* part = m_song.GetCurrentStaffArrangement();
    for (int i = 0; i < tracks; ++i) {
        CTrack* track = m_song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, measures);
        track->SetName(nullptr, ("Track " + std::to_string(i + 1)).c_str(), 0);
        part->AddStaffDescription(nullptr, track, Placement::After, nullptr);
        m_tracks.push_back(track);
    }
    m_score = std::make_unique<CScore>(&m_song, nullptr);
    m_score->SetPageSize(m_pageWidth, m_pageHeight);
}

// The score was built on the address of m_song, so it is released while the song still exists.
LayoutFixture::~LayoutFixture() { m_score.reset(); }

CStaffArrangement* LayoutFixture::Part() const { return m_song.GetCurrentStaffArrangement(); }

CConductor* LayoutFixture::Conductor() const { return m_song.GetConductor(); }

void LayoutFixture::Fill(CVerticalMeasure& vm, CMeasure& measure, const std::vector<Chord>& chords) {
    for (const Chord& c : chords) {
        CVerticalSlice* slice = vm.GetVerticalSlice(CSlice::FromTicks(c.tick), true);
        // Only cells of kStaffRowKind report notes. A default chord gets the box (0, -40, 60, 40),
        // relative to its slice.
        new FixtureCell(slice, &measure, c.kind, CRect(0, c.top, c.width, c.bottom), c.kind == kStaffRowKind);
    }
}

CSystem* LayoutFixture::Engrave(LONG first, LONG count, const std::function<std::vector<Chord>(LONG, int)>& content) {
    CSystem* system = CreateEngravingSystem(*m_score, Part(), first, count);
    for (LONG m = first; m < first + count; ++m) {
        CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        vm->AddLeadingSpace();
        // One barline per measure, outside the staff loop, since it draws itself through all
        // visible staves.
        new FixtureBarline(vm->GetVerticalSlice(CSlice(kSliceAfterEnd, 90), true), 4);
        int i = 0;
        for (CStaff* staff : system->GetStaves()) {
            // The content function gets the measure number and the staff's index from 0; an empty
            // function means Quarters for every staff.
            Fill(*vm, *staff->GetMeasure(m), content ? content(m, i) : Quarters());
            ++i;
        }
    }
    return system;
}

// The system and its vertical measure stay; each staff gets a new measure, all with the same
// chords.
void LayoutFixture::Change(LONG measure, const std::vector<Chord>& chords) {
    auto* system = dynamic_cast<CSystem*>(m_score->FindSystemOfMeasure(measure));
    ASSERT_NE(system, nullptr);
    CVerticalMeasure* vm = system->GetVerticalMeasure(measure);
    for (CStaff* staff : system->GetStaves()) {
        CMeasure* fresh = staff->ReplaceMeasure(staff->GetMeasure(measure));
        Fill(*vm, *fresh, chords);
    }
    // Runs after all staves are refilled, so that only slices no new chord uses are dropped.
    vm->DeleteEmptySlices();
    Conductor()->GetMeasureAt(measure)->MarkLayoutChanged(nullptr);
}

void LayoutFixture::LayOut(const CRepaginationOptions& options, LONG needed, CLayoutHooks* hooks) {
    auto dc = std::make_unique<FakeLayoutDC>();
    // Taken before the move, so that hooks can inspect the context during the run. LayOutWith
    // clears it afterwards, and a direct call to LayOutWith never sets it.
    m_lastDC = dc.get();
    LayOutWith(std::move(dc), options, needed, hooks);
}

void LayoutFixture::LayOutWith(std::unique_ptr<CLayoutDC> dc, const CRepaginationOptions& options, LONG needed,
                               CLayoutHooks* hooks) {
    CRepaginationJob job(m_score.get(), std::make_unique<CPageLoop>(Part(), options, hooks), std::move(dc), nullptr,
                         needed);
    RepaginationThreadProc(job);
    m_lastDC = nullptr;
    // A layout failure is collected from the score after the run and reported as a non-fatal test
    // failure, so the calling test continues.
    if (auto failure = TakeLayoutFailure(*m_score)) ADD_FAILURE() << "layout failed: " << failure->GetMessage();
}

CPage* LayoutFixture::Page(LONG i) const { return dynamic_cast<CPage*>(m_score->GetPage(i)); }

std::vector<std::pair<LONG, LONG>> LayoutFixture::PageRanges() const {
    std::vector<std::pair<LONG, LONG>> out;
    for (LONG i = 0; i < PageCount(); ++i) out.emplace_back(Page(i)->GetFirstMeasure(), Page(i)->GetLastMeasure());
    return out;
}

// Ranges come in page order, then in system order within the page, as one flat list without page
// breaks.
std::vector<std::pair<LONG, LONG>> LayoutFixture::SystemRanges() const {
    std::vector<std::pair<LONG, LONG>> out;
    for (LONG i = 0; i < PageCount(); ++i)
        for (CSystem* s : Page(i)->GetSystems()) out.emplace_back(s->GetFirstMeasure(), s->GetLastMeasure());
    return out;
}

}  // namespace layouttest
