// Ties: layout against heads and dots, pieces across measures and systems,
// hit testing that misses the arc's belly, deleting and splitting.
#include <gtest/gtest.h>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"

namespace symboltest {
namespace {

class Ties : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    void SetUp() override { scene.Engrave(0, 4); }

    // A tie between two quarters of one pitch at ticks a and b of measures ma and mb.
    CTie* Tie(int pitch, LONG step, LONG ma, LONG a, LONG mb, LONG b, LONG height, LONG dots = 0, LONG value = 0) {
        CChord* from = scene.AddChord(ma, 0, a, 0, {{pitch, step}}, value, dots, kStemUp);
        CChord* to = scene.AddChord(mb, 0, b, 0, {{pitch, step}}, 0, 0, kStemUp);
        auto* tie = new CTie(from->GetFirstNoteHead(), to->GetFirstNoteHead());
        tie->SetDirection(height);
        return tie;
    }
    // The x where an arc without collisions starts: the head's right edge + 24.
    LONG FreeStart(CChord* chord) {
        CScrivelDC& dc = scene.ScrivelDC();
        return dc.DevToLogX(chord->GetHeadCentreDeviceX(dc) + dc.Metrics().noteheadRightHalf) + 24;
    }
};

TEST_F(Ties, OffsetsAndHeightsBelowAndAbove) {
    struct Case {
        LONG step;
        LONG height;
        LONG yOffset;
        LONG finalHeight;
    };
    const Case cases[] = {
        {3, 64, 19, 48},     // below, a space inside the staff
        {9, 64, 12, 48},     // below, under the staff
        {0, -64, -76, -48},  // above, on the top line
        {1, -64, -83, -48},  // above, in a space
    };
    LONG measure = 0;
    for (const Case& c : cases) {
        CTie* tie = Tie(67, c.step, measure, 0, measure, 960, c.height);
        tie->Layout(scene.DC(), nullptr);
        EXPECT_EQ(tie->GetYOffset(), c.yOffset) << "step " << c.step;
        EXPECT_EQ(tie->GetHeight(), c.finalHeight) << "step " << c.step;
        EXPECT_EQ(tie->GetStartX(), FreeStart(tie->GetStartHead()->GetChord())) << "step " << c.step;
        EXPECT_EQ(tie->GetEndX(), 0);
        ++measure;
    }
}

TEST_F(Ties, GraceNotesAndDotsAndNeighbours) {
    CTie* grace = Tie(67, 3, 0, 0, 0, 960, 64);
    grace->GetStartHead()->GetChord()->m_ornamentKind = 3;
    grace->Layout(scene.DC(), nullptr);
    EXPECT_EQ(grace->GetHeight(), 32);
    EXPECT_EQ(grace->GetYOffset(), 19 - 64);

    // A dot of the start chord in the arc's band: the arc starts right of what it meets, at y offset 0.
    CTie* dotted = Tie(72, 3, 1, 0, 1, 1440, 64, 1, -1);
    CNoteHead* head = dotted->GetStartHead();
    head->SetDotOffsets(head->GetDotOffsetX(), 40);
    dotted->Layout(scene.DC(), nullptr);
    EXPECT_EQ(dotted->GetYOffset(), 0);
    EXPECT_GT(dotted->GetStartX(), FreeStart(head->GetChord()) - 24 + 10);

    // Two ties below in one chord cell whose arcs meet: the one handled first moves 32 down.
    CChord* upperFrom = scene.AddChord(2, 0, 0, kVoiceUpper, {{67, 5}}, 0);
    CChord* lowerFrom = scene.AddChord(2, 0, 0, kVoiceLower, {{67, 5}}, 0);
    CChord* upperTo = scene.AddChord(2, 0, 960, kVoiceUpper, {{67, 5}}, 0);
    CChord* lowerTo = scene.AddChord(2, 0, 960, kVoiceLower, {{67, 5}}, 0);
    auto* first = new CTie(upperFrom->GetFirstNoteHead(), upperTo->GetFirstNoteHead());
    auto* second = new CTie(lowerFrom->GetFirstNoteHead(), lowerTo->GetFirstNoteHead());
    first->SetDirection(64);
    second->SetDirection(64);
    first->Layout(scene.DC(), nullptr);
    const LONG before = first->GetYOffset();
    second->Layout(scene.DC(), first);
    EXPECT_EQ(first->GetYOffset(), before + 32);
    EXPECT_EQ(second->GetYOffset(), before);
}

TEST_F(Ties, PiecesAcrossMeasures) {
    CTie* tie = Tie(67, 5, 0, 1440, 1, 0, 64);
    scene.LayOut();
    tie->Layout(scene.DC(), nullptr);
    ASSERT_NE(tie->GetContinuation(), nullptr);
    CTie* piece = tie->GetContinuation();
    EXPECT_TRUE(tie->CrossesMeasures());
    EXPECT_EQ(piece->GetParent(), scene.Measure(1, 0));
    EXPECT_EQ(tie->GetParent(), scene.Measure(0, 0));
    EXPECT_EQ(piece->GetEndHead()->GetTieIn(), piece);
    // Within one system and without signs at the next measure: one arc, drawn by the first piece.
    EXPECT_FALSE(tie->IsDrawnInPieces());
    CRect first, second;
    tie->GetBounds(first, scene.DC(), 0, false);
    piece->GetBounds(second, scene.DC(), 0, false);
    EXPECT_FALSE(second.IsRectEmpty());
    EXPECT_LE(first.right, scene.Measure(0, 0)->GetWidth());
    // The handle finds the piece listed in the end measure.
    CTiePtr handle(tie);
    EXPECT_EQ(handle.Resolve(false), piece);
    EXPECT_EQ(FindTieAt(scene.Score(), scene.m_tracks[0], 1, CSlice(0, 1920), 0, 67), piece);
    // Deleting the end measure's hierarchy takes both pieces.
    CNoteHead* start = tie->GetStartHead();
    scene.Measure(1, 0)->DeleteHierarchy(true, true, 0, 0);
    EXPECT_TRUE(scene.Measure(0, 0)->GetTies().empty());
    EXPECT_EQ(start->GetTieOut(), nullptr);
}

TEST_F(Ties, ClicksInTheBellyMiss) {
    CTie* tie = Tie(67, 5, 0, 0, 0, 960, 64);
    tie->Layout(scene.DC(), nullptr);
    const CPoint origin = tie->GetParentAbsoluteOrigin();
    CRect b;
    tie->GetBounds(b, scene.DC(), 0, true);
    LONG part = 0;
    const LONG midX = origin.x + (b.left + b.right) / 2;
    const LONG upperHalf = origin.y + b.top + 1, lowerHalf = origin.y + b.bottom - 2;
    EXPECT_FALSE(tie->HitTest(midX, upperHalf, 0, 0, scene.DC(), part, origin));
    EXPECT_TRUE(tie->HitTest(midX, lowerHalf, 0, 0, scene.DC(), part, origin));
    EXPECT_FALSE(tie->HitTest(origin.x + b.right + 50, lowerHalf, 0, 0, scene.DC(), part, origin));
}

TEST_F(Ties, DeletingCutsTheNoteAndSplittingMovesTheStart) {
    CTie* tie = Tie(67, 5, 0, 0, 0, 480, 64);
    FakeNote* note = scene.NoteOf(tie->GetEndHead());
    tie->OnRemoved();
    ASSERT_EQ(note->m_cuts.size(), 1u);
    EXPECT_EQ(note->m_cuts[0].at, CLocation(0, CSlice(480, 1920)));
    EXPECT_EQ(note->m_cuts[0].on, 480);
    EXPECT_EQ(note->m_cuts[0].off, 479);

    // A trill at the note splits itself instead.
    CTie* trilled = Tie(67, 5, 1, 0, 1, 480, 64);
    auto trill = std::make_unique<FakeOrnament>();
    trill->m_splits = true;
    scene.m_services.m_ornaments[FakeServices::KeyOf(scene.m_tracks[0], CLocation(1, CSlice(480, 1920)), 0)] =
        std::move(trill);
    trilled->OnRemoved();
    EXPECT_TRUE(scene.NoteOf(trilled->GetEndHead())->m_cuts.empty());

    CChord* a = scene.AddChord(2, 0, 0, 0, {{67, 5}}, 0);
    CChord* b = scene.AddChord(2, 0, 480, 0, {{67, 5}}, 0);
    CChord* c = scene.AddChord(2, 0, 960, 0, {{67, 5}}, 0);
    auto* long_ = new CTie(a->GetFirstNoteHead(), c->GetFirstNoteHead());
    CTie* front = long_->SplitAt(b->GetFirstNoteHead());
    EXPECT_EQ(front->GetStartHead(), a->GetFirstNoteHead());
    EXPECT_EQ(front->GetEndHead(), b->GetFirstNoteHead());
    EXPECT_EQ(long_->GetStartHead(), b->GetFirstNoteHead());
    EXPECT_EQ(b->GetFirstNoteHead()->GetTieOut(), long_);
    EXPECT_THROW(long_->SplitAt(a->GetFirstNoteHead()), COndrelException);
}

TEST_F(Ties, ArcChoicesAreStoredWithTheEndNote) {
    CTie* tie = Tie(67, 5, 0, 0, 0, 480, 64);
    tie->SetArcDirection(true);
    const auto key = std::make_tuple(FakeServices::KeyOf(scene.m_tracks[0], CLocation(0, CSlice(480, 1920)), 0), 67);
    EXPECT_EQ(scene.m_services.m_tieArcs[key], ETieArc::Up);
    tie->ClearArcDirection();
    EXPECT_EQ(scene.m_services.m_tieArcs[key], ETieArc::Default);
}

}  // namespace
}  // namespace symboltest
