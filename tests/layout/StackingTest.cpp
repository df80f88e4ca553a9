// Staff content stacking (rows above and below a staff), staff distances in a
// system and system distances on a page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "LayoutFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/LyricLinePlacement.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

namespace layouttest {
namespace {

constexpr LONG kLineSpan = 260;   // the fake context's five-line staff
constexpr LONG kSpaceAbove = 64;  // the part's gaps
constexpr LONG kSpaceBelow = 96;

CStaff* FirstStaff(LayoutFixture& fx) { return fx.Page(0)->GetTopSystem()->GetStaves()[0]; }

TEST(Stacking, AStaffWithoutRowsHasThePartsSpaces) {
    LayoutFixture fx(1, 2);
    fx.Engrave(0, 2, [](LONG, int) { return std::vector<Chord>{{0, 60, kStaffRowKind, -20, 20}}; });
    fx.LayOut();
    CStaff* staff = FirstStaff(fx);
    EXPECT_EQ(staff->GetExtentAbove(), kSpaceAbove);
    EXPECT_EQ(staff->GetExtentBelow(), kLineSpan + kSpaceBelow);
    EXPECT_EQ(staff->GetTopOutline().GetMaxExtent(), kSpaceAbove);
}

TEST(Stacking, RowsStackFromTheTopDownOntoTheStaff) {
    LayoutFixture fx(1, 2);
    fx.Engrave(0, 2, [](LONG, int) {
        return std::vector<Chord>{
            {0, 60, kStaffRowKind, -40, 40},  // a note reaching above the staff
            {0, 60, 8, -30, 10},              // a chord name above
            {0, 60, 3, -20, 5},               // a tempo text above that
            {0, 60, 14, -20, 20},             // a lyric below
        };
    });
    fx.LayOut();
    CStaff* staff = FirstStaff(fx);
    // The tempo (20 + 5) lies on the chord name (30 + 10), which lies on the note.
    EXPECT_EQ(staff->GetRowOffset(8), -50);
    EXPECT_EQ(staff->GetRowOffset(3), -85);
    // Empty rows take the offset of the row placed before them, the one above.
    EXPECT_EQ(staff->GetRowOffset(0), -105);
    EXPECT_EQ(staff->GetRowOffset(5), -85);
    EXPECT_EQ(staff->GetRowOffset(9), -50);
    EXPECT_EQ(staff->GetRowOffset(kStaffRowKind), 0);
    EXPECT_EQ(staff->GetRowOffset(12), 0);
    // The lyric hangs below the staff body.
    EXPECT_EQ(staff->GetRowOffset(14), kLineSpan + 20);
    EXPECT_EQ(staff->GetRowOffset(17), kLineSpan + 20);
    EXPECT_EQ(staff->GetExtentAbove(), 105);
    EXPECT_EQ(staff->GetExtentBelow(), kLineSpan + kSpaceBelow);
    // A lyric further down than the part's space below extends the staff.
    LayoutFixture deep(1, 2);
    deep.Engrave(0, 2, [](LONG, int) { return std::vector<Chord>{{0, 60}, {0, 60, 14, -20, 200}}; });
    deep.LayOut();
    EXPECT_EQ(FirstStaff(deep)->GetExtentBelow(), kLineSpan + 20 + 200);
}

// What one row holds over one stretch of x: how far up and down from its line.
struct RowPiece {
    LONG kind, from, to, above, below;
};

// The first staff of a laid-out score with its rows holding the given pieces
// alone (the staff row gets the staff body as well: its notes are not
// measured again), stacked again.
CStaff* StackPieces(LayoutFixture& fx, const std::vector<RowPiece>& pieces) {
    fx.Engrave(0, 2);
    fx.LayOut();
    CStaff* staff = FirstStaff(fx);
    EXPECT_GT(staff->GetSystem()->GetRightEnd(), 300);
    staff->ClearOutlines();
    for (const RowPiece& p : pieces) {
        if (p.above > 0) staff->GetRowAbove(p.kind).AddSegment(p.from, p.to, p.above);
        if (p.below > 0) staff->GetRowBelow(p.kind).AddSegment(p.from, p.to, p.below);
    }
    FakeLayoutDC dc;
    staff->StackContents(&dc, staff->GetSystem()->GetRightEnd(), kLineSpan, 0, false, nullptr);
    return staff;
}

TEST(Stacking, EachRowClearsTheRunningOutlineOfTheRowsBeforeIt) {
    struct Case {
        const char* what;
        std::vector<RowPiece> pieces;
        std::vector<std::pair<LONG, LONG>> offsets;  // kind, offset
        LONG extentAbove, extentBelow;
    } cases[] = {
        {"over each other, row 3 lies on row 8, row 8 on the staff",
         {{3, 0, 100, 20, 5}, {8, 0, 100, 30, 10}},
         {{3, -45}, {8, -10}, {0, -65}, {10, -10}},
         65,
         kLineSpan + kSpaceBelow},
        {"side by side, each row comes down to the staff",
         {{3, 200, 300, 20, 5}, {8, 0, 100, 30, 10}},
         {{3, -5}, {8, -10}},
         kSpaceAbove,
         kLineSpan + kSpaceBelow},
        {"a high note in the staff row lifts the row above it",
         {{kStaffRowKind, 0, 100, 120, 0}, {8, 0, 100, 30, 10}},
         {{8, -130}},
         160,
         kLineSpan + kSpaceBelow},
        {"below the staff, row 14 hangs from the staff and row 15 from row 14",
         {{14, 0, 100, 20, 20}, {15, 0, 100, 10, 60}},
         {{14, kLineSpan + 20}, {15, kLineSpan + 50}, {12, 0}, {17, kLineSpan + 50}},
         kSpaceAbove,
         kLineSpan + 110},
        // An object that hangs wholly below its row's line reaches up to the
        // line, however short it is: the lyric over the low note stays clear
        // of it although the row's deepest object is elsewhere.
        {"a short object below its line clears what stands over it",
         {{kStaffRowKind, 200, 300, 0, 400}, {14, 0, 100, 0, 60}, {14, 200, 300, 0, 20}},
         {{14, 400}},
         kSpaceAbove,
         460},
        // The same upwards: a short object over its line still reaches down
        // to the line, and the row below must clear it there.
        {"a short object above its line is cleared by the row below",
         {{3, 0, 100, 60, 0}, {3, 200, 300, 20, 0}, {8, 200, 300, 30, 0}},
         {{3, -30}, {8, 0}},
         90,
         kLineSpan + kSpaceBelow},
    };
    for (const Case& c : cases) {
        LayoutFixture fx(1, 2);
        CStaff* staff = StackPieces(fx, c.pieces);
        for (const auto& [kind, offset] : c.offsets)
            EXPECT_EQ(staff->GetRowOffset(kind), offset) << c.what << ": row " << kind;
        EXPECT_EQ(staff->GetRowOffset(kStaffRowKind), 0) << c.what;
        EXPECT_EQ(staff->GetExtentAbove(), c.extentAbove) << c.what;
        EXPECT_EQ(staff->GetExtentBelow(), c.extentBelow) << c.what;
    }
}

// A spanning piece of a track over the first system's width. In a row it
// stands on that row's line; in none it stands at a height from the top line.
class FakePiece : public COndrel {
public:
    FakePiece(CSystem& system, CTrack* track, LONG row, CRect rect)
        : m_system(system), m_track(track), m_row(row), m_rect(rect) {}
    CTrack* GetTrack() const override { return m_track; }
    void GetOffset(CPoint& offset) const override {
        CStaff* staff = m_system.FindStaffOfTrack(m_track);
        LONG top = staff ? staff->GetTopLine() : 0;
        offset = CPoint(0, top + (m_row ? staff->GetRowOffset(m_row) : 0));
    }
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = m_rect; }
    LONG Row() const { return m_row; }

private:
    CSystem& m_system;
    CTrack* m_track;
    LONG m_row;
    CRect m_rect;
};

class PieceHooks : public CLayoutHooks {
public:
    struct Spec {
        int track;
        LONG row;
        CRect rect;
    };
    PieceHooks(LayoutFixture& fx, std::vector<Spec> specs) : m_fx(fx), m_specs(std::move(specs)) {}
    void CreateSpanningPieces(CSystem& system, CLayoutDC*) override {
        if (system.GetFirstMeasure() != 0) return;
        for (const Spec& s : m_specs)
            system.AddSpanningObject(new FakePiece(system, m_fx.m_tracks[size_t(s.track)], s.row, s.rect));
    }
    LONG GetSpanningRow(const COndrel& piece) override { return static_cast<const FakePiece&>(piece).Row(); }

private:
    LayoutFixture& m_fx;
    std::vector<Spec> m_specs;
};

TEST(Stacking, SpanningPiecesTakeRoomInTheirRowsOrAroundTheStaff) {
    LayoutFixture fx(2, 8);
    fx.Engrave(0, 8, [](LONG, int) { return std::vector<Chord>{{0, 60, kStaffRowKind, -40, 40}}; });
    PieceHooks hooks(fx, {
                             {0, 10, CRect(0, -30, 3000, 10)},    // an octave line above the first staff
                             {0, 12, CRect(0, -10, 3000, 50)},    // a line below it
                             {0, 0, CRect(0, 420, 3000, 560)},    // a hairpin well below the staff
                             {1, 0, CRect(0, -300, 3000, -200)},  // a mark high above the second
                         });
    fx.LayOut({}, 10000, &hooks);
    CSystem* system = fx.Page(0)->GetTopSystem();
    CStaff* upper = system->GetStaves()[0];
    CStaff* lower = system->GetStaves()[1];
    // Rowed pieces are stacked like cells of their rows.
    EXPECT_EQ(upper->GetRowOffset(10), -50);
    EXPECT_EQ(upper->GetExtentAbove(), 80);
    EXPECT_EQ(upper->GetRowOffset(12), kLineSpan + 10);
    // The hairpin reaches further down than the rows and the part's space.
    EXPECT_EQ(upper->GetExtentBelow(), 560);
    EXPECT_EQ(lower->GetExtentAbove(), 300);
    // Neither mark reaches the other staff.
    EXPECT_GE(lower->GetTopLine() - upper->GetTopLine(), 560 + 300);

    // Without a row the same octave line still keeps the staves apart.
    LayoutFixture plain(2, 8);
    plain.Engrave(0, 8);
    PieceHooks unrowed(plain, {{1, 0, CRect(0, -500, 3000, -450)}});
    plain.LayOut({}, 10000, &unrowed);
    CSystem* s = plain.Page(0)->GetTopSystem();
    EXPECT_EQ(s->GetStaves()[1]->GetExtentAbove(), 500);
    EXPECT_GE(s->GetStaves()[1]->GetTopLine(), kLineSpan + kSpaceBelow + 500);
}

// The lowest row below a staff moves towards the middle between the staff
// and the next one once the staves stand at their final distances.
TEST(Stacking, TheRowBetweenStavesStandsMidwayOrClearOfTheLowerStaff) {
    constexpr LONG kBetween = kCellKindCount - 1;
    for (bool pageView : {true, false}) {
        LayoutFixture fx(2, 2);
        // A mark 40 high between the staves, over notes of both staves that
        // reach 40 beyond their lines.
        fx.Engrave(0, 2, [](LONG measure, int staff) {
            std::vector<Chord> chords{{0, 60, kStaffRowKind, -40, 40}};
            if (measure == 0 && staff == 0) chords.push_back({0, 60, kBetween, -20, 20});
            return chords;
        });
        CRepaginationOptions options;
        options.pageView = pageView;
        fx.LayOut(options);
        CSystem* system = fx.Page(0)->GetTopSystem();
        CStaff* upper = system->GetStaves()[0];
        CStaff* lower = system->GetStaves()[1];
        EXPECT_EQ(lower->GetBetweenStavesOffset(), 0) << "no staff below";
        const LONG top = upper->GetRowOffset(kBetween) - 20 + upper->GetBetweenStavesOffset();
        const LONG roomAbove = top - kLineSpan;
        const LONG roomBelow = lower->GetTopLine() - 40 - (top + 40);
        if (pageView) {
            // The page spreads the staves: the mark stands in the middle.
            EXPECT_GT(upper->GetBetweenStavesOffset(), 0);
            EXPECT_LE(std::abs(roomAbove - roomBelow), 1);
        } else {
            // Close staves: it moves only as far as it keeps clear of the notes below.
            EXPECT_GT(roomAbove, 0);
            EXPECT_EQ(roomBelow, kBetweenStavesClearance);
        }
    }
    // Nothing in the row: the row stays where stacking put it.
    LayoutFixture empty(2, 2);
    empty.Engrave(0, 2);
    empty.LayOut();
    EXPECT_EQ(empty.Page(0)->GetTopSystem()->GetStaves()[0]->GetBetweenStavesOffset(), 0);
}

// An object of a measure's collected lists: a box at the measure's left, and
// optionally a twin (a tie's piece in another measure) that goes with it.
class FakeAttachment : public COndrel {
public:
    FakeAttachment(int& deleted, CRect box = CRect()) : m_deleted(deleted), m_box(box) {}
    ~FakeAttachment() override { ++m_deleted; }
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = m_box; }
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void DeleteHierarchy(bool, bool, LONG, LONG) override {
        if (m_twin) {
            m_twinMeasure->RemoveTie(m_twin);
            m_twin->m_twin = nullptr;
            m_twin->DeleteHierarchy(false, true, 0, 0);
        }
        delete this;
    }
    FakeAttachment* m_twin = nullptr;
    CMeasure* m_twinMeasure = nullptr;

private:
    int& m_deleted;
    CRect m_box;
};

TEST(Stacking, AStaffStacksItsOwnContents) {
    LayoutFixture fx(1, 2);
    fx.Engrave(0, 2, [](LONG, int) { return std::vector<Chord>{{0, 60, kStaffRowKind, -40, 40}, {0, 60, 3, -20, 5}}; });
    fx.LayOut();
    CStaff* staff = FirstStaff(fx);
    FakeLayoutDC dc;
    const LONG width = staff->GetSystem()->GetRightEnd();
    const LONG above = staff->GetExtentAbove(), below = staff->GetExtentBelow();
    const LONG tempoRow = staff->GetRowOffset(3);
    // Stacking again over outlines already built is a program fault.
    EXPECT_THROW(staff->StackContents(&dc, width, kLineSpan, 0, false, nullptr), COndrelException);
    // Both passes of the staff alone give what the system's passes gave.
    staff->ClearOutlines();
    staff->StackContents(&dc, width, kLineSpan, 0, true, nullptr);
    staff->StackContents(&dc, width, kLineSpan, 0, false, nullptr);
    EXPECT_EQ(staff->GetExtentAbove(), above);
    EXPECT_EQ(staff->GetExtentBelow(), below);
    EXPECT_EQ(staff->GetRowOffset(3), tempoRow);

    // A free text widens the outlines over its own width only, offset by its measure.
    int deleted = 0;
    CMeasure* second = staff->GetMeasure(1);
    const LONG x = second->GetLeftX();
    ASSERT_GT(x, 0);
    auto* text = new FakeAttachment(deleted, CRect(10, -700, 50, 900));
    second->AddFreeText(text);
    const LONG beside = staff->GetTopOutline().GetExtentAt(x + 80);
    staff->AddFreeTexts(&dc);
    EXPECT_EQ(staff->GetTopOutline().GetExtentAt(x + 30), 700);
    EXPECT_EQ(staff->GetBottomOutline().GetExtentAt(x + 30), 900);
    EXPECT_EQ(staff->GetTopOutline().GetExtentAt(x + 80), beside);
    second->RemoveFreeText(text);
    delete text;
}

TEST(Stacking, DeletingAStaffsObjectChains) {
    LayoutFixture fx(1, 3);
    fx.Engrave(0, 3);
    fx.LayOut();
    CStaff* staff = FirstStaff(fx);
    int deleted = 0, added = 0;
    std::vector<CMeasure*> measures;
    for (LONG m = 0; m < 3; ++m) measures.push_back(staff->GetMeasure(m));
    for (CMeasure* m : measures) {
        m->AddBeam(new FakeAttachment(deleted));
        m->AddTuplet(new FakeAttachment(deleted));
        m->AddFreeText(new FakeAttachment(deleted));
        added += 3;
    }
    // A tie over a barline: deleting either piece takes the other with it.
    auto* from = new FakeAttachment(deleted);
    auto* to = new FakeAttachment(deleted);
    from->m_twin = to, from->m_twinMeasure = measures[1];
    to->m_twin = from, to->m_twinMeasure = measures[0];
    measures[0]->AddTie(from);
    measures[1]->AddTie(to);
    measures[1]->AddTie(new FakeAttachment(deleted));
    added += 3;

    staff->DeleteObjectChains();
    EXPECT_EQ(deleted, added);
    for (CMeasure* m : measures) {
        EXPECT_TRUE(m->GetBeams().empty());
        EXPECT_TRUE(m->GetTies().empty());
        EXPECT_TRUE(m->GetTuplets().empty());
        EXPECT_TRUE(m->GetFreeTexts().empty());
    }
}

TEST(Stacking, OneLineStavesAndTheLeastStaffHeight) {
    LayoutFixture fx(1, 2);
    fx.m_tracks[0]->SetStaffLineCount(nullptr, 1);
    fx.Engrave(0, 2, [](LONG, int) { return std::vector<Chord>{{0, 60, kStaffRowKind, -20, 20}}; });
    CRepaginationOptions options;
    options.minimumStaffHeight = 400;
    fx.LayOut(options);
    CStaff* staff = FirstStaff(fx);
    EXPECT_EQ(staff->GetExtentBelow(), 200);
    EXPECT_EQ(staff->GetExtentAbove(), 200);
}

TEST(Stacking, StaffAndSystemDistances) {
    LayoutFixture fx(3, 40);
    fx.Engrave(0, 40);
    fx.LayOut();
    CPage* page = fx.Page(0);
    ASSERT_GE(page->GetSystemCount(), 2);
    CSystem* first = page->GetSystems()[0];
    CSystem* second = page->GetSystems()[1];
    // Automatic distance: the upper staff's bottom outline over the lower's top,
    // plus the page's share of its free height per staff gap.
    LONG automatic = kLineSpan + kSpaceBelow + kSpaceAbove;
    LONG extra = first->GetExtraStaffSpacing() / 2;
    EXPECT_EQ(first->GetStaves()[1]->GetTopLine(), automatic + extra);
    EXPECT_EQ(first->GetStaves()[2]->GetTopLine(), 2 * (automatic + extra));
    EXPECT_EQ(first->GetAutoStackHeight(), 260 + 2 * automatic);
    // Systems: the bottom outline, the part's system gap, the staff extras and
    // the share per system gap.
    EXPECT_GE(second->GetBaseline() - first->GetBaseline(),
              2 * automatic + kLineSpan + kSpaceBelow + fx.Part()->GetSystemGap() + kSpaceAbove);
    EXPECT_LE(page->GetUsedHeight(), page->GetContentHeight());

    // A staff-distance override spreads the staves evenly over it.
    for (LONG m = 0; m < 40; ++m) fx.Conductor()->GetMeasureAt(m)->SetSystemExtent(nullptr, fx.Part(), 1200);
    fx.Score().ClearLayout();
    fx.Engrave(0, 40);
    fx.LayOut();
    first = fx.Page(0)->GetSystems()[0];
    EXPECT_EQ(first->GetStaffDistanceOverride(true), 1200);
    EXPECT_EQ(first->GetStaves()[1]->GetTopLine(), automatic + (1200 - first->GetAutoStackHeight()) / 2);
    EXPECT_EQ(first->GetStaves()[2]->GetTopLine(), 2 * automatic + (1200 - first->GetAutoStackHeight()));
}

TEST(Stacking, DraggingASystemsHandles) {
    LayoutFixture fx(3, 12);
    fx.Engrave(0, 12);
    fx.LayOut();
    CSystem* s = fx.Page(0)->GetTopSystem();
    FakeLayoutDC dc;
    ASSERT_EQ(s->GetHandleCount(), 2);
    LONG height = s->GetStaffStackHeight(&dc);
    LONG before = s->GetStaves()[2]->GetTopLine();

    // The staff-distance handle: a preview while dragging, an override at the end.
    COndrelDragRecord drag;
    drag.handleIndex = 1;
    LONG outWord = 0;
    fx.Score().BeginEdit("Move System", 0, false);
    s->DragHandle(&dc, drag, 0, 60, 0, 0, 0, outWord, 0, 0);
    EXPECT_EQ(s->GetStaves()[2]->GetTopLine(), before + 60);
    EXPECT_EQ(s->GetStaves()[1]->GetTopLine(), s->GetStaves()[0]->GetTopLine() + (before + 60) / 2);
    s->FinishDrag(&dc, drag, 0, 120, 0, 0, 0, outWord, 0, 0);
    EXPECT_EQ(s->GetStaffDistanceOverride(true), height + 120);

    // The system handle moves the system by its offset.
    COndrelDragRecord move;
    move.handleIndex = 0;
    fx.Score().BeginEdit("Move System", 0, false);
    s->FinishDrag(&dc, move, 0, -40, 0, 0, 0, outWord, 0, 0);
    EXPECT_EQ(s->GetSystemOffset(true), -40);
    EXPECT_EQ(s->GetSystemOffset(false), 0);

    // One shown staff: no staff-distance handle.
    LayoutFixture one(1, 4);
    one.Engrave(0, 4);
    one.LayOut();
    EXPECT_EQ(one.Page(0)->GetTopSystem()->GetHandleCount(), 1);
}

}  // namespace
}  // namespace layouttest
