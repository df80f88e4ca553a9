// Adjustment barlines: page layout shows each stored mark once, in slice
// order; the drawn barlines walk across measures, find the meter in force,
// move their marks (replacing a mark at the target) undoably, and their
// handles find them again after a new layout.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SymbolScene.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/symbols/AdjustmentBarline.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "undo/UndoManager.h"

namespace symboltest {
namespace {

using namespace KE;

class AdjustmentBarlines : public ::testing::Test {
protected:
    AdjustmentBarlines() : scene(1, 6) {
        // Deleting a mark unlinks its drawn barline through the symbols layer.
        RegisterSymbolsLayer();
        scene.Engrave(0, 6);
    }

    CEngraveAdjustmentBarline* Mark(int measure, LONG ticks) {
        return new CEngraveAdjustmentBarline(nullptr, scene.Conductor()->GetMeasureAt(measure),
                                             CSlice::FromTicks(ticks), 1, 0);
    }
    CVerticalMeasure* VM(LONG m) {
        auto* system = dynamic_cast<CSystem*>(scene.Score().FindSystemOfMeasure(m));
        return system ? system->GetVerticalMeasure(m) : nullptr;
    }
    CAdjustmentBarline* Drawn(LONG m, size_t i) {
        CVerticalMeasure* vm = VM(m);
        if (!vm || i >= vm->GetAdjustmentBarlines().size()) return nullptr;
        return dynamic_cast<CAdjustmentBarline*>(vm->GetAdjustmentBarlines()[i]);
    }
    // Positions in ticks of a conductor measure's marks, in chain order.
    std::vector<LONG> Chain(int measure) {
        std::vector<LONG> ticks;
        for (auto* m = scene.Conductor()->GetMeasureAt(measure)->GetFirstAdjustmentBarline(); m; m = m->GetNext())
            ticks.push_back(m->GetPosition().ToTicks());
        return ticks;
    }

    SymbolScene scene;
};

TEST_F(AdjustmentBarlines, LayoutShowsEachMarkInOrderAndWalksAcrossMeasures) {
    Mark(0, 960);
    Mark(0, 0);
    Mark(3, 480);
    scene.LayOut();
    ASSERT_NE(Drawn(0, 1), nullptr);
    CAdjustmentBarline* first = Drawn(0, 0);
    EXPECT_EQ(first->GetSlice().ToTicks(), 0);
    EXPECT_EQ(Drawn(0, 1)->GetSlice().ToTicks(), 960);
    EXPECT_LT(first->GetNumber(), Drawn(0, 1)->GetNumber());
    CPoint x0, x1;
    first->GetOffset(x0);
    Drawn(0, 1)->GetOffset(x1);
    EXPECT_LT(x0.x, x1.x) << "placed at their positions";
    EXPECT_TRUE(VM(1)->GetAdjustmentBarlines().empty());

    // Measures 1 and 2 have none: the walk goes on to measure 3 and back.
    EXPECT_EQ(first->GetNext(false), Drawn(0, 1));
    EXPECT_EQ(Drawn(0, 1)->GetNext(false), nullptr);
    EXPECT_EQ(Drawn(0, 1)->GetNext(true), Drawn(3, 0));
    EXPECT_EQ(Drawn(3, 0)->GetNext(true), nullptr);
    EXPECT_EQ(Drawn(3, 0)->GetPrevious(true), Drawn(0, 1));
    EXPECT_EQ(first->GetPrevious(true), nullptr);

    // A second layout keeps one drawn barline per mark.
    scene.Conductor()->GetMeasureAt(0)->MarkLayoutChanged(nullptr);
    scene.LayOut();
    EXPECT_EQ(VM(0)->GetAdjustmentBarlines().size(), 2u);
    EXPECT_EQ(VM(3)->GetAdjustmentBarlines().size(), 1u);
}

TEST_F(AdjustmentBarlines, EffectiveMetersComeFromLaterMarksOrTheLastMeasureShown) {
    CEngraveAdjustmentBarline* a = Mark(0, 0);
    CEngraveAdjustmentBarline* b = Mark(2, 0);
    CEngraveAdjustmentBarline* c = Mark(4, 0);
    for (auto* m : {a, b, c}) m->SetMeters(nullptr, CMeterDef(), CMeterDef());
    scene.LayOut();
    // What the last mark's measure shows.
    VM(4)->SetMeter(CMeterDef(5, 8));
    CMeterDef meter, grouping;
    Drawn(0, 0)->GetEffectiveMeters(meter, grouping, false);
    EXPECT_EQ(meter, CMeterDef(5, 8));
    // Next only: the next mark's records, unset as they are.
    Drawn(0, 0)->GetEffectiveMeters(meter, grouping, true);
    EXPECT_EQ(meter.GetDenominator(), 0);

    b->SetMeters(nullptr, CMeterDef(3, 4), CMeterDef(3, 4));
    Drawn(0, 0)->GetEffectiveMeters(meter, grouping, false);
    EXPECT_EQ(meter, CMeterDef(3, 4));
    Drawn(2, 0)->GetEffectiveMeters(meter, grouping, true);
    EXPECT_EQ(meter, CMeterDef(3, 4)) << "its own meter first";
    // The last mark, next only: the meter its own measure shows.
    Drawn(4, 0)->GetEffectiveMeters(meter, grouping, true);
    EXPECT_EQ(meter, CMeterDef(5, 8));
}

TEST_F(AdjustmentBarlines, MoveReplacesTheMarkAtTheTargetAndUndoes) {
    scene.m_song.SetUndoEnabled(1);
    Mark(1, 0);
    Mark(1, 960);
    Mark(3, 480);
    scene.LayOut();
    CUndoManager* undo = scene.m_song.GetUndoManager();

    // Within the measure, onto the other mark: it goes.
    ASSERT_TRUE(scene.m_song.BeginTransaction("Move Adjustment Barline to Next Note or Rest", 0));
    Drawn(1, 0)->MoveTo(undo, CLocation(1, CSlice::FromTicks(960)));
    scene.m_song.EndTransaction(-1, true);
    EXPECT_EQ(Chain(1), std::vector<LONG>{960});

    // To another measure, onto its mark.
    scene.LayOut();
    ASSERT_TRUE(scene.m_song.BeginTransaction("Move Adjustment Barline to Next Note or Rest", 0));
    Drawn(1, 0)->MoveTo(undo, CLocation(3, CSlice::FromTicks(480)));
    scene.m_song.EndTransaction(-1, true);
    EXPECT_TRUE(Chain(1).empty());
    EXPECT_EQ(Chain(3), std::vector<LONG>{480});
    scene.LayOut();
    EXPECT_TRUE(VM(1)->GetAdjustmentBarlines().empty());
    ASSERT_EQ(VM(3)->GetAdjustmentBarlines().size(), 1u);

    ASSERT_TRUE(undo->Undo());
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(Chain(1), (std::vector<LONG>{0, 960}));
    EXPECT_EQ(Chain(3), std::vector<LONG>{480});
    scene.Conductor()->MarkAllLayoutsChanged(nullptr);
    scene.LayOut();
    EXPECT_EQ(VM(1)->GetAdjustmentBarlines().size(), 2u);
}

TEST_F(AdjustmentBarlines, HandlesAndAddedMarks) {
    scene.LayOut();
    // A click within 15 ticks of the start snaps to it; the same place twice adds nothing.
    CEngraveAdjustmentBarline* clicked = CAdjustmentBarline::AddMarkAt(scene.Score(),
                                                                       CLocation(2, CSlice::FromTicks(15)), false);
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->GetPosition().ToTicks(), 0);
    EXPECT_EQ(clicked->IsTapped(), 0);
    EXPECT_EQ(CAdjustmentBarline::AddMarkAt(scene.Score(), CLocation(2, CSlice::FromTicks(0)), false), nullptr);
    // A tap at the play position: measure 3 (4/4 from tick 0) at its second beat.
    CEngraveAdjustmentBarline* tapped = CAdjustmentBarline::AddMarkAtPlayedTick(scene.Score(), 3 * 1920 + 480);
    ASSERT_NE(tapped, nullptr);
    EXPECT_EQ(tapped->GetLocation().m_measure, 3);
    EXPECT_EQ(tapped->GetPosition().ToTicks(), 480);
    EXPECT_EQ(tapped->IsTapped(), 1);

    scene.LayOut();
    ASSERT_NE(Drawn(3, 0), nullptr);
    std::unique_ptr<COndrelPtr> handle(Drawn(3, 0)->CreatePtr());
    std::unique_ptr<COndrelPtr> copy(handle->Clone());
    EXPECT_TRUE(copy->IsEqual(*handle));
    CAdjustmentBarlinePtr other(&scene.Score(), CLocation(2, CSlice::FromTicks(0)));
    EXPECT_FALSE(other.IsEqual(*handle));
    scene.Score().ClearLayout();
    scene.Engrave(0, 6);
    scene.LayOut();
    EXPECT_EQ(handle->Resolve(false), Drawn(3, 0));
    EXPECT_EQ(other.Resolve(false), Drawn(2, 0));
    // The mark gone, the drawn barline goes with the next layout and the handle finds nothing.
    tapped->Delete(nullptr, 1);
    EXPECT_EQ(Drawn(3, 0)->GetMark(), nullptr);
    scene.Conductor()->MarkAllLayoutsChanged(nullptr);
    scene.LayOut();
    EXPECT_EQ(handle->Resolve(false), nullptr);
}

int ShowAdjustmentBarlines(int code, void*) { return code == kHostAdjustmentBarlineMode ? 1 : 0; }

int RedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return count;
}

TEST_F(AdjustmentBarlines, DrawnOnlyWhileTheApplicationShowsThem) {
    Mark(0, 0)->SetMeters(nullptr, CMeterDef(3, 4), CMeterDef(3, 4));
    new CEngraveAdjustmentBarline(nullptr, scene.Conductor()->GetMeasureAt(1), CSlice::FromTicks(960), 0, 0);
    scene.LayOut();
    EXPECT_EQ(RedPixels(scene.Render(0)), 0);
    SetEngineHostCallback(&ShowAdjustmentBarlines);
    const QImage shown = scene.Render(0);
    SetEngineHostCallback(nullptr);
    EXPECT_GT(RedPixels(shown), 0);
}

}  // namespace
}  // namespace symboltest
