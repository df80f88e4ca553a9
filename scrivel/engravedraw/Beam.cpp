/*
 * Fits, measures and draws the line joining the stems of a group of chords, with its further
 * lines. The beam keeps no list of its chords: they are looked up anew in the measure's cells, by
 * the node that points back to this beam. Those nodes are the shared state, holding the line
 * counts of each side and the stem end. Chords are added first, then ComputeStemEnds replaces the
 * provisional stem ends with points on one line, which GetBounds and DrawSelf read.
 */
#include "scrivel/engravedraw/Beam.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CBeam, COndrel)

namespace {

constexpr int kStemsUp = 1;
constexpr long kMaxSlope = 15;  // hundredths
constexpr long kFlatBelow = 6;  // hundredths
// Logical thickness of one beam line and the distance between two lines.
constexpr LONG kThickness = 32;
constexpr LONG kLineSpacing = 64;

// A node stores each side as {inner, outer}, the order AddChord fills in.
LONG Inner(const std::array<LONG, 2>& side) { return side[0]; }
LONG Outer(const std::array<LONG, 2>& side) { return side[1]; }

}  // namespace

CBeam::CBeam(CMeasure* measure) : m_measure(measure) {
    if (!m_measure) KE_INTERNAL_ERROR();
    // The beam must come from new, since DeleteHierarchy ends with delete this.
    m_measure->AddBeam(this);
}

void CBeam::AddChord(CChord* chord, LONG leftInner, LONG leftOuter, LONG rightInner, LONG rightOuter, LONG stemEnd) {
    if (!chord) KE_INTERNAL_ERROR();
    auto node = std::make_unique<CBeamNode>();
    node->m_beam = this;
    node->m_left = {leftInner, leftOuter};
    node->m_right = {rightInner, rightOuter};
    node->m_stemEnd = stemEnd;
    // The chord takes the node over; from here on GetChords finds the chord through m_beam.
    chord->SetBeamNode(std::move(node));
}

std::vector<CChord*> CBeam::GetChords() const {
    std::vector<CChord*> chords;
    for (CCell* cell : m_measure->GetCellsOfKind(kStaffRowKind)) {
        auto* chordCell = dynamic_cast<CChordCell*>(cell);
        if (!chordCell) continue;
        // The cell keeps its newest chord first; one voice has one chord here.
        for (CChord* c : chordCell->GetChords())
            if (c->GetBeamNode() && c->GetBeamNode()->m_beam == this) chords.push_back(c);
    }
    return chords;
}

LONG CBeam::GetLineCount() const {
    LONG lines = 0;
    for (CChord* c : GetChords()) {
        const CBeamNode* n = c->GetBeamNode();
        // Outer counts also cover stubs, so a dotted eighth and a sixteenth give 2 although they
        // share only one line.
        lines = std::max({lines, Outer(n->m_left), Outer(n->m_right)});
    }
    return lines;
}

bool CBeam::IsRepeatedFigure() const {
    const std::vector<CChord*> chords = GetChords();
    const size_t n = chords.size();
    if (n < 4 || n % 2 != 0) return false;
    auto pitches = [](const CChord* c) {
        std::vector<int> out;
        for (CNoteHead* h : c->GetNoteHeads()) out.push_back(h->GetPitch());
        return out;
    };
    // Comparing with the chord two before is enough to prove the whole pattern: pitches 60, 64,
    // 60, 64 pass, 60, 64, 60, 65 do not.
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
    if (up) {
        std::vector<const CChord*> withHeads;
        for (const CChord* c : chords)
            if (c->GetNoteHeadCount() > 0) withHeads.push_back(c);
        // With stems up, chords without heads don't influence the slope, unless fewer than two
        // chords have heads. They still count for the offset below.
        if (withHeads.size() >= 2) first = withHeads.front(), last = withHeads.back();
    }
    long dy = long(last->m_stemEnd) - first->m_stemEnd;
    long dx = long(last->GetStemX(dc)) - first->GetStemX(dc);
    // A single chord has dx 0; setting dx to 1 keeps the division in line() valid and leads to the
    // flat case.
    if (dx <= 0 || IsRepeatedFigure()) dy = 0, dx = 1;
    long e = dy, f = dx;
    // The slope is e/f. With dx 400, a dy of 100 is cut to 15/100, a dy of 40 is kept, and a dy of
    // 20 becomes flat.
    if (dx * kMaxSlope < std::labs(dy) * 100) {
        e = dy > 0 ? kMaxSlope : -kMaxSlope;
        f = 100;
    } else if (std::labs(dy) * 100 < dx * kFlatBelow) {
        e = 0;
        f = 1;
    }
    const long x0 = chords.front()->GetStemX(dc);
    const auto line = [&](long x) { return (x - x0) * e / f; };
    long offset = 0;
    bool any = false;
    for (const CChord* c : chords) {
        const long v = c->m_stemEnd - line(c->GetStemX(dc));
        // Y grows downwards, so the smallest offset for stems up (the largest otherwise) moves the
        // line out until no stem is shortened. Stems up at x 0, 100, 200 ending at 100, 80, 120
        // give line values 0, 10, 20, offset 70 and new ends 70, 80, 90.
        offset = !any ? v : up ? std::min(offset, v) : std::max(offset, v);
        any = true;
    }
    // Only the nodes are written; the chords' own ends stay as the input, so a second run does not
    // build on the first.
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
    LONG top = chords.front()->GetBeamNode()->m_stemEnd, bottom = top;
    for (CChord* c : chords) {
        top = std::min(top, c->GetBeamNode()->m_stemEnd);
        bottom = std::max(bottom, c->GetBeamNode()->m_stemEnd);
    }
    // Further lines stack from the stem ends towards the heads: three lines reach 32 + 2 * 64 =
    // 160.
    const LONG reach = kThickness + (std::max<LONG>(GetLineCount(), 1) - 1) * kLineSpacing;
    if (m_direction == kStemsUp)
        bottom += reach;
    else
        top -= reach;
    const LONG stem = GetScrivelDC(dc).Metrics().stemThicknessLogical;
    bounds = CRect(chords.front()->GetStemX(dc), top, chords.back()->GetStemX(dc) + stem, bottom);
}

void CBeam::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) {
        // The nodes must go while the beam still exists, because the lookup compares their m_beam
        // with this.
        for (CChord* c : GetChords()) c->SetBeamNode(nullptr);
        m_measure->RemoveBeam(this);
    }
    delete this;
}

void CBeam::DrawSelf(COndrelDC* odc) {
    const std::vector<CChord*> chords = GetChords();
    if (chords.empty()) return;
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
    const LONG y0 = dc.LogToDevY(chords.front()->GetBeamNode()->m_stemEnd);
    const LONG y1 = dc.LogToDevY(chords.back()->GetBeamNode()->m_stemEnd);
    // A single chord's line has no length: its stubs lie on a flat line.
    const LONG lineX1 = x1 > x0 ? x1 : x0 + 1;
    auto stub = [&](size_t i, bool right) {
        const size_t j = right ? i + 1 : i - 1;
        if ((right && j >= xs.size()) || (!right && i == 0)) return maxStub;
        // Half the distance to the neighbour at most, so that stubs facing each other between two
        // stems don't overlap.
        return std::min(maxStub, std::abs(xs[j] - xs[i]) / 2);
    };
    auto segment = [&](LONG level, LONG from, LONG to) {
        // Every piece gets the end points of the whole beam and only its own from and to, so all
        // pieces follow the same slope.
        dc.DrawBeamSegment(direction, small, level, small, false, x0, y0, lineX1, y1, from, to, &state);
    };
    const LONG levels = GetLineCount();
    // Each level is one pass from left to right, joining chords into runs. For a dotted eighth and
    // a sixteenth, level 1 opens at the first stem and closes at the second, while level 2 draws
    // just a stub left of the second.
    for (LONG level = 1; level <= levels; ++level) {
        bool open = false;
        LONG start = 0;
        for (size_t i = 0; i < chords.size(); ++i) {
            const CBeamNode* n = chords[i]->GetBeamNode();
            const LONG x = xs[i];
            if (open) {
                // Inside a run only the right side matters: the run goes on while the inner count
                // reaches this level, and is drawn only once a chord ends it.
                if (Inner(n->m_right) >= level) continue;
                LONG end = x + stemWidth;
                if (Outer(n->m_right) >= level) end += stub(i, true);
                segment(level, start, end);
                open = false;
                continue;
            }
            // No run is open here, so a line on the left is a stub; it may also begin a run to the
            // right.
            if (Outer(n->m_left) >= level) {
                start = x - stub(i, false);
                if (Inner(n->m_right) >= level)
                    open = true;
                else
                    segment(level, start, x + stemWidth);
            } else if (Inner(n->m_right) >= level) {
                start = x;
                open = true;
            } else if (Outer(n->m_right) >= level) {
                segment(level, x, x + stub(i, true));
            }
        }
    }
}

}  // namespace KE
