// Beams as drawn objects: the node list and its counts, handles that find a
// beam again after its measure is rebuilt, the score's beam finder, which
// chords may share a beam, and the selection's swap between chords and beams
// on real beams.
#include <gtest/gtest.h>

#include <memory>

#include "SymbolScene.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/OndrelPtrList.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/CrossBeam.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "scrivel/symbols/Tuplet.h"

namespace symboltest {
namespace {

struct Counts {
    LONG leftInner, leftOuter, rightInner, rightOuter;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const CBeamNode* node) {
    Counts c{};
    node->GetCounts(c.leftInner, c.leftOuter, c.rightInner, c.rightOuter);
    return c;
}

class Beams : public ::testing::Test {
protected:
    SymbolScene scene{1, 3};
    void SetUp() override { scene.Engrave(0, 3); }

    // An eighth (value 1) or sixteenth (2) on G4 of the single voice.
    CChord* Note(LONG measure, LONG tick, LONG value = 1, int voice = 0) {
        return scene.AddChord(measure, 0, tick, voice, {{67, 5}}, value);
    }
    // A beam over the chords, each with as many lines as it has flags.
    CBeam* BeamOver(std::initializer_list<CChord*> chords) {
        auto* beam = new CBeam(chords.begin()[0]->GetMeasure());
        for (CChord* c : chords) beam->AddChord(c, c->m_flags, c->m_flags);
        beam->GetLastNode()->SetCounts(beam->GetLastNode()->GetLeftInner(), beam->GetLastNode()->GetLeftOuter(), 0, 0);
        return beam;
    }
    std::vector<COndrel*> Selected() {
        std::vector<COndrel*> out;
        POSITION at = nullptr;
        for (COndrel* o = scene.Score().GetFirstSelected(at); o; o = scene.Score().GetNextSelected(at))
            out.push_back(o);
        return out;
    }
};

TEST_F(Beams, AddingAndPrependingShareTheFewerLines) {
    CChord* eighth = Note(0, 240);
    CChord* sixteenth = Note(0, 480, 2);
    auto* beam = new CBeam(scene.Measure(0));
    EXPECT_EQ(beam->GetDirection(), 0);
    EXPECT_EQ(beam->GetLineCount(), 0);
    CBeamNode* first = beam->AddChord(eighth, 1, 1);
    CBeamNode* second = beam->AddChord(sixteenth, 2, 0);
    // The first node has nothing on its left; across the join one line is shared.
    EXPECT_EQ(CountsOf(first), (Counts{0, 0, 1, 1}));
    EXPECT_EQ(CountsOf(second), (Counts{1, 2, 0, 0}));
    EXPECT_EQ(beam->GetNodeCount(), 2);
    EXPECT_EQ(beam->GetLineCount(), 2);
    EXPECT_EQ(eighth->GetBeamNode(), first);
    EXPECT_EQ(first->GetChord(), eighth);
    EXPECT_EQ(second->GetPrevious(), first);
    EXPECT_EQ(first->GetPrevious(), nullptr);
    EXPECT_EQ(beam->GetChords(), (std::vector<CChord*>{eighth, sixteenth}));

    // A sixteenth in front: its flags on the right, as many shared as the old first allows.
    CChord* front = Note(0, 0, 2);
    CBeamNode* prepended = beam->PrependChord(front);
    EXPECT_EQ(beam->GetFirstNode(), prepended);
    EXPECT_EQ(CountsOf(prepended), (Counts{0, 0, 1, 2}));
    EXPECT_EQ(CountsOf(first), (Counts{1, 1, 1, 1}));
    EXPECT_EQ(beam->GetNodeCount(), 3);

    // A quarter has no flags to prepend with; an empty beam has nothing to prepend to;
    // a chord is in one beam at most.
    EXPECT_THROW(beam->PrependChord(Note(0, 960, 0)), COndrelException);
    auto* empty = new CBeam(scene.Measure(0));
    EXPECT_THROW(empty->PrependChord(Note(0, 1200, 2)), COndrelException);
    EXPECT_THROW(empty->AddChord(eighth, 1, 1), COndrelException);
}

TEST_F(Beams, RemovingJoiningAndDeletingKeepTheListWhole) {
    CChord* a = Note(1, 0);
    CChord* b = Note(1, 240);
    CChord* c = Note(1, 480, 2);
    CChord* d = Note(1, 600, 2);
    CBeam* left = BeamOver({a, b});
    CBeam* right = BeamOver({c, d});
    CMeasure* measure = scene.Measure(1);
    ASSERT_EQ(measure->GetBeams().size(), 2u);

    // Joining: the fewer of the inner lines facing each other joins the two.
    left->Join(right);
    EXPECT_EQ(measure->GetBeams(), std::vector<COndrel*>{left});
    EXPECT_EQ(left->GetChords(), (std::vector<CChord*>{a, b, c, d}));
    EXPECT_EQ(CountsOf(b->GetBeamNode()), (Counts{1, 1, 1, 1}));
    EXPECT_EQ(CountsOf(c->GetBeamNode()), (Counts{1, 1, 2, 2}));
    EXPECT_EQ(c->GetBeamNode()->GetBeam(), left);
    EXPECT_EQ(left->GetLastNode(), d->GetBeamNode());
    EXPECT_THROW(left->Join(left), COndrelException);
    auto* empty = new CBeam(measure);
    EXPECT_THROW(left->Join(empty), COndrelException);

    // Removing from the middle leaves the neighbours' counts; the node is the caller's.
    CBeamNode* node = b->GetBeamNode();
    left->RemoveNode(node);
    EXPECT_EQ(node->GetBeam(), nullptr);
    EXPECT_EQ(c->GetBeamNode()->GetPrevious(), a->GetBeamNode());
    EXPECT_EQ(left->GetNodeCount(), 3);
    EXPECT_THROW(node->GetPrevious(), COndrelException);
    EXPECT_THROW(left->RemoveNode(node), COndrelException);
    EXPECT_THROW(empty->RemoveNode(a->GetBeamNode()), COndrelException);
    delete node;
    EXPECT_EQ(b->GetBeamNode(), nullptr);
    // Removing the last node moves the end back.
    CBeamNode* last = d->GetBeamNode();
    left->RemoveNode(last);
    EXPECT_EQ(left->GetLastNode(), c->GetBeamNode());
    left->AppendNode(last);
    EXPECT_EQ(left->GetLastNode(), last);
    EXPECT_THROW(left->AppendNode(last), COndrelException);

    // A chord that goes leaves its beam; a beam that goes lets its chords go.
    c->DeleteHierarchy(true, true, 0, 0);
    EXPECT_EQ(left->GetChords(), (std::vector<CChord*>{a, d}));
    left->DeleteHierarchy(true, true, 0, 0);
    EXPECT_EQ(a->GetBeamNode(), nullptr);
    EXPECT_EQ(d->GetBeamNode(), nullptr);
    EXPECT_EQ(measure->GetBeams(), std::vector<COndrel*>{empty});
}

TEST_F(Beams, DirectionsStemEndsAndNotedChords) {
    CChord* a = Note(0, 0);
    CRest* rest = scene.AddRest(0, 0, 240, 0, 1);
    CBeam* beam = BeamOver({a, rest});
    EXPECT_FALSE(beam->HasTwoNotedChords());
    beam->AddChord(Note(0, 480), 1, 0);
    EXPECT_TRUE(beam->HasTwoNotedChords());

    beam->SetDirection(2);
    beam->ApplyDirectionToChords();
    for (CChord* c : beam->GetChords()) EXPECT_EQ(c->m_stemDirection, kStemDown);

    // Until the line is fitted a node's stem ends where its chord's does.
    CBeamNode* node = a->GetBeamNode();
    EXPECT_FALSE(node->HasStemEnd());
    EXPECT_EQ(node->GetStemEnd(), a->m_stemEnd);
    node->SetStemEnd(a->m_stemEnd + 40);
    EXPECT_EQ(node->GetStemEnd(), a->m_stemEnd + 40);

    // The cross-staff beam is a beam in name only.
    RegisterSymbolsLayer();
    EXPECT_EQ(CRuntimeClass::FromName("CCrossBeam"), RUNTIME_CLASS(CCrossBeam));
    EXPECT_TRUE(RUNTIME_CLASS(CCrossBeam)->IsDerivedFrom(RUNTIME_CLASS(CBeam)));
    EXPECT_EQ(CRuntimeClass::FromName("CBeam"), RUNTIME_CLASS(CBeam));
}

TEST_F(Beams, HandlesAndTheScoreFindTheBeamOfAnyOfItsChords) {
    CChord* a = Note(1, 480);
    CChord* b = Note(1, 720);
    CBeam* beam = BeamOver({a, b});
    CTrack* track = scene.m_tracks[0];
    CScore& score = scene.Score();

    EXPECT_EQ(score.FindBeam(track, a->GetChordLocation(), 0), beam);
    EXPECT_EQ(score.FindBeam(track, b->GetChordLocation(), 3), beam);
    EXPECT_EQ(score.FindBeam(track, b->GetChordLocation(), 1), nullptr) << "no upper voice there";
    EXPECT_EQ(score.FindBeam(track, CLocation(1, CSlice::FromTicks(960)), 0), nullptr) << "no chord there";
    EXPECT_EQ(score.FindBeam(track, CLocation(9, CSlice::FromTicks(0)), 0), nullptr) << "not laid out";

    std::unique_ptr<COndrelPtr> handle(beam->CreatePtr());
    auto* beamHandle = dynamic_cast<CBeamPtr*>(handle.get());
    ASSERT_NE(beamHandle, nullptr);
    EXPECT_EQ(beamHandle->m_track, track);
    EXPECT_EQ(beamHandle->m_location, a->GetChordLocation());
    EXPECT_EQ(handle->GetTargetClass(), RUNTIME_CLASS(CBeam));
    EXPECT_EQ(handle->Resolve(false), beam);
    EXPECT_TRUE(CBeamPtr(&score, track, a->GetChordLocation(), 0).IsEqual(*handle));
    EXPECT_FALSE(CBeamPtr(&score, track, b->GetChordLocation(), 0).IsEqual(*handle));
    EXPECT_FALSE(CBeamPtr(&score, track, a->GetChordLocation(), 1).IsEqual(*handle));
    std::unique_ptr<COndrelPtr> chordHandle(a->CreatePtr());
    EXPECT_FALSE(chordHandle->IsEqual(*handle));

    // The measure is rebuilt: the handle finds the new beam, or nothing without one.
    CMeasure* fresh = scene.Measure(1)->GetStaff()->ReplaceMeasure(scene.Measure(1));
    scene.m_song.ClearHandleCaches(&score);
    EXPECT_EQ(handle->Resolve(true), nullptr);
    CBeam* again = BeamOver({Note(1, 480), Note(1, 720)});
    EXPECT_EQ(again->GetMeasure(), fresh);
    EXPECT_EQ(handle->Resolve(false), again);
}

TEST_F(Beams, WhichChordsMayShareABeam) {
    CChord* a = Note(0, 1440);
    CChord* b = Note(0, 1680);
    CChord* c = Note(1, 0);  // over the barline
    CChord* quarter = scene.AddChord(1, 0, 240, 0, {{67, 5}}, 0);
    EXPECT_TRUE(a->CanBeamWith(b));
    EXPECT_TRUE(b->CanBeamWith(c));
    EXPECT_FALSE(a->CanBeamWith(c)) << "not adjacent";
    EXPECT_FALSE(c->CanBeamWith(quarter)) << "a quarter has no flag";
    EXPECT_FALSE(c->CanBeamWith(nullptr));
    // A beam's lines count rather than the flags.
    CBeam* beam = BeamOver({a, b});
    beam->GetFirstNode()->SetCounts(0, 0, 0, 0);
    EXPECT_FALSE(a->CanBeamWith(b));

    EXPECT_EQ(b->FindNextBeamableChord(), c);
    EXPECT_EQ(c->FindPreviousBeamableChord(), b);
    EXPECT_EQ(c->FindNextBeamableChord(), nullptr) << "the quarter comes next";
    EXPECT_EQ(quarter->FindPreviousBeamableChord(), nullptr);
    // Another voice is passed over.
    CChord* upper = Note(2, 0, 1, kVoiceUpper);
    Note(2, 240, 1, kVoiceLower);
    CChord* upperNext = Note(2, 480, 1, kVoiceUpper);
    EXPECT_EQ(upper->FindNextBeamableChord(), nullptr) << "the upper voice's next note is not adjacent";
    EXPECT_EQ(upperNext->FindPreviousBeamableChord(), nullptr);

    // A rest joins only inside the tuplet of the chord before it.
    CChord* t1 = Note(2, 960);
    CRest* rest = scene.AddRest(2, 0, 1200, 0, 1);
    EXPECT_FALSE(t1->CanBeamWith(rest));
    auto* tuplet = new CTuplet(scene.Measure(2), CSlice::FromTicks(960), 3);
    tuplet->AddChord(t1);
    tuplet->AddChord(rest);
    EXPECT_TRUE(t1->CanBeamWith(rest));
}

TEST_F(Beams, SelectionSwapsBetweenChordsAndRealBeams) {
    CChord* a = Note(0, 0);
    CChord* b = Note(0, 240);
    CChord* loose = Note(0, 960, 0);
    CBeam* beam = BeamOver({a, b});
    CSelectedOndrelList& selection = *scene.Score().GetSelection();
    EXPECT_TRUE(selection.IsClassAccepted(RUNTIME_CLASS(CBeam)));

    // From a note head: its chord's beam joins the selection, and goes again.
    selection.SelectObject(a->GetFirstNoteHead(), 0, false);
    EXPECT_TRUE(selection.SwapChordsAndBeams(true));
    EXPECT_TRUE(selection.AreBeamsExpanded());
    EXPECT_EQ(Selected(), (std::vector<COndrel*>{a->GetFirstNoteHead(), beam}));
    EXPECT_TRUE(selection.SwapChordsAndBeams(false));
    EXPECT_EQ(Selected(), std::vector<COndrel*>{a->GetFirstNoteHead()});

    // Two chords of one beam give it once; an unbeamed chord adds nothing.
    selection.RemoveAll(false);
    for (CChord* c : {a, b, loose}) selection.SelectObject(c, 0, false);
    EXPECT_TRUE(selection.SwapChordsAndBeams(true));
    EXPECT_EQ(Selected(), (std::vector<COndrel*>{a, b, loose, beam}));
    // Back: the beam's chords are selected again through their entries.
    selection.DeselectObject(a);
    EXPECT_TRUE(selection.SwapChordsAndBeams(false));
    EXPECT_EQ(Selected(), (std::vector<COndrel*>{a, b, loose}));

    // A selected beam alone turns into its chords.
    selection.RemoveAll(false);
    selection.SelectObject(beam, 0, false);
    EXPECT_EQ(Selected(), std::vector<COndrel*>{beam});
    EXPECT_TRUE(selection.SwapChordsAndBeams(false));
    EXPECT_EQ(Selected(), std::vector<COndrel*>{}) << "no entries of the chords to reselect";
}

}  // namespace
}  // namespace symboltest
