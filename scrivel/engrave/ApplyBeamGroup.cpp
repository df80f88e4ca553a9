/*
 * Rewrites the beams of one written measure as the user's beam groups ask. ApplyBeamGroups walks
 * the slices, turns the two ends of a group into chord indices and hands them to ApplyBeamGroup,
 * which checks the pair and then edits the beam nodes and the chords' beam indices. The two must
 * agree: a chord's beam index names the beam whose nodes hold it. Groups act one after another, so
 * a later one sees the beams left by those before it.
 */
#include "scrivel/engrave/ApplyBeamGroup.h"

#include <algorithm>

#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"

namespace KE {

namespace {

// The chord must be in the beam; a miss means its beam index and the nodes disagree.
size_t IndexIn(const SWrittenBeam& beam, int chord) {
    for (size_t i = 0; i < beam.nodes.size(); ++i)
        if (beam.nodes[i].chord == chord) return i;
    KE_INTERNAL_ERROR();
}

// The written chord a group's end names in this measure, or -1.
int ChordAt(const SWrittenMeasure& m, int measure, const SBeamGroupEnd& end) {
    // An end in another measure gives -1, which ApplyBeamGroup answers with deleteGroup before it
    // touches a beam.
    if (end.measure != measure) return -1;
    const LONG position = end.slice.ToTicks();
    for (size_t i = 0; i < m.chords.size(); ++i)
        if (!m.chords[i].IsSmall() && m.chords[i].voice == end.voice && m.chords[i].position == position) return int(i);
    return -1;
}

// Inner and outer are set alike on the two facing sides, so n lines cross the gap and no stub is
// left there.
void SetLines(SBeamNode& first, SBeamNode& second, int n) {
    first.rightInner = first.rightOuter = n;
    second.leftInner = second.leftOuter = n;
}

}  // namespace

EBeamGroupResult ApplyBeamGroup(SWrittenMeasure& m, int kind, int count, int first, int second) {
    if (kind < kBeamGroupJoin || kind > kBeamGroupSecondaryChange) KE_INTERNAL_ERROR();
    if (first < 0 || second < 0 || m.chords[size_t(first)].rest || m.chords[size_t(second)].rest ||
        !CanBeamWith(m, first, second))
        return EBeamGroupResult::deleteGroup;
    const int f1 = m.chords[size_t(first)].flagCount;
    const int f2 = m.chords[size_t(second)].flagCount;
    const int b1 = m.chords[size_t(first)].beam;
    const int b2 = m.chords[size_t(second)].beam;

    if (kind == kBeamGroupJoin) {
        if (b1 >= 0 && b1 == b2) return EBeamGroupResult::deleteGroup;
        if (b1 < 0 && b2 < 0) {
            const int beam = m.NewBeam();
            m.AddToBeam(beam, first, 0, f1);
            m.AddToBeam(beam, second, f2, 0);
        } else if (b1 < 0) {
            if (f1 <= 0) KE_INTERNAL_ERROR();
            // The new node goes in front, so the list is edited directly. With f1 = 3 and two
            // inner lines on the old front, rightOuter is 3 and rightInner 2: two lines run across
            // and the third is a stub.
            std::vector<SBeamNode>& nodes = m.beams[size_t(b2)].nodes;
            SBeamNode node;
            node.chord = first;
            node.leftInner = node.leftOuter = 0;
            node.rightOuter = f1;
            node.rightInner = std::min(f1, nodes.front().rightInner);
            nodes.front().leftInner = nodes.front().leftOuter = node.rightInner;
            nodes.insert(nodes.begin(), node);
            m.chords[size_t(first)].beam = b2;
        } else if (b2 < 0) {
            SBeamNode* node = m.NodeOf(first);
            node->rightInner = node->rightOuter = std::min(node->leftInner, f2);
            m.AddToBeam(b1, second, f2, 0);
        } else {
            std::vector<SBeamNode>& into = m.beams[size_t(b1)].nodes;
            std::vector<SBeamNode>& from = m.beams[size_t(b2)].nodes;
            // The seam takes the smaller count of the two sides: 2 and 1 give one line across.
            const int c = std::min(into.back().leftInner, from.front().rightInner);
            into.back().rightInner = into.back().rightOuter = c;
            from.front().leftInner = from.front().leftOuter = c;
            for (const SBeamNode& n : from) {
                into.push_back(n);
                m.chords[size_t(n.chord)].beam = b1;
            }
            from.clear();
        }
        m.CompactBeams();
        return EBeamGroupResult::applied;
    }

    if (b1 < 0 && b2 < 0)
        return kind == kBeamGroupSecondaryJoin ? EBeamGroupResult::deleteGroup : EBeamGroupResult::unchanged;
    // A beamed and an unbeamed chord differ here too, so past this line b1 is a valid index shared
    // by both.
    if (b1 != b2) return EBeamGroupResult::deleteGroup;
    SWrittenBeam& beam = m.beams[size_t(b1)];
    const size_t i = IndexIn(beam, first);
    const size_t j = IndexIn(beam, second);
    SBeamNode& a = beam.nodes[i];
    SBeamNode& b = beam.nodes[j];

    if (kind == kBeamGroupBreak) {
        if (beam.nodes.size() == 2) {
            m.DissolveBeam(b1);
        } else if (i == 0) {
            // The second chord becomes the front, so its right side must show all its f2 lines.
            // The node is edited before the removal, which may move what `b` refers to.
            b.leftInner = b.leftOuter = 0;
            b.rightOuter = std::max(b.rightOuter, f2);
            m.RemoveFromBeam(first);
        } else if (j + 1 == beam.nodes.size()) {
            a.leftOuter = std::max(a.leftOuter, f1);
            a.rightInner = a.rightOuter = 0;
            m.RemoveFromBeam(second);
        } else {
            a.leftOuter = std::max(a.leftOuter, f1);
            a.rightInner = a.rightOuter = 0;
            b.leftInner = b.leftOuter = 0;
            b.rightOuter = std::max(b.rightOuter, f2);
            const int split = m.NewBeam();
            // NewBeam may move the beams in memory, so the nodes are fetched again by index, and
            // `a` and `b` are finished before it.
            std::vector<SBeamNode>& nodes = m.beams[size_t(b1)].nodes;
            std::vector<SBeamNode> moved(nodes.begin() + std::ptrdiff_t(j), nodes.end());
            nodes.erase(nodes.begin() + std::ptrdiff_t(j), nodes.end());
            for (const SBeamNode& n : moved) m.chords[size_t(n.chord)].beam = split;
            m.beams[size_t(split)].nodes = std::move(moved);
        }
        m.CompactBeams();
        return EBeamGroupResult::applied;
    }

    if (kind == kBeamGroupSecondaryJoin) {
        int n;
        // Each chord must still show its full count on one side at least. With f1 = 1, f2 = 2 and
        // two lines already right of the second chord, n is 1.
        if (f1 == f2 || b.rightOuter == f2)
            n = f1;
        else if (a.leftOuter == f1)
            n = f2;
        else
            return EBeamGroupResult::deleteGroup;
        SetLines(a, b, n);
        return EBeamGroupResult::applied;
    }

    const int outerA = a.rightOuter;
    const int outerB = b.leftOuter;
    // Equal sides lose `count` lines but keep one: 3 less 2 gives 1, and so does 3 less 5. Unequal
    // sides such as 2 and 3 settle on 2, whatever the count.
    const int n = outerA == outerB ? std::max(outerA - count, 1) : std::min(outerA, outerB);
    if ((a.leftInner < n && n < a.rightInner) || (b.rightInner < n && n < b.leftOuter))
        return EBeamGroupResult::deleteGroup;
    // The second chord must keep its f2 lines somewhere: in n itself or on its right. Failing
    // that, f2 replaces n, provided the first chord shows its own lines on its left.
    if (n == f2 || b.rightOuter == f2)
        SetLines(a, b, n);
    else if (a.leftOuter == f1)
        SetLines(a, b, f2);
    else
        return EBeamGroupResult::deleteGroup;
    return EBeamGroupResult::applied;
}

void ApplyBeamGroups(SWrittenMeasure& m, const CTrackMeasure& trackMeasure) {
    for (CTrackMeasureSlice* slice = trackMeasure.GetFirstSlice(); slice; slice = slice->GetNext())
        for (int kind = 0; kind <= 2; ++kind) {
            CTrackMeasureSliceVoice* voice = slice->GetVoiceRecord(kind, nullptr, CreateMissing::No);
            auto* group = voice ? dynamic_cast<CEngraveBeamGroup*>(voice->GetBeamGroup()) : nullptr;
            if (!group) continue;
            ApplyBeamGroup(m, group->GetKind(), group->GetCount(), ChordAt(m, m.index, group->GetStart()),
                           ChordAt(m, m.index, group->GetEnd()));
        }
}

}  // namespace KE
