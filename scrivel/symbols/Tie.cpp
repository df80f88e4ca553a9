/*
 * Joins two note heads with an arc, places it clear of the chords, draws it, hit-tests it and
 * takes it apart. A tie within one measure is one object; across measures a first piece and a
 * continuation point at each other, and each sits in its own measure's tie list. SetDirection
 * gives the sign that Layout reads, so it runs first. Layout then stores offsets and height, which
 * drawing and hit-testing take from the first piece, with x values worked out by CurveArguments or
 * GetBounds. Handles name a tie by its end head.
 */
#include "scrivel/symbols/Tie.h"

#include <algorithm>
#include <cstdlib>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTie, COndrel)

namespace {

// Offsets from the y of the head's step to the start of the curve; y grows downward, so negative
// values are above. The InSpace pair lies 7 units farther out than the plain pair (19 against 12,
// -83 against -76).
constexpr LONG kBelowInSpace = 19;
constexpr LONG kBelow = 12;
constexpr LONG kAboveInSpace = -83;
constexpr LONG kAbove = -76;
constexpr LONG kSmallCorrection = 64;
constexpr LONG kCollisionBelow = 0;
constexpr LONG kCollisionAbove = -44;
constexpr LONG kStartGap = 24;
constexpr LONG kClearance = 10;
constexpr LONG kHeight = 40;
constexpr LONG kSmallHeight = 24;
constexpr LONG kGrowth = 8;
constexpr LONG kSeparation = 24;
constexpr LONG kSeparationMove = 32;
constexpr LONG kSpacingExtent = 128;
constexpr LONG kSmallSpacingExtent = 53;
constexpr LONG kFirstPieceEndGap = 40;
constexpr LONG kContinuationLength = 192;

CMeasure* MeasureOf(const CNoteHead* head) {
    CChord* chord = head ? head->GetChord() : nullptr;
    return chord ? chord->GetMeasure() : nullptr;
}

// The engraved note that carries a head's played note.
CEngraveNoteLink* SeriesNoteOf(const CNoteHead* head) {
    // Heads later in a tied series may carry no engraved note, so the walk goes back until one
    // does; null when none has one.
    for (const CNoteHead* h = head; h; h = h->GetPreviousTied())
        if (CEngraveNoteLink* note = h->GetEngraveNote()) return note;
    return nullptr;
}

// Where a continuation may begin at the earliest: right of the clef, key
// signature and meter that open its measure (a small gap after them), so
// that the half arc does not run through them.
constexpr LONG kSignsGap = 24;
constexpr LONG kShortestContinuation = 64;

// The start is wanted 192 left of the end, is pushed right past each opening sign plus 24, and is
// held at least 64 short of the end. With x1 300 it begins at 108; a key signature ending at 150
// makes that 174, and one ending at 260 would give 284, but the last line returns 236.
LONG ContinuationStart(const CMeasure* measure, COndrelDC* dc, LONG x1) {
    LONG x0 = x1 - kContinuationLength;
    const LONG measureX = measure->GetAbsoluteOrigin().x;
    for (CCell* cell : measure->GetCellsOfKind(kStaffRowKind)) {
        const bool sign = cell->IsKindOf(RUNTIME_CLASS(CKeySig)) || cell->IsKindOf(RUNTIME_CLASS(CMeter)) ||
                          (cell->IsKindOf(RUNTIME_CLASS(CClef)) && cell->GetSlice().IsBeforeStart());
        if (!sign) continue;
        CRect bounds;
        cell->GetBounds(bounds, dc, 0, false);
        if (bounds.IsRectEmpty()) continue;
        x0 = std::max(x0, cell->GetAbsoluteOrigin().x - measureX + bounds.right + kSignsGap);
    }
    return std::min(x0, x1 - kShortestContinuation);
}

}  // namespace

CTie::CTie(CNoteHead* start, CNoteHead* end) : m_start(start), m_end(end) {
    CMeasure* from = MeasureOf(start);
    CMeasure* to = MeasureOf(end);
    if (!start || !end || !from || !to) KE_INTERNAL_ERROR();
    // The start head points at this first piece in both branches; the end head points at the piece
    // lying in its own measure. A second incoming tie on the end head is an internal error.
    start->SetTieOut(this);
    from->AddTie(this);
    if (from == to) {
        if (end->GetTieIn()) KE_INTERNAL_ERROR();
        end->SetTieIn(this);
    } else {
        auto* piece = new CTie(this);
        if (end->GetTieIn()) KE_INTERNAL_ERROR();
        end->SetTieIn(piece);
    }
}

// The new piece enters itself in the end measure's list and links itself to the first; the caller
// only sets the end head. Its height of 64 is a starting value that drawing does not read.
CTie::CTie(CTie* first) : m_start(first->m_start), m_end(first->m_end), m_height(64), m_firstPiece(first) {
    CMeasure* to = MeasureOf(m_end);
    if (!to || to == MeasureOf(m_start)) KE_INTERNAL_ERROR();
    to->AddTie(this);
    first->m_continuation = this;
}

CTie::~CTie() = default;

CMeasure* CTie::GetStartMeasure() const { return MeasureOf(m_start); }

CMeasure* CTie::GetEndMeasure() const { return MeasureOf(m_end); }

void CTie::SetDirection(LONG height) {
    bool up = false;
    // The stored choice replaces only the sign: 40 with a stored up becomes -40.
    if (GetStoredDirection(up)) height = up ? -std::abs(height) : std::abs(height);
    CTie* first = this;
    while (first->m_firstPiece) first = first->m_firstPiece;
    for (CTie* t = first; t; t = t->m_continuation) t->m_height = height;
}

// Works from absolute origins, so the chord may lie in another measure, as the end of an arc over
// the barline does.
LONG CTie::ChordX(const CChord* chord, const CMeasure* measure) {
    return chord->GetAbsoluteOrigin().x - measure->GetAbsoluteOrigin().x;
}

void CTie::Layout(COndrelDC* odc, CTie* previous) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CChord* startChord = m_start->GetChord();
    CChord* endChord = m_end->GetChord();
    if (!startChord || !endChord) KE_INTERNAL_ERROR();
    const bool small = startChord->IsSmall();

    // Right profile of the start chord's cell, left profile of the end chord's.
    CBlockRegion startProfile, endProfile;
    LONG overhang = 0;
    if (CChordCell* cell = startChord->GetChordCell())
        cell->AccumulateRightSide(odc, overhang, &startProfile, 0, 0, false);
    if (CChordCell* cell = endChord->GetChordCell()) cell->AccumulateLeftSide(odc, overhang, &endProfile, 0, 0);

    // The arc starts from the head's right edge, or from the stem of a flagged
    // chord.
    LONG a = 0;
    const LONG centre = startChord->GetHeadCentreDeviceX(dc);
    if (startChord->m_flags < 1) {
        a = dc.DevToLogX(centre + dc.Metrics().noteheadRightHalf);
    } else {
        const EStemSide side = startChord->m_stemDirection == kStemUp ? EStemSide::Right : EStemSide::Left;
        a = dc.DevToLogX(dc.StemAttachDeviceX(centre, side, small, m_start->m_flipped));
    }
    const LONG step = m_start->m_step;
    const LONG y = dc.StaffStepToY(step);
    const bool below = m_height > 0;
    // Comparing with zero keeps negative odd steps odd, since -1 % 2 is -1. For an arc below, step
    // 3 gives 19 and step 4 gives 12; step 9 is past the limit of 7 and also gives 12. A small
    // chord at step 3 gets 19 - 64 = -45.
    const bool odd = (step % 2) != 0;
    if (below)
        m_yOffset = (odd && step <= 7 ? kBelowInSpace : kBelow) - (small ? kSmallCorrection : 0);
    else
        m_yOffset = (odd && step >= 1 ? kAboveInSpace : kAbove) + (small ? kSmallCorrection : 0);
    // The lambda reads the current m_yOffset and the height set before this call, so its second
    // use, after a collision changes the offset, yields a new range. m_height must not be
    // overwritten before then.
    auto band = [&](LONG& from, LONG& to) {
        const LONG c = y + m_yOffset;
        from = std::min(c, c + m_height);
        to = std::max(c, c + m_height);
    };
    LONG from = 0, to = 0;
    band(from, to);
    const LONG startMost = startProfile.GetMaxExtentIn(from, to);
    // An extent of 0 at the start counts as nothing in the way. The end chord collides as soon as
    // something in the band reaches left of its origin.
    const bool collision = (startMost != 0 && startMost > a) || endProfile.GetMaxExtentIn(from, to) > 0;
    if (!collision) {
        m_startX = a + kStartGap;
        m_endX = 0;
    } else {
        // The offset changes first, and both profiles are then measured again in the moved band.
        // Extents of 70 and 30 give a start at 80 and an end at -40.
        m_yOffset = below ? kCollisionBelow : kCollisionAbove;
        band(from, to);
        m_startX = startProfile.GetMaxExtentIn(from, to) + kClearance;
        m_endX = -(endProfile.GetMaxExtentIn(from, to) + kClearance);
    }
    const LONG sign = below ? 1 : -1;
    if (small) {
        m_startX -= std::abs(dc.CueMetrics().rightDeltaLogical.x);
        m_height = sign * kSmallHeight;
    } else {
        m_height = sign * kHeight;
    }
    // The previous tie must already be laid out, as its offset and height are read. With extremes
    // at 100 and 110, 100 > 110 - 24 holds, so the arcs are too close: below, the previous one
    // moves down 32; above, this one moves up 32.
    if (previous && previous->m_start) {
        const LONG previousExtreme = dc.StaffStepToY(previous->m_start->m_step) + previous->m_height +
                                     previous->m_yOffset;
        const LONG extreme = y + m_yOffset + m_height;
        if (previousExtreme > extreme - kSeparation) {
            if (below)
                previous->m_yOffset += kSeparationMove;
            else
                m_yOffset -= kSeparationMove;
        }
    }
    m_height += sign * kGrowth;
}

LONG CTie::GetSpacingExtent() const {
    const CTie* first = m_firstPiece ? m_firstPiece : this;
    CChord* chord = first->m_start ? first->m_start->GetChord() : nullptr;
    return chord && chord->IsSmall() ? kSmallSpacingExtent : kSpacingExtent;
}

void CTie::ModifyFlagsOfPieces(DWORD set, DWORD clear) {
    // A tie has two pieces at most, so this one and its two links reach them all. A bit in both
    // masks ends up cleared, because clearing comes second.
    for (CTie* t : {this, m_firstPiece, m_continuation}) {
        if (!t) continue;
        if (set) t->SetFlags(set, kFlagsSet);
        if (clear) t->SetFlags(clear, kFlagsClear);
    }
}

// Wider than IsDrawnInPieces: a tie over a barline within one staff, with equal steps, crosses but
// is drawn as one arc.
bool CTie::CrossesMeasures() const { return m_end && MeasureOf(m_end) != MeasureOf(m_start); }

bool CTie::IsDrawnInPieces() const {
    CMeasure* from = MeasureOf(m_start);
    CMeasure* to = MeasureOf(m_end);
    if (!from || !to || from == to) return false;
    // Within a system one arc spans the barline, over a key or meter that
    // opens the next measure; a clef there moves the end head, so the arc
    // is drawn in halves.
    return from->GetStaff() != to->GetStaff() || m_start->m_step != m_end->m_step;
}

CTie* CTie::SplitAt(CNoteHead* head) {
    if (m_firstPiece) return m_firstPiece->SplitAt(head);
    const CLocation at = head->GetHeadLocation();
    if (!(at > m_start->GetHeadLocation()) || !(at < m_end->GetHeadLocation())) KE_INTERNAL_ERROR();
    CNoteHead* oldStart = m_start;
    // A tie from A to C split at B ends as the returned tie A to B and this one from B to C. The
    // old start is released first, then claimed by the new tie's constructor, which also gives B
    // its incoming tie.
    oldStart->SetTieOut(nullptr);
    auto* tie = new CTie(oldStart, head);
    m_start = head;
    head->SetTieOut(this);
    // The continuation holds its own copy of the start head, which must follow the first piece's.
    if (m_continuation) m_continuation->m_start = head;
    return tie;
}

void CTie::SetArcDirection(bool up) {
    if (!m_end) return;
    CChord* chord = m_end->GetChord();
    CTrack* track = chord ? chord->GetTrack() : nullptr;
    if (!track) return;
    // Only the stored choice changes here; m_height keeps its sign until SetDirection next runs.
    // The choice is keyed by the end head, whereas the start head's measure is the one marked
    // dirty.
    CEngraveServices::Require().SetTieArc(GetSongUndoManager(), track, m_end->GetHeadLocation(), m_end->GetPitch(),
                                          up ? ETieArc::Up : ETieArc::Down);
    const LONG measure = m_start ? m_start->GetHeadLocation().m_measure : 0;
    track->MarkMeasuresDirty(measure, measure);
}

void CTie::ClearArcDirection() {
    if (!m_end) return;
    CChord* chord = m_end->GetChord();
    CTrack* track = chord ? chord->GetTrack() : nullptr;
    if (!track) return;
    CEngraveServices::Require().SetTieArc(GetSongUndoManager(), track, m_end->GetHeadLocation(), m_end->GetPitch(),
                                          ETieArc::Default);
    const LONG measure = m_start ? m_start->GetHeadLocation().m_measure : 0;
    track->MarkMeasuresDirty(measure, measure);
}

bool CTie::GetStoredDirection(bool& up) const {
    // Kept where SetArcDirection keeps it: the end note's slice, by its pitch.
    CChord* chord = m_end ? m_end->GetChord() : nullptr;
    CTrack* track = chord ? chord->GetTrack() : nullptr;
    CEngraveServices* services = CEngraveServices::Get();
    // The argument up is left untouched on a false return, so callers must test the result first.
    if (!track || !services) return false;
    const ETieArc arc = services->GetTieArc(track, m_end->GetHeadLocation(), m_end->GetPitch());
    if (arc == ETieArc::Default) return false;
    up = arc == ETieArc::Up;
    return true;
}

// ---- COndrel ----

COndrelPtr* CTie::CreatePtr() { return new CTiePtr(this); }

// Piece coordinates are relative to this parent, since GetOffset is zero; a continuation therefore
// counts x from the end measure.
COndrel* CTie::GetParent() const { return m_firstPiece ? GetEndMeasure() : GetStartMeasure(); }

bool CTie::GetOwnLocation(CLocation& location) const {
    if (!m_start) return false;
    location = m_start->GetHeadLocation();
    return true;
}

bool CTie::CurveArguments(CScrivelDC& dc, LONG& x0, LONG& x1, LONG& step, bool forBounds) const {
    CChord* startChord = m_start ? m_start->GetChord() : nullptr;
    CChord* endChord = m_end ? m_end->GetChord() : nullptr;
    CMeasure* from = GetStartMeasure();
    CMeasure* to = GetEndMeasure();
    if (!startChord || !endChord || !from || !to) return false;
    const CTie* first = m_firstPiece ? m_firstPiece : this;
    const bool pieces = forBounds ? CrossesMeasures() : IsDrawnInPieces();
    if (!pieces) {
        // One arc: the first piece draws it all, in the start measure's coordinates even when the
        // end chord is in another measure, and the continuation draws nothing.
        if (m_firstPiece) return false;
        x0 = ChordX(startChord, from) + m_startX;
        x1 = ChordX(endChord, from) + m_endX;
        step = m_start->m_step;
        return true;
    }
    if (!m_firstPiece) {
        x0 = ChordX(startChord, from) + first->m_startX;
        x1 = from->GetWidth() - kFirstPieceEndGap;
        step = m_start->m_step;
        return true;
    }
    // Second half: it stops at the end chord's left bound and takes that head's step, which may
    // differ from the start's when a clef changes.
    CRect endBounds;
    endChord->GetBounds(endBounds, &dc, 0, false);
    x1 = ChordX(endChord, to) + endBounds.left;
    x0 = ContinuationStart(to, &dc, x1);
    step = m_end->m_step;
    return true;
}

void CTie::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CRect();
    CScrivelDC* scrivel = FindScrivelDC(dc);
    LONG x0 = 0, x1 = 0, step = 0;
    if (!scrivel) return;
    const CTie* first = m_firstPiece ? m_firstPiece : this;
    // Each piece of a crossing tie gets a rectangle in its own measure, even where a single arc is
    // drawn, so either piece can be hit.
    if (!CrossesMeasures()) {
        if (!CurveArguments(*scrivel, x0, x1, step, true)) return;
    } else if (!m_firstPiece) {
        CChord* startChord = m_start->GetChord();
        x0 = ChordX(startChord, GetStartMeasure()) + m_startX;
        x1 = GetStartMeasure()->GetWidth() - kFirstPieceEndGap;
        step = m_start->m_step;
    } else {
        CChord* endChord = m_end->GetChord();
        CRect endBounds;
        endChord->GetBounds(endBounds, dc, 0, false);
        x1 = ChordX(endChord, GetEndMeasure()) + endBounds.left;
        x0 = ContinuationStart(GetEndMeasure(), dc, x1);
        step = m_end->m_step;
    }
    bounds = scrivel->GetCurveHitRect(x0, x1, step, first->m_height, first->m_yOffset);
}

bool CTie::ZonesContain(const CRect& b, const CRect& probe, bool asPoint) const {
    const CTie* first = m_firstPiece ? m_firstPiece : this;
    const LONG w = b.Width(), mid = (b.top + b.bottom) / 2;
    const bool below = first->m_height > 0;
    // The outer fifths take the half of the box nearest the heads and the middle takes the half
    // with the bulge, so empty corners do not hit. For an arc below in a box 100 by 40, that is
    // the top 20 for x 0 to 20 and 80 to 100, and the bottom 20 between.
    const CRect zones[3] = {
        CRect(b.left, below ? b.top : mid, b.left + w / 5, below ? mid : b.bottom),
        CRect(b.left + w / 5, below ? mid : b.top, b.right - w / 5, below ? b.bottom : mid),
        CRect(b.right - w / 5, below ? b.top : mid, b.right, below ? mid : b.bottom),
    };
    for (const CRect& z : zones) {
        if (asPoint ? z.PtInRect(CPoint(probe.left, probe.top)) : RectsIntersect(z, probe)) return true;
    }
    return false;
}

bool CTie::HitTest(LONG x, LONG y, LONG, LONG, COndrelDC* dc, LONG& partIndex, CPoint parentOrigin) {
    partIndex = 0;
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    CRect b;
    GetBounds(b, dc, 0, true);
    if (!b.PtInRect(CPoint(x - parentOrigin.x, y - parentOrigin.y))) return false;
    return ZonesContain(
        b, CRect(x - parentOrigin.x, y - parentOrigin.y, x - parentOrigin.x + 1, y - parentOrigin.y + 1), true);
}

bool CTie::IntersectsRect(COndrelDC* dc, bool, const CRect& rect, LONG& partIndex, CPoint parentOrigin) {
    partIndex = 0;
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    CRect b;
    GetBounds(b, dc, 0, true);
    CRect probe = rect;
    probe.OffsetRect(-parentOrigin.x, -parentOrigin.y);
    if (!RectsIntersect(b, probe)) return false;
    return ZonesContain(b, probe, false);
}

void CTie::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // Deleting either piece deletes the whole tie. With detach false, this piece's own list entry
    // is left to the caller, while the partner is still removed from its list if found there.
    if (m_firstPiece) {
        CTie* first = m_firstPiece;
        if (m_end && m_end->GetTieIn() == this) m_end->SetTieIn(nullptr);
        if (detach)
            if (CMeasure* to = GetEndMeasure()) to->RemoveTie(this);
        if (first->m_start && first->m_start->GetTieOut() == first) first->m_start->SetTieOut(nullptr);
        if (CMeasure* from = first->GetStartMeasure()) {
            const auto& ties = from->GetTies();
            if (std::find(ties.begin(), ties.end(), first) != ties.end()) from->RemoveTie(first);
        }
        first->m_continuation = nullptr;
        delete first;
        delete this;
        return;
    }
    if (m_start && m_start->GetTieOut() == this) m_start->SetTieOut(nullptr);
    if (detach)
        if (CMeasure* from = GetStartMeasure()) from->RemoveTie(this);
    // The end head must still point at this tie, or at its continuation if there is one; otherwise
    // the links are inconsistent and an internal error is raised.
    if (!m_end || !m_end->GetTieIn()) KE_INTERNAL_ERROR();
    if (CTie* piece = m_continuation) {
        if (m_end->GetTieIn() != piece) KE_INTERNAL_ERROR();
        m_end->SetTieIn(nullptr);
        if (CMeasure* to = GetEndMeasure()) {
            const auto& ties = to->GetTies();
            if (std::find(ties.begin(), ties.end(), piece) != ties.end()) to->RemoveTie(piece);
        }
        piece->m_firstPiece = nullptr;
        delete piece;
    } else {
        if (m_end->GetTieIn() != this) KE_INTERNAL_ERROR();
        m_end->SetTieIn(nullptr);
    }
    delete this;
}

void CTie::OnRemoved() {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    CEngraveNoteLink* note = SeriesNoteOf(m_end);
    CChord* chord = m_end ? m_end->GetChord() : nullptr;
    if (conductor && note && chord) {
        CUndoManager* undo = GetSongUndoManager();
        const CLocation at = m_end->GetHeadLocation();
        const LONG tick = conductor->GetTickOfLocation(at);
        CLocation start = at;
        note->GetSliceLocation(start);
        CEngraveServices* services = CEngraveServices::Get();
        CEngraveOrnamentLink* ornament = services ? services->FindOrnament(chord->GetTrack(), start) : nullptr;
        // An ornament at the note's start gets the first chance to split; the note is cut directly
        // only when there is none or it declines. Both at and tick name the end head's position.
        if (!(ornament && ornament->SplitAtTie(undo, at))) note->CutAt(undo, at, tick, tick - 1);
    }
    COndrel::OnRemoved();
}

void CTie::Highlight(DWORD bits, int mode, LONG route, COndrelDC* dc, COndrelWindow* window, bool invalidate) {
    if (m_firstPiece) {
        m_firstPiece->Highlight(bits, mode, route, dc, window, invalidate);
        return;
    }
    COndrel::Highlight(bits, mode, route, dc, window, invalidate);
}

void CTie::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    LONG x0 = 0, x1 = 0, step = 0;
    // False for the continuation of a tie drawn as one arc, which the first piece draws.
    if (!CurveArguments(dc, x0, x1, step, false)) return;
    const CTie* first = m_firstPiece ? m_firstPiece : this;
    // Grey beside the grey heads of the outlined-bar mode.
    const DWORD state = dc.GetPerformanceBarMode() == 2 && m_state == 0 ? DWORD(kOndrelPageHighlight) : m_state;
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    dc.DrawTieCurve(x0, x1, step, first->m_height, first->m_yOffset, &state);
}

// ---- handle ----

CTiePtr::CTiePtr(CTie* tie) : COndrelPtr(tie) {
    // Both pieces share the end head, so a handle made from either holds the same key. CTie's
    // constructor allows an end head one incoming tie, so the key names one tie.
    CNoteHead* end = tie->GetEndHead();
    CChord* chord = end ? end->GetChord() : nullptr;
    m_track = chord ? chord->GetTrack() : nullptr;
    const CLocation at = end ? end->GetHeadLocation() : CLocation();
    m_measure = at.m_measure;
    m_slice = at.m_slice;
    m_voice = end ? end->GetVoice() : 0;
    m_pitch = end ? end->GetPitch() : 0;
}

CTiePtr::CTiePtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, int voice, int pitch)
    : COndrelPtr(score), m_track(track), m_measure(measure), m_slice(slice), m_voice(voice), m_pitch(pitch) {}

const CRuntimeClass* CTiePtr::GetTargetClass() const { return RUNTIME_CLASS(CTie); }

bool CTiePtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CTiePtr*>(&other);
    // Pitches match on their low byte, so -1 equals 255; slices are compared field by field.
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice.m_num == m_slice.m_num &&
           o->m_slice.m_den == m_slice.m_den && o->m_slice.m_offset == m_slice.m_offset && o->m_voice == m_voice &&
           BYTE(o->m_pitch) == BYTE(m_pitch);
}

COndrel* CTiePtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindTieAt(*score, m_track, m_measure, m_slice, m_voice, m_pitch) : nullptr;
}

}  // namespace KE
