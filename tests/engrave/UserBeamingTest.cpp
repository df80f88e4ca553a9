// The user's beaming commands on drawn chords: they are stored as beam groups
// of the first chord's voice, survive re-engraving as joined or broken
// beams, count up on repeated line changes, go with "Default beams" and come
// back with undo.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PagedScore.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

class UserBeaming : public PagedScoreFixture {
protected:
    CDrawnEngravingPass pass;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        // Four eighths: two beams, one per quarter beat; then a half note.
        for (int i = 0; i < 4; ++i) Note(0, i * 240, 67 + i, L(0, i * 240 + 240));
        Note(0, 960, 72, L(0, 1920));
        Engrave();
    }

    void Engrave() {
        auto dc = CreateMeasuringContext(100);
        pass.EngraveMeasures(song, *score, *dc);
    }
    std::vector<CChord*> Chords() {
        std::vector<CChord*> out;
        for (CCell* cell : FindStaffMeasure(*score, track, 0)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell))
                for (CChord* chord : c->GetChords()) out.push_back(chord);
        return out;
    }
    std::vector<size_t> BeamSizes() {
        std::vector<size_t> sizes;
        for (COndrel* o : FindStaffMeasure(*score, track, 0)->GetBeams())
            sizes.push_back(static_cast<CBeam*>(o)->GetChords().size());
        return sizes;
    }
    CEngraveBeamGroup* GroupAt(LONG tick) { return FindBeamGroup(track, 0, T(tick), 0, nullptr, 0); }
    // One command on the chords at the two ticks, as the beam tool runs it.
    void Command(LONG from, LONG to, int kind) {
        Begin("Beam");
        std::vector<CChord*> chords = Chords();
        CChord* first = nullptr;
        CChord* second = nullptr;
        for (CChord* c : chords) {
            if (c->GetSlice().ToTicks() == from) first = c;
            if (c->GetSlice().ToTicks() == to) second = c;
        }
        ASSERT_NE(first, nullptr);
        if (kind < 0)
            first->DeleteBeamGroup();
        else
            first->SetBeamGroupWith(second, kind);
        End();
        Engrave();
    }
};

TEST_F(UserBeaming, JoiningAcrossTheBeatMakesOneBeamUntilDefaultBeams) {
    ASSERT_EQ(BeamSizes(), (std::vector<size_t>{2, 2}));
    std::vector<CChord*> chords = Chords();
    EXPECT_EQ(chords[1]->FindNextBeamableChord(), chords[2]);
    EXPECT_EQ(chords[3]->FindNextBeamableChord(), nullptr) << "the half note has no flag";

    Command(240, 480, kBeamGroupJoin);
    CEngraveBeamGroup* group = GroupAt(240);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetKind(), kBeamGroupJoin);
    EXPECT_EQ(group->GetStart(), (SBeamGroupEnd{track, 0, T(240), 0}));
    EXPECT_EQ(group->GetEnd(), (SBeamGroupEnd{track, 0, T(480), 0}));
    EXPECT_EQ(BeamSizes(), std::vector<size_t>{4});

    // "Change beams to flags" inside the beam: the group changes its kind.
    Command(0, 240, kBeamGroupBreak);
    ASSERT_NE(GroupAt(0), nullptr);
    EXPECT_EQ(GroupAt(0)->GetKind(), kBeamGroupBreak);
    EXPECT_EQ(BeamSizes(), std::vector<size_t>{3});

    // "Default beams" drops the command; undo brings it back.
    Command(240, 0, -1);
    EXPECT_EQ(GroupAt(240), nullptr);
    EXPECT_EQ(BeamSizes(), std::vector<size_t>{2});
    EXPECT_TRUE(undo()->Undo());
    EXPECT_NE(GroupAt(240), nullptr);
    Engrave();
    EXPECT_EQ(BeamSizes(), std::vector<size_t>{3});
    // A chord and one that does not follow it records nothing.
    Command(0, 480, kBeamGroupJoin);
    EXPECT_EQ(GroupAt(0)->GetKind(), kBeamGroupBreak);
    EXPECT_THROW(Chords()[0]->SetBeamGroupWith(Chords()[1], 4), COndrelException);
}

TEST_F(UserBeaming, RepeatedLineChangesCountUp) {
    Command(0, 240, kBeamGroupSecondaryChange);
    ASSERT_NE(GroupAt(0), nullptr);
    EXPECT_EQ(GroupAt(0)->GetCount(), 1);
    Command(0, 240, kBeamGroupSecondaryChange);
    EXPECT_EQ(GroupAt(0)->GetCount(), 2);
    Command(0, 240, kBeamGroupSecondaryJoin);
    EXPECT_EQ(GroupAt(0)->GetKind(), kBeamGroupSecondaryJoin);
    EXPECT_EQ(GroupAt(0)->GetCount(), 1);
}

TEST_F(UserBeaming, TheBeamOfAnEngravedMeasureIsSelectedAndFoundAgain) {
    CChord* first = Chords()[0];
    auto* beam = dynamic_cast<CBeam*>(score->FindBeam(track, first->GetChordLocation(), 0));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam, first->GetBeamNode()->GetBeam());
    CSelectedOndrelList& selection = *score->GetSelection();
    selection.SelectObject(first, 0, false);
    EXPECT_TRUE(selection.SwapChordsAndBeams(true));
    // Re-engraving the measure rebuilds the beam; the selection finds the new one.
    M(0)->MarkDirty();
    Engrave();
    selection.ForgetResolvedObjects();
    POSITION at = nullptr;
    std::vector<COndrel*> selected;
    for (COndrel* o = selection.GetFirstSelected(at, nullptr); o; o = selection.GetNextSelected(at, nullptr))
        selected.push_back(o);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], Chords()[0]);
    EXPECT_EQ(selected[1], Chords()[0]->GetBeamNode()->GetBeam());
}

}  // namespace
}  // namespace KE::test
