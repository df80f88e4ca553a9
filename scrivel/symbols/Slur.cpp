/*
 * Lays out, edits, draws and exports a slur as a curve of four points: two ends from the span's
 * offsets and two control points from the engraved link. A control point's x counts from its own
 * end, its y from the start staff's top line. Layout edits write the ends first, then the control
 * points, then call RecordGaps, whose arches FollowNotes later uses to carry the shape along with
 * moved notes. Drawing, bounds, hit test and handles all take their points from CurveWith, which
 * rebuilds the whole curve when the piece is only part of it. BeginDrag saves the shape that
 * DragHandle fits to the new width.
 */
#include "scrivel/symbols/Slur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <tinyxml2.h>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveSlurLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CSlur, CSpanningObject)

namespace {

constexpr double kPi = 3.1415926535;

// One default control point: (offset from its end, height change).
CPoint ControlOffset(LONG length, double angle, bool above) {
    // The offset has the given length and leans at the given angle; y grows downwards, so above is
    // negative. With length 600 and 67.5 degrees, h is 1448 and r 1567, which gives u = 229 and v
    // = 554 before the cap.
    const LONG h = LONG((above ? -1.0 : 1.0) * double(length) * std::tan(angle));
    const LONG r = LONG(std::sqrt(double(length) * length + double(h) * h));
    LONG u = 0, v = 0;
    // r is 0 only when length and h both are, as with a slur of no width; the branch keeps the
    // divisions below from dividing by zero.
    if (r == 0) {
        u = length, v = h != 0 ? h : length;
    } else {
        u = LONG(int64_t(length) * length / r);
        v = LONG(int64_t(length) * h / r);
    }
    if (std::labs(v) > CSlur::kMaxDefaultArch) {
        // u shrinks by the same factor as v, so the capped point keeps its direction: with v at
        // twice the cap, u is halved. It must come before v is overwritten.
        u = LONG(int64_t(CSlur::kMaxDefaultArch) * u / std::labs(v));
        v = v < 0 ? -CSlur::kMaxDefaultArch : CSlur::kMaxDefaultArch;
    }
    return CPoint(u, v);
}

// How far an end stands from its chord, and the margin of the automatic choice.
constexpr LONG kEndClearance = 16;
// Refit keeps the ends this far from the chord's bounds, where Relayout uses kEndClearance.
constexpr LONG kRefitClearance = 32;
constexpr LONG kCloserBy = 64;
// An x offset for the slur's end, negative and so to the left.
constexpr LONG kBesideDownStem = -48;

bool StemUp(const CChord& c) { return c.m_stemDirection == kStemUp; }

// The anchoring rules, in absolute y: 0 over the top head, 1 over the chord,
// 2 under the bottom head, 3 under the chord.
LONG RuleY(CScrivelDC& dc, COndrelDC* odc, const CChord& chord, int rule, bool atStart, LONG* endXOffset) {
    // The result is absolute, so Relayout takes the chord's origin off again. A chord without
    // heads falls back to its bounds, which makes rule 0 equal to rule 1 and rule 2 equal to rule
    // 3.
    const CRect b = chord.GetAbsoluteBounds(odc);
    const LONG top = chord.GetAbsoluteOrigin().y;
    const LONG half = dc.Metrics().halfSpaceLogical;
    // A head's y from its staff step is its bottom; it is a space high.
    switch (rule) {
    case 0:
        if (CNoteHead* head = chord.GetFirstNoteHead())
            return top + dc.StaffStepToY(head->m_step) - 2 * half - kEndClearance;
        return b.top - kEndClearance;
    case 1:
        return b.top - kEndClearance;
    case 2:
        if (CNoteHead* head = chord.GetLastNoteHead()) {
            const LONG bottom = top + dc.StaffStepToY(head->m_step);
            // An unflipped head on a down stem has the stem at its left. A slur starting there
            // begins at half the head's height; one ending there stays below the head but moves
            // left by kBesideDownStem. In other cases endXOffset is not written, so the caller has
            // to set it first.
            const bool beside = chord.m_stemDirection == kStemDown && !head->m_flipped;
            if (atStart) return beside ? bottom - half : bottom + kEndClearance;
            if (beside && endXOffset) *endXOffset = kBesideDownStem;
            return bottom + kEndClearance;
        }
        return b.bottom + kEndClearance;
    default:
        return b.bottom + kEndClearance;
    }
}

// Rule pairs (start, end) by e1 * 4 + e2, where e = 2 * grace + stem not up.
constexpr int kAboveRules[16][2] = {{1, 1}, {1, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                                    {1, 1}, {1, 0}, {4, 4}, {4, 4}, {0, 0}, {0, 0}, {4, 4}, {4, 4}};
// A 4 marks two grace notes and is resolved in Relayout. For example, a grace start with its stem
// down (e1 = 3) and a plain end with its stem up (e2 = 0) give index 12: {3, 2}, under the start
// chord and under the end's bottom head.
constexpr int kBelowRules[16][2] = {{2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 2}, {3, 3}, {2, 2}, {3, 3},
                                    {2, 2}, {2, 2}, {4, 4}, {4, 4}, {3, 2}, {3, 3}, {4, 4}, {4, 4}};

// The chords of one voice placement in a measure's chord cells, in time order.
std::vector<CChord*> ChordsOfMeasure(const CMeasure& measure) {
    // Chords of all voices are returned; ExtendToPhrase does its own filtering by voice.
    std::vector<CChord*> chords;
    for (CCell* cell : measure.GetCellsOfKind(kStaffRowKind))
        if (auto* c = dynamic_cast<CChordCell*>(cell))
            for (CChord* chord : c->GetChords()) chords.push_back(chord);
    // The cells need not come in time order. The stable sort keeps chords at the same slice in the
    // order they were found.
    std::stable_sort(chords.begin(), chords.end(), [](CChord* a, CChord* b) { return a->GetSlice() < b->GetSlice(); });
    return chords;
}

// The top (above) or bottom of the chord's bounds in its staff; without a
// chord the staff's top line or bottom line.
LONG Extreme(COndrelDC* dc, const CChord* chord, bool above) {
    if (!chord) return above ? 0 : 256;
    CRect r;
    chord->GetBounds(r, dc, 0, false);
    return above ? r.top : r.bottom;
}

}  // namespace

// Slur() is called here only for its check, so a link of another kind raises at once and not at a
// later use.
CSlur::CSlur(CSystem& system, CEngraveSpanningLink* engraved) : CSpanningObject(system, engraved) { Slur(); }

CSlur::CSlur(CSystem& system, CSlur& source) : CSpanningObject(system, source) {}

CSpanningObject* CSlur::MakeContinuation(CSystem& system) { return new CSlur(system, *this); }

CEngraveSlurLink& CSlur::Slur() const {
    auto* slur = dynamic_cast<CEngraveSlurLink*>(&Span());
    if (!slur) KE_INTERNAL_ERROR();
    return *slur;
}

void CSlur::DefaultControlPoints(LONG width, LONG ys, LONG ye, bool above, CPoint& first, CPoint& second) {
    // Each control point reaches 60 percent of the width from its end.
    const LONG length = LONG(int64_t(width) * 60 / 100);
    const double theta = std::atan2(double(ys - ye), double(width));
    // The base angle is 67.5 degrees, changed by a quarter of the slope between the ends. Level
    // ends give 67.5 for both; a rise of 45 degrees gives 78.75 and 56.25. With a positive width
    // the slope stays under 90 degrees, so the angles do too and the tangent stays finite.
    const double a1 = (75 * kPi / 2 + 25 * theta) / 100, a2 = (75 * kPi / 2 - 25 * theta) / 100;
    // Above, the start bends by a1; below the two angles swap.
    const CPoint c1 = ControlOffset(length, above ? a1 : a2, above);
    const CPoint c2 = ControlOffset(length, above ? a2 : a1, above);
    first = CPoint(c1.x, ys + c1.y);
    // The second point is measured back from the end, hence the negated x. Both y values include
    // the end's own height.
    second = CPoint(-c2.x, ye + c2.y);
}

// The side is not stored but read from the first control point against the start's height.
// Changing the start offset alone can therefore flip the answer, which is why the editing methods
// read it before they move an end.
bool CSlur::IsAbove() const {
    if (!HasSpan()) return true;
    return Slur().GetControlPoint(0).y < GetStartYOffset();
}

LONG CSlur::GetWidth() const {
    const CEnds e = LayoutEnds();
    return e.x1 - e.x0;
}

void CSlur::SetDefaultControlPoints(LONG width, bool above) {
    CEngraveSlurLink& slur = Slur();
    CPoint c1, c2;
    // The ends' offsets are read here, so they must be set before the call. A width of 1000 with
    // offsets 20 and -48 becomes 932.
    DefaultControlPoints(width + GetEndXOffset() - GetStartXOffset(), GetStartYOffset(), GetEndYOffset(), above, c1,
                         c2);
    slur.SetControlPoint(Undo(), 0, c1);
    slur.SetControlPoint(Undo(), 1, c2);
    RecordGaps();
}

void CSlur::RecordGaps() {
    CEngraveSlurLink& slur = Slur();
    LONG startGap = 0, endGap = 0, startArch = 0, endArch = 0;
    slur.GetGapsAndArches(startGap, endGap, startArch, endArch);
    // An arch is the end's height minus its control point's, so it is positive for a slur above:
    // -40 and -200 give 160. The gaps are written back unchanged.
    slur.SetGapsAndArches(Undo(), startGap, endGap, GetStartYOffset() - slur.GetControlPoint(0).y,
                          GetEndYOffset() - slur.GetControlPoint(1).y);
}

void CSlur::GetEndChords(CChord*& start, CChord*& end) const {
    // Both stay null without a score or a span. FollowNotes then gives up, while Refit goes on
    // with the staff's outer lines.
    start = end = nullptr;
    CScore* score = FindScore();
    if (!score || !HasSpan()) return;
    const int voice = IsAbove() ? kVoiceLower : kVoiceUpper;
    start = FindNearestChord(*score, GetStartTrack(), GetStartLocation(), voice);
    end = FindNearestChord(*score, GetEndTrack(), GetEndLocation(), voice);
}

bool CSlur::MoveEndToMeasure(bool end, bool previous) {
    // Read before the base class moves the end, because the control point is then shifted by the
    // change in these offsets.
    const LONG x = end ? GetEndXOffset() : GetStartXOffset();
    const LONG y = end ? GetEndYOffset() : GetStartYOffset();
    const bool moved = CSpanningObject::MoveEndToMeasure(end, previous);
    if (moved && GetSystem()) {
        CEngraveSlurLink& slur = Slur();
        const int index = end ? 1 : 0;
        const LONG dx = (end ? GetEndXOffset() : GetStartXOffset()) - x;
        const LONG dy = (end ? GetEndYOffset() : GetStartYOffset()) - y;
        const CPoint c = slur.GetControlPoint(index);
        slur.SetControlPoint(Undo(), index, CPoint(c.x + dx, c.y + dy));
    }
    return moved;
}

void CSlur::FollowNotes(COndrelDC* dc) {
    CEngraveSlurLink& slur = Slur();
    const bool above = IsAbove();
    CChord *first = nullptr, *last = nullptr;
    GetEndChords(first, last);
    if (!first || !last) return;
    LONG startGap = 0, endGap = 0, startArch = 0, endArch = 0;
    slur.GetGapsAndArches(startGap, endGap, startArch, endArch);
    // Reverses RecordGaps: the end goes to the chord's edge plus its gap, and the control point to
    // that height minus the arch. With an arch of 160, a start that moves to -60 puts its control
    // point at -220. The arches stay the same, so nothing has to be recorded again.
    const LONG ys = Extreme(dc, first, above) + startGap, ye = Extreme(dc, last, above) + endGap;
    slur.SetStartYOffset(Undo(), ys);
    slur.SetEndYOffset(Undo(), ye);
    slur.SetControlPoint(Undo(), 0, CPoint(slur.GetControlPoint(0).x, ys - startArch));
    slur.SetControlPoint(Undo(), 1, CPoint(slur.GetControlPoint(1).x, ye - endArch));
}

void CSlur::Relayout(COndrelDC* odc, CChord* first, const CLocation& firstAt, CChord* second, const CLocation& secondAt,
                     ESlurPlacement placement) {
    if (!first || !second) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const CRect b1 = first->GetAbsoluteBounds(odc);
    const bool up1 = StemUp(*first), up2 = StemUp(*second);
    // Kind 4 counts as a grace note only on the first chord and kind 3 only on the second.
    const bool g1 = first->m_ornamentKind == 4, g2 = second->m_ornamentKind == 3, grace = g1 || g2;
    if (placement != ESlurPlacement::Above && placement != ESlurPlacement::Below) {
        // The bottom of chord 2's lowest head, for the automatic choice.
        const auto lowest = [&]() {
            if (CNoteHead* head = second->GetLastNoteHead())
                return second->GetAbsoluteOrigin().y + dc.StaffStepToY(head->m_step);
            return second->GetAbsoluteBounds(odc).bottom;
        };
        const auto d = [](LONG a, LONG b) { return std::labs(a - b); };
        bool above = false;
        // Distances matter only when a grace note is involved. The side being tested wins even
        // when it is up to 63 units longer: with the first stem up, 100 below against 50 above
        // still gives below, since 100 < 50 + 64. With only the second stem up, the margin favours
        // above.
        if (up1 && up2)
            above = !grace ||
                    !(d(b1.bottom, lowest()) < d(b1.top, RuleY(dc, odc, *second, 1, false, nullptr)) + kCloserBy);
        else if (up1)
            above = !grace ||
                    !(d(b1.bottom, lowest()) < d(b1.top, RuleY(dc, odc, *second, 0, false, nullptr)) + kCloserBy);
        else if (up2)
            above = grace && d(b1.top, RuleY(dc, odc, *second, 0, false, nullptr)) < d(b1.bottom, lowest()) + kCloserBy;
        placement = above ? ESlurPlacement::Above : ESlurPlacement::Below;
    }
    const bool above = placement == ESlurPlacement::Above;
    const int e1 = 2 * int(g1) + int(!up1), e2 = 2 * int(g2) + int(!up2);
    const int* rules = above ? kAboveRules[e1 * 4 + e2] : kBelowRules[e1 * 4 + e2];
    // Between grace notes the ends go over the top head or under the chord.
    const auto rule = [&](int r) { return r == 4 ? (above ? 0 : 3) : r; };
    // Has to start at 0, since RuleY sets it only for an end beside a down stem.
    LONG endX = 0;
    const LONG ys = RuleY(dc, odc, *first, rule(rules[0]), true, nullptr) - first->GetAbsoluteOrigin().y;
    const LONG ye = RuleY(dc, odc, *second, rule(rules[1]), false, &endX) - second->GetAbsoluteOrigin().y;
    CEngraveSlurLink& slur = Slur();
    // The ends are written before the control points, which are worked out from their offsets. The
    // start's location is not written here; firstAt only serves to measure the width.
    slur.SetStartYOffset(Undo(), ys);
    slur.SetEndLocation(Undo(), secondAt);
    slur.SetEndYOffset(Undo(), ye);
    slur.SetEndXOffset(Undo(), endX);
    CScore* score = FindScore();
    SetDefaultControlPoints(score ? GetDistanceBetweenLocations(*score, firstAt, secondAt) : GetWidth(), above);
}

void CSlur::ExtendToPhrase() {
    CScore* score = FindScore();
    const CLocation start = GetStartLocation();
    CMeasure* measure = score ? FindStaffMeasure(*score, GetStartTrack(), start.m_measure) : nullptr;
    if (!measure) KE_INTERNAL_ERROR();
    const int voice = IsAbove() ? kVoiceUpper : kVoiceLower;
    // Used when no chord of the voice follows the start in its measure: the slur then runs to the
    // beginning of the next one.
    CLocation end(start.m_measure + 1, CSlice(0, kSliceDenominator));
    for (CChord* chord : ChordsOfMeasure(*measure)) {
        // Chords of a single voice count for a slur on either side. As the chords come in time
        // order, the last one accepted is the latest, and rests are left out.
        if (chord->m_voice != kVoiceSingle && chord->m_voice != voice) continue;
        const CLocation at = chord->GetChordLocation();
        if (!(start < at) || chord->IsRest()) continue;
        end = at;
    }
    CEngraveSlurLink& slur = Slur();
    // Only the end's location and x offset change; heights and control points stay as they were.
    slur.SetEndLocation(Undo(), end);
    slur.SetEndXOffset(Undo(), 0);
}

void CSlur::Refit(COndrelDC* dc, LONG width) {
    // Read first, because SetStart below is given a height of 0 and IsAbove compares against the
    // start's height.
    const bool above = IsAbove();
    const int voice = above ? kVoiceUpper : kVoiceLower;
    CEngraveSlurLink& slur = Slur();
    const auto nearest = [&](CTrack* track, const CLocation& at, CLocation& out) {
        if (!track) return false;
        const CLocation from(at.m_measure, CSlice(0, kSliceDenominator));
        const CLocation to(at.m_measure + 1, CSlice(0, kSliceDenominator));
        out = track->FindNearestAttack(at, from, to, voice);
        // The search range reaches to the start of the next measure. A hit there is refused, and
        // that end keeps its location and x offset.
        return out.m_measure == at.m_measure;
    };
    CLocation found;
    if (nearest(GetStartTrack(), GetStartLocation(), found)) {
        SetStart(GetStartTrack(), found, 0, true);
        slur.SetStartXOffset(Undo(), 0);
    }
    if (nearest(GetEndTrack(), GetEndLocation(), found)) {
        slur.SetEndLocation(Undo(), found);
        slur.SetEndXOffset(Undo(), 0);
    }
    CChord *first = nullptr, *last = nullptr;
    GetEndChords(first, last);
    const LONG clearance = above ? -kRefitClearance : kRefitClearance;
    // A chord top at -40 gives -72 for a slur above. Without a chord the ends go to -32 above or
    // 288 below the staff's top line.
    slur.SetStartYOffset(Undo(), Extreme(dc, first, above) + clearance);
    slur.SetEndYOffset(Undo(), Extreme(dc, last, above) + clearance);
    SetDefaultControlPoints(width, above);
}

CSlurGeometry CSlur::GetSlurGeometry() const {
    const CEngraveSlurLink& slur = Slur();
    CSlurGeometry g;
    g.track = GetStartTrack();
    g.start = GetStartLocation();
    g.startX = GetStartXOffset();
    g.startY = GetStartYOffset();
    g.control1 = slur.GetControlPoint(0);
    g.control2 = slur.GetControlPoint(1);
    g.end = GetEndLocation();
    g.endX = GetEndXOffset();
    g.endY = GetEndYOffset();
    return g;
}

void CSlur::SetSlurGeometry(const CSlurGeometry& g) {
    CEngraveSlurLink& slur = Slur();
    SetStart(g.track, g.start, g.startY, false);
    slur.SetStartXOffset(Undo(), g.startX);
    slur.SetStartYOffset(Undo(), g.startY);
    // The geometry holds a single track, so both ends are put on it.
    slur.SetEndTrack(Undo(), g.track);
    slur.SetEndLocation(Undo(), g.end);
    slur.SetEndXOffset(Undo(), g.endX);
    slur.SetEndYOffset(Undo(), g.endY);
    slur.SetControlPoint(Undo(), 0, g.control1);
    slur.SetControlPoint(Undo(), 1, g.control2);
    // Comes last because the arches are taken from the ends and control points just written.
    RecordGaps();
}

void CSlur::EndDrag(COndrelDC* dc, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD refit) {
    // Refits only when asked to by the last argument, and only while the start lies before the
    // end, which gives a positive span to measure.
    if (!refit || !HasSpan() || !(GetStartLocation() < GetEndLocation())) return;
    CScore* score = FindScore();
    if (!score) return;
    Refit(dc, GetDistanceBetweenLocations(*score, GetStartLocation(), GetEndLocation()));
}

std::array<CPoint, 4> CSlur::CurveWith(LONG noteheadWidth) const {
    const CEngraveSlurLink& slur = Slur();
    const CPoint c1 = slur.GetControlPoint(0), c2 = slur.GetControlPoint(1);
    CStaff* staff = GetStartStaff();
    const LONG g = staff ? staff->GetTopLine() : 0;
    const CEnds e = LayoutEnds();
    if (!IsPartialPiece())
        return {CPoint(e.x0, e.y0), CPoint(e.x0 + c1.x, g + c1.y), CPoint(e.x1 + c2.x, g + c2.y), CPoint(e.x1, e.y1)};
    LONG a = 0, b = 1, c = 1, d = 1;
    // The piece covers the slur from a/b to c/d, and n / (n - m) is one over that share. For the
    // second half, 1/2 to 1/1, n = 2 and m = 1, so a piece 500 wide belongs to a curve of 1000
    // that starts 500 to its left.
    GetFractions(a, b, c, d);
    int64_t n = int64_t(b) * d, m = int64_t(b) * (d - c) + int64_t(a) * d;
    while (n - m > 65536) n /= 2, m /= 2;
    // Six notehead widths. It stands in for the curve's width when the share is zero and the
    // division would fail.
    const LONG minimum = noteheadWidth * 384 / 64;
    const LONG t = n == m ? minimum : LONG(int64_t(e.x1 - e.x0) * n / (n - m));
    const LONG o = b != 0 ? LONG(int64_t(t) * a / b) : (a == 0 ? t : a);
    // Heights come from the slur's stored offsets, not from the piece's ends, since these are the
    // ends of the whole curve.
    CPoint start(e.x0 - o, g + GetStartYOffset()), end(e.x0 - o + t, g + GetEndYOffset());
    CPoint p1(start.x + c1.x, g + c1.y), p2(end.x + c2.x, g + c2.y);
    // Spreads control points that lie too close by moving the start and its point left. With a
    // minimum of 480 and points at 300 and 600, both move by 180. It applies only when the slur
    // began earlier, so the moved start is not this piece's own end.
    if (a > 0 && p2.x - p1.x < minimum) {
        const LONG shift = minimum - (p2.x - p1.x);
        start.x -= shift, p1.x -= shift;
    }
    return {start, p1, p2, end};
}

std::array<CPoint, 4> CSlur::GetCurve(COndrelDC* dc) const {
    // The width is remembered for HandlePosition, which has no device context and so places
    // handles by the last width seen here.
    if (dc) m_noteheadWidth = GetScrivelDC(dc).Metrics().noteheadWidthLogical;
    return CurveWith(m_noteheadWidth);
}

void CSlur::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CRect();
    if (!HasSpan() || !GetSystem()) return;
    for (const CRect& r : GetScrivelDC(dc).GetSlurRegionRects(GetCurve(dc))) bounds |= r;
}

bool CSlur::HitTest(LONG x, LONG y, LONG, LONG, COndrelDC* dc, LONG& partIndex, CPoint) {
    partIndex = 0;
    if (!HasSpan() || !GetSystem()) return false;
    const CPoint origin = GetSystem()->GetAbsoluteOrigin();
    return GetScrivelDC(dc).SlurHitTest(GetCurve(dc), CPoint(x - origin.x, y - origin.y));
}

void CSlur::AccumulateSides(CAccumulateSide& info) {
    if (!HasSpan() || !GetSystem()) return;
    CStaff* staff = GetStartStaff();
    const LONG top = staff ? staff->GetTopLine() : 0;
    // The region's rectangles are added one by one, with y taken from the start staff's top line,
    // so the hollow under the arch is not claimed as one block.
    for (const CRect& r : GetScrivelDC(info.m_dc).GetSlurRegionRects(GetCurve(info.m_dc)))
        info.AddRect(r.left, r.top - top, r.right, r.bottom - top);
}

void CSlur::DrawSelf(COndrelDC* odc) {
    if (!HasSpan() || !GetSystem() || HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const std::array<CPoint, 4> curve = GetCurve(odc);
    CSystem& system = *GetSystem();
    LONG left = 0, right = 0, edge = 0;
    // edge takes the value not needed from each call: the first measure's right edge, then the
    // last measure's left one.
    system.GetMeasureEdges(system.GetFirstMeasure(), left, edge);
    system.GetMeasureEdges(system.GetLastMeasure(), edge, right);
    // The part of the virtual curve outside the system is cut away.
    dc.SetClipX(std::max<LONG>(0, left - 64), std::max(right + 64, system.GetStaffWidth() - 64));
    const DWORD state = m_state;
    dc.DrawSlur(curve, &state);
    // The clip has to go before the guide lines and handles are drawn, or they would be cut at the
    // same borders.
    dc.ClearClip();
    if (odc->IsPrinting() || !HasFlags(kOndrelSelected)) return;
    // The dotted guide joins an end to its control point, and only in the piece that holds the
    // real end.
    if (!GetSourcePiece()) dc.DrawStyledLine(curve[0], curve[1], 0, ELineStyle::Dotted, nullptr);
    if (!GetContinuation()) dc.DrawStyledLine(curve[2], curve[3], 0, ELineStyle::Dotted, nullptr);
    DrawHandles(odc);
}

bool CSlur::HandlePosition(LONG index, CSize handle, CPoint& pos) const {
    // Handles 0 and 3 are the ends, 1 and 2 the control points. An end that lies in another piece
    // has no handle here, while control handles show on every piece.
    if (index < 0 || index > 3) return false;
    if (index == 0 && GetSourcePiece()) return false;
    if (index == 3 && GetContinuation()) return false;
    const std::array<CPoint, 4> curve = CurveWith(m_noteheadWidth);
    pos = CPoint(curve[size_t(index)].x - handle.cx / 2, curve[size_t(index)].y - handle.cy / 2);
    return true;
}

bool CSlur::DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                       LONG& outWord, DWORD w4, DWORD w5) {
    outWord = 0;
    CEngraveSlurLink& slur = Slur();
    if (!GetSystem() || !FindPage()) return false;
    if (drag.handleIndex == 1 || drag.handleIndex == 2) {
        const CPoint origin = GetSystem()->GetAbsoluteOrigin();
        CStaff* staff = GetStartStaff();
        const LONG top = staff ? staff->GetTopLine() : 0;
        const CEnds e = LayoutEnds();
        const LONG px = x - drag.grab.x - origin.x, py = y - drag.grab.y - origin.y;
        const LONG from = drag.handleIndex == 1 ? e.x0 : e.x1;
        // Turns the pointer position back into the stored form: x from the point's own end, y from
        // the start staff's top line.
        slur.SetControlPoint(Undo(), int(drag.handleIndex - 1), CPoint(px - from, py - top));
        drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
        RecordGaps();
        return true;
    }
    const bool above = IsAbove();
    // The ends move as other spans' ends do (handle 3 stands for the end).
    COndrelDragRecord endDrag = drag;
    // The base class knows two handles, 0 and 1, so it works on a copy and the caller's record
    // keeps the slur's own index.
    endDrag.handleIndex = drag.handleIndex == 3 ? 1 : 0;
    // Saved in full before the move, so that a refused drag can put every end value back.
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    CTrack* startTrack = GetStartTrack();
    const LONG sx = GetStartXOffset(), ex = GetEndXOffset(), sy = GetStartYOffset(), ey = GetEndYOffset();
    const LONG handle = endDrag.handleIndex;
    if (!CSpanningObject::DragHandle(dc, endDrag, x, y, w1, w2, w3, outWord, w4, w5)) return false;
    // A changed handle index means that the ends swapped roles. The control points need no
    // restoring here, as this method has not written them yet.
    if (endDrag.handleIndex != handle || !(GetStartLocation() < GetEndLocation())) {
        // Dragging an end onto or past the other is refused.
        CEngraveSpanningLink& span = Span();
        span.SetStart(Undo(), startTrack, start);
        span.SetEndLocation(Undo(), end);
        span.SetStartXOffset(Undo(), sx);
        span.SetEndXOffset(Undo(), ex);
        span.SetStartYOffset(Undo(), sy);
        span.SetEndYOffset(Undo(), ey);
        outWord = 1;
        return false;
    }
    drag.current = endDrag.current;
    // Without a shape saved by BeginDrag there is nothing to fit, so the slur gets the default
    // curve for its new width.
    if (!m_drag.recorded) {
        SetDefaultControlPoints(GetWidth(), above);
        return true;
    }
    // The default curve for the width before the move; then the shape the
    // user had, scaled down to fit a shorter slur, or kept when it fits.
    SetDefaultControlPoints(m_drag.width, above);
    const LONG w = GetWidth();
    // The second x counts back from the end and is normally negative, so the difference adds up
    // the two reaches: 229 - (-229) = 458.
    const LONG a = slur.GetControlPoint(0).x - slur.GetControlPoint(1).x;
    const auto place = [&](LONG x1, LONG h1, LONG x2, LONG h2) {
        slur.SetControlPoint(Undo(), 0, CPoint(x1, GetStartYOffset() - h1));
        slur.SetControlPoint(Undo(), 1, CPoint(x2, GetEndYOffset() - h2));
    };
    const CDragShape& r = m_drag;
    // If twice the reach is at least the new width, the saved shape is scaled by w / (2 * a): with
    // 458 and a width of 800, a saved 300 becomes 262. Otherwise a narrower slur gets the saved
    // shape unscaled, and one as wide or wider keeps the default curve set above.
    if (2 * a >= w) {
        const auto scale = [&](LONG v) { return a == 0 ? v : LONG(int64_t(v) * w / (2 * a)); };
        place(scale(r.x1), scale(r.h1), scale(r.x2), scale(r.h2));
    } else if (w < r.width) {
        place(r.x1, r.h1, r.x2, r.h2);
    }
    RecordGaps();
    return true;
}

void CSlur::BeginDrag(COndrelDragRecord& drag, COndrelDC*) {
    // Cleared before the checks, so a shape from an earlier drag cannot reach this one. Only the
    // end handles record a shape.
    m_drag = CDragShape();
    if (!HasSpan() || (drag.handleIndex != 0 && drag.handleIndex != 3)) return;
    const CEngraveSlurLink& slur = Slur();
    const CPoint c1 = slur.GetControlPoint(0), c2 = slur.GetControlPoint(1);
    m_drag.recorded = true;
    m_drag.width = GetWidth();
    // Heights are saved as distances from the ends, so that they can be laid onto ends that have
    // moved.
    m_drag.x1 = c1.x, m_drag.h1 = GetStartYOffset() - c1.y;
    m_drag.x2 = c2.x, m_drag.h2 = GetEndYOffset() - c2.y;
}

COndrelPtr* CSlur::CreatePtr() { return new CSlurPtr(this); }

COndrelPtr* CSlur::MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) {
    return new CSlurPtr(FindScore(), track, at, startYOffset);
}

void CSlur::ExportMusicXml(CMusicXmlExportContext& context) {
    if (context.GetPass() != 2 || !IsFirstOfSpan() || !HasSpan()) return;
    CLocation foundStart, foundEnd;
    tinyxml2::XMLElement* first = context.FindChordNodeFrom(GetStartTrack(), GetStartLocation(), foundStart, this);
    tinyxml2::XMLElement* last = context.FindChordNodeFrom(GetEndTrack(), GetEndLocation(), foundEnd, this);
    // Start and stop need two different chords. Unlike the line shapes, a chord found at another
    // location is accepted here.
    if (!first || !last || first == last) return;
    tinyxml2::XMLElement* n1 = GetOrAddXmlChild(first, "notations", false);
    tinyxml2::XMLElement* n2 = GetOrAddXmlChild(last, "notations", false);
    // Start and stop share one number, chosen to be free in both notations before either slur
    // element is added.
    const LONG number = FirstFreeSpanNumber("slur", {n1, n2}, false);
    tinyxml2::XMLElement* start = GetOrAddXmlChild(n1, "slur", true);
    SetXmlAttributeInt(start, "number", number);
    start->SetAttribute("placement", IsAbove() ? "above" : "below");
    start->SetAttribute("type", "start");
    tinyxml2::XMLElement* stop = GetOrAddXmlChild(n2, "slur", true);
    SetXmlAttributeInt(stop, "number", number);
    stop->SetAttribute("type", "stop");
}

// ---- handle ----

CSlurPtr::CSlurPtr(CSlur* object) : CSpanningPtr(object, RUNTIME_CLASS(CSlur)) {}

CSlurPtr::CSlurPtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset)
    : CSpanningPtr(score, RUNTIME_CLASS(CSlur), track, at, startYOffset) {}

}  // namespace KE
