/*
 * Joins chords under a common beam and draws its lines. The beam owns a singly linked list of
 * nodes, one per chord, and a chord points back to its node. On either side a node has an inner
 * count, the lines shared with that neighbour, and an outer count, which adds the lines that end
 * as stubs. Layout takes the chords' own stem ends, fits one straight line past them and stores
 * the result in the nodes; it has to run after the chords' stems and direction are set and before
 * drawing or measuring, which otherwise fall back on the chords' own stem ends.
 */
#include "scrivel/symbols/Beam.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/BeamSlope.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CBeam, COndrel)

namespace {

constexpr int kStemsUp = 1;
// Logical thickness of one beam line and the distance between two lines.
constexpr LONG kThickness = 32;
constexpr LONG kLineSpacing = 64;

}  // namespace

// The measure lists the beam from here on, until DeleteHierarchy with detach takes it out.
CBeam::CBeam(CMeasure* measure) : m_measure(measure) {
    if (!m_measure) KE_INTERNAL_ERROR();
    m_measure->AddBeam(this);
}

// Deletes the nodes but not their chords; a node's destructor clears its chord's pointer to it.
// The next node is read before the current one is deleted.
CBeam::~CBeam() {
    CBeamNode* node = m_first;
    m_first = m_last = nullptr;
    while (node) {
        CBeamNode* next = node->m_next;
        node->m_beam = nullptr;
        delete node;
        node = next;
    }
}

// Overwrites the node's m_next, so a caller moving a whole chain must save the next node first, as
// Join does. A first node without a last one means a broken list.
void CBeam::LinkAtEnd(CBeamNode* node) {
    if (m_first && !m_last) KE_INTERNAL_ERROR();
    node->m_beam = this;
    node->m_next = nullptr;
    if (m_last)
        m_last->m_next = node;
    else
        m_first = node;
    m_last = node;
}

// left and right are the line counts wanted on the two sides of the chord; a chord may have just
// one node. The first chord has nothing to its left, so its left count becomes 0.
CBeamNode* CBeam::AddChord(CChord* chord, LONG left, LONG right) {
    if (!chord || chord->GetBeamNode()) KE_INTERNAL_ERROR();
    if (m_first && !m_last) KE_INTERNAL_ERROR();
    if (!m_first) left = 0;
    auto* node = new CBeamNode(chord);
    node->SetCounts(left, left, right, right);
    // Neighbours share the smaller of their counts, and the surplus stays in the outer count as a
    // stub. Adding (0, 1) and then (2, 0) leaves one shared line, while the second chord keeps
    // leftOuter 2 and so gets a stub on level 2.
    if (CBeamNode* previous = m_last) {
        previous->m_rightInner = std::min(previous->m_rightInner, left);
        node->m_leftInner = std::min(left, previous->m_rightInner);
    }
    LinkAtEnd(node);
    return node;
}

// Needs a chord with flags and a beam that is not empty. With 2 flags before a node whose
// rightInner is 1, one line is shared and the new chord's second line becomes a stub to the right.
CBeamNode* CBeam::PrependChord(CChord* chord) {
    if (!chord || chord->GetBeamNode()) KE_INTERNAL_ERROR();
    const LONG flags = chord->m_flags;
    if (flags <= 0 || !m_first) KE_INTERNAL_ERROR();
    const LONG shared = std::min(flags, m_first->m_rightInner);
    auto* node = new CBeamNode(chord);
    node->SetCounts(0, 0, shared, flags);
    // Both counts are set, so a stub the old first chord had on its left gives way to the shared
    // lines.
    m_first->m_leftInner = m_first->m_leftOuter = shared;
    node->m_beam = this;
    node->m_next = m_first;
    m_first = node;
    return node;
}

// Takes over a node that is in no beam, keeping its counts as they are.
void CBeam::AppendNode(CBeamNode* node) {
    if (!node || node->m_beam) KE_INTERNAL_ERROR();
    LinkAtEnd(node);
}

// Unlinks without deleting: the node still belongs to its chord and the caller must delete it or
// append it elsewhere. The neighbours' counts are not adjusted, and the beam may end up empty,
// which DrawSelf does not accept.
void CBeam::RemoveNode(CBeamNode* node) {
    if (!m_first || !node || node->m_beam != this) KE_INTERNAL_ERROR();
    CBeamNode* previous = node == m_first ? nullptr : node->GetPrevious();
    if (previous)
        previous->m_next = node->m_next;
    else
        m_first = node->m_next;
    if (m_last == node) m_last = previous;
    node->m_beam = nullptr;
    node->m_next = nullptr;
}

// Moves the other beam's nodes behind this one's and deletes the other beam, so the caller must
// not use it afterwards.
void CBeam::Join(CBeam* other) {
    if (!other || other == this || !other->m_first) KE_INTERNAL_ERROR();
    if (m_last) {
        // The seam carries as many lines as both end chords have on their far sides: 2 and 1 give
        // 1. Inner and outer are made equal, which leaves no stubs at the seam. If this beam is
        // empty the counts are kept.
        const LONG shared = std::min(m_last->m_leftInner, other->m_first->m_rightInner);
        m_last->m_rightInner = m_last->m_rightOuter = shared;
        other->m_first->m_leftInner = other->m_first->m_leftOuter = shared;
    }
    CBeamNode* node = other->m_first;
    // The other beam must let go of its list before it is deleted, or its destructor would delete
    // the moved nodes.
    other->m_first = other->m_last = nullptr;
    while (node) {
        CBeamNode* next = node->m_next;
        LinkAtEnd(node);
        node = next;
    }
    other->DeleteHierarchy(true, true, 0, 0);
}

LONG CBeam::GetNodeCount() const {
    LONG count = 0;
    for (const CBeamNode* n = m_first; n; n = n->m_next) ++count;
    return count;
}

bool CBeam::HasTwoNotedChords() const {
    int noted = 0;
    for (const CBeamNode* n = m_first; n && noted < 2; n = n->m_next)
        if (n->m_chord && !n->m_chord->IsRest()) ++noted;
    return noted >= 2;
}

void CBeam::ApplyDirectionToChords() {
    for (CBeamNode* n = m_first; n; n = n->m_next)
        if (n->m_chord) n->m_chord->m_stemDirection = m_direction;
}

std::vector<CChord*> CBeam::GetChords() const {
    std::vector<CChord*> chords;
    for (const CBeamNode* n = m_first; n; n = n->m_next)
        if (n->m_chord) chords.push_back(n->m_chord);
    return chords;
}

// The outer counts suffice, since AddChord, PrependChord and Join keep the inner ones no larger.
LONG CBeam::GetLineCount() const {
    LONG lines = 0;
    for (const CBeamNode* n = m_first; n; n = n->m_next) lines = std::max({lines, n->m_leftOuter, n->m_rightOuter});
    return lines;
}

// True for an even number of chords, at least four, in which two chords alternate: pitches 60, 64,
// 60, 64 match, 60, 64, 60, 65 do not. ComputeStemEnds draws such a figure flat.
bool CBeam::IsRepeatedFigure() const {
    const std::vector<CChord*> chords = GetChords();
    const size_t n = chords.size();
    if (n < 4 || n % 2 != 0) return false;
    auto pitches = [](const CChord* c) {
        std::vector<int> out;
        for (CNoteHead* h : c->GetNoteHeads()) out.push_back(h->GetPitch());
        return out;
    };
    for (size_t i = 2; i < n; ++i)
        if (pitches(chords[i]) != pitches(chords[i - 2])) return false;
    return true;
}

void CBeam::ComputeStemEnds(COndrelDC* dc) {
    const std::vector<CChord*> chords = GetChords();
    if (chords.empty()) return;
    const bool up = m_direction == kStemsUp;
    const CChord* first = chords.front();
    const CChord* last = chords.back();
    // With stems up, chords without note heads do not decide the slope as long as two chords with
    // heads remain.
    if (up) {
        std::vector<const CChord*> withHeads;
        for (const CChord* c : chords)
            if (c->GetNoteHeadCount() > 0) withHeads.push_back(c);
        if (withHeads.size() >= 2) first = withHeads.front(), last = withHeads.back();
    }
    long dy = long(last->m_stemEnd) - first->m_stemEnd;
    long dx = long(last->GetStemX(dc)) - first->GetStemX(dc);
    // Flat for a repeated figure and when the stems have no distance between them; the run of 1
    // avoids a zero divisor.
    if (dx <= 0 || IsRepeatedFigure()) dy = 0, dx = 1;
    const SBeamSlope slope = ClampBeamSlope(dy, dx);
    const long e = slope.rise, f = slope.run;
    const long x0 = chords.front()->GetStemX(dc);
    const auto line = [&](long x) { return (x - x0) * e / f; };
    long offset = 0;
    bool any = false;
    for (const CChord* c : chords) {
        const long v = c->m_stemEnd - line(c->GetStemX(dc));
        // y grows downwards, so the smallest distance for stems up, or the largest for stems down,
        // moves the line far enough that no stem gets shorter than its chord asked for. On a flat
        // line, upward ends of -200, -180, -200 and -180 all become -200.
        offset = !any ? v : up ? std::min(offset, v) : std::max(offset, v);
        any = true;
    }
    // Written to the node, not the chord: the chord's own stem end stays untouched, so a later
    // layout starts from the same values.
    for (CChord* c : chords) c->GetBeamNode()->m_stemEnd = LONG(line(c->GetStemX(dc)) + offset);
}

void CBeam::LayOutBeams(CMeasure& measure, COndrelDC* dc) {
    for (COndrel* o : measure.GetBeams())
        if (auto* beam = dynamic_cast<CBeam*>(o)) beam->ComputeStemEnds(dc);
}

COndrel* CBeam::GetParent() const { return m_measure; }

void CBeam::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    const std::vector<CChord*> chords = GetChords();
    if (chords.empty()) {
        bounds = CRect(0, 0, 0, 0);
        return;
    }
    LONG top = chords.front()->GetBeamNode()->GetStemEnd(), bottom = top;
    for (CChord* c : chords) {
        top = std::min(top, c->GetBeamNode()->GetStemEnd());
        bottom = std::max(bottom, c->GetBeamNode()->GetStemEnd());
    }
    // The extra lines lie on the note head side of the stem ends, below them for stems up and
    // above for stems down. Two lines reach 32 + 64 = 96.
    const LONG reach = kThickness + (std::max<LONG>(GetLineCount(), 1) - 1) * kLineSpacing;
    if (m_direction == kStemsUp)
        bottom += reach;
    else
        top -= reach;
    const LONG stem = GetScrivelDC(dc).Metrics().stemThicknessLogical;
    bounds = CRect(chords.front()->GetStemX(dc), top, chords.back()->GetStemX(dc) + stem, bottom);
}

// With detach false the measure still lists the beam, so the caller has to see to that list. The
// object is gone on return.
void CBeam::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) m_measure->RemoveBeam(this);
    delete this;
}

COndrelPtr* CBeam::CreatePtr() { return new CBeamPtr(this); }

void CBeam::DrawSelf(COndrelDC* odc) {
    if (!m_first) KE_INTERNAL_ERROR();
    const std::vector<CChord*> chords = GetChords();
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const DWORD state = m_state;
    const EStemDirection direction = m_direction == kStemsUp ? EStemDirection::Up : EStemDirection::Down;
    const bool small = chords.front()->IsSmall();
    const LONG stemWidth = dc.Metrics().stemThickness;
    const LONG maxStub = dc.Metrics().noteheadWidth;
    std::vector<LONG> xs;
    for (CChord* c : chords) xs.push_back(c->GetStemDeviceX(odc));
    const LONG x0 = xs.front(), x1 = xs.back();
    const LONG y0 = dc.LogToDevY(chords.front()->GetBeamNode()->GetStemEnd());
    const LONG y1 = dc.LogToDevY(chords.back()->GetBeamNode()->GetStemEnd());
    // A single chord's line has no length: its stubs lie on a flat line.
    const LONG lineX1 = x1 > x0 ? x1 : x0 + 1;
    // Passes the ends of the whole beam along with the piece's own from and to, so that pieces and
    // stubs lie on the same slope.
    auto segment = [&](LONG level, LONG from, LONG to) {
        dc.DrawBeamSegment(direction, small, level, small, false, x0, y0, lineX1, y1, from, to, &state);
    };
    const LONG levels = GetLineCount();
    // Each level is one pass from left to right, with open meaning that a line has begun at an
    // earlier chord. For counts right 1, then left 1 and right 2, then left 2, level 1 runs from
    // the first chord to the third and level 2 from the second to the third.
    for (LONG level = 1; level <= levels; ++level) {
        bool open = false;
        LONG start = 0;
        for (size_t i = 0; i < chords.size(); ++i) {
            const CBeamNode* n = chords[i]->GetBeamNode();
            const LONG x = xs[i];
            if (open) {
                // The line goes on to the next chord, so nothing is drawn yet.
                if (n->m_rightInner >= level) continue;
                LONG end = x + stemWidth;
                // The shared line ends at this chord, but its outer count still asks for this
                // level, so the piece is lengthened by a stub.
                if (n->m_rightOuter >= level) end += n->GetRightStubLength(odc, maxStub);
                segment(level, start, end);
                open = false;
                continue;
            }
            // No line arrives from the left, so an outer count at this level means a left stub,
            // which may run on into a line shared with the next chord.
            if (n->m_leftOuter >= level) {
                start = x - n->GetLeftStubLength(odc, maxStub);
                if (n->m_rightInner >= level)
                    open = true;
                else
                    segment(level, start, x + stemWidth);
            } else if (n->m_rightInner >= level) {
                start = x;
                open = true;
            } else if (n->m_rightOuter >= level) {
                segment(level, x, x + n->GetRightStubLength(odc, maxStub));
            }
        }
    }
}

// ---- nodes ----

CBeamNode::CBeamNode(CChord* chord) : m_chord(chord) {
    if (m_chord) m_chord->SetBeamNode(this);
}

// Leaves the chord alone if it has meanwhile been given another node. The node does not unlink
// itself from its beam, so RemoveNode has to come before deleting a single one.
CBeamNode::~CBeamNode() {
    if (m_chord && m_chord->GetBeamNode() == this) m_chord->SetBeamNode(nullptr);
}

// Walks from the first node because the list has no back links; null for the first node, an
// internal error for a node in no beam.
CBeamNode* CBeamNode::GetPrevious() const {
    if (!m_beam) KE_INTERNAL_ERROR();
    CBeamNode* previous = nullptr;
    for (CBeamNode* n = m_beam->GetFirstNode(); n; previous = n, n = n->m_next)
        if (n == this) return previous;
    KE_INTERNAL_ERROR();
}

void CBeamNode::SetCounts(LONG leftInner, LONG leftOuter, LONG rightInner, LONG rightOuter) {
    m_leftInner = leftInner;
    m_leftOuter = leftOuter;
    m_rightInner = rightInner;
    m_rightOuter = rightOuter;
}

void CBeamNode::GetCounts(LONG& leftInner, LONG& leftOuter, LONG& rightInner, LONG& rightOuter) const {
    leftInner = m_leftInner;
    leftOuter = m_leftOuter;
    rightInner = m_rightInner;
    rightOuter = m_rightOuter;
}

LONG CBeamNode::GetStemEnd() const {
    if (m_stemEnd != kNoStemEnd) return m_stemEnd;
    return m_chord ? m_chord->m_stemEnd : 0;
}

namespace {
// Half the distance between the two stems, so that stubs from both sides cannot overlap, and at
// most the given maximum: stems 14 apart with a maximum of 10 give 7. Without a neighbour the
// maximum is used.
LONG StubTowards(const CBeamNode* from, const CBeamNode* to, COndrelDC* dc, LONG maximum) {
    if (!to || !to->GetChord() || !from->GetChord()) return maximum;
    return std::min(maximum, std::abs(to->GetChord()->GetStemDeviceX(dc) - from->GetChord()->GetStemDeviceX(dc)) / 2);
}
}  // namespace

LONG CBeamNode::GetLeftStubLength(COndrelDC* dc, LONG maximum) const {
    return StubTowards(this, m_beam ? GetPrevious() : nullptr, dc, maximum);
}

LONG CBeamNode::GetRightStubLength(COndrelDC* dc, LONG maximum) const { return StubTowards(this, m_next, dc, maximum); }

// ---- handle ----

CBeamPtr::CBeamPtr(CBeam* beam) : COndrelPtr(beam) {
    // The first chord's place stands for the beam; a beam without nodes gives no place to look up.
    const CBeamNode* first = beam->GetFirstNode();
    if (CChord* chord = first ? first->GetChord() : nullptr) {
        m_track = chord->GetTrack();
        m_location = chord->GetChordLocation();
        m_voice = chord->m_voice;
    }
}

CBeamPtr::CBeamPtr(CScore* score, CTrack* track, const CLocation& location, int voice)
    : COndrelPtr(score), m_track(track), m_location(location), m_voice(voice) {}

const CRuntimeClass* CBeamPtr::GetTargetClass() const { return RUNTIME_CLASS(CBeam); }

bool CBeamPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CBeamPtr*>(&other);
    return o && o->m_track == m_track && o->m_location.m_measure == m_location.m_measure &&
           o->m_location.m_slice.m_num == m_location.m_slice.m_num &&
           o->m_location.m_slice.m_den == m_location.m_slice.m_den &&
           o->m_location.m_slice.m_offset == m_location.m_slice.m_offset && o->m_voice == m_voice;
}

COndrel* CBeamPtr::LookUp() const {
    CScore* score = GetScore();
    return score && m_track ? score->FindBeam(m_track, m_location, m_voice) : nullptr;
}

}  // namespace KE
