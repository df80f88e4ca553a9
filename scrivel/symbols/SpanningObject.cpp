/*
 * Lays out and edits marks that stretch over time, where one engraved span is shared by a chain of
 * pieces in successive systems. MakePiece starts a chain, ContinueSpans lengthens it into the next
 * system, and AddSpansFromEarlierMeasures makes a piece where a span reaches in without such a
 * chain. A piece holds two fractions of the span's ticks, for where it begins and ends, and
 * LayoutEnds turns them into coordinates. Edits go to the span through the undo manager. Handles
 * find a mark by class, track, start and height, so moving the start must also renew the
 * selection.
 */
#include "scrivel/symbols/SpanningObject.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveSpanningLink.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/symbols/Pedal.h"
#include "scrivel/symbols/Shape.h"
#include "scrivel/symbols/Slur.h"

namespace KE {

IMPLEMENT_DYNAMIC(CSpanningObject, COndrelLinkedToEngrave)

namespace {

// S + (E - S) * num / den with the zero-denominator rule of the pieces.
LONG Interpolate(LONG s, LONG e, LONG num, LONG den) {
    // A quarter of the way, 240 of 960, from 0 to 100 gives 25. The product is taken in 64 bits,
    // since a height times a tick count can pass 32, and the division truncates toward zero. With
    // a zero denominator the numerator is added as it stands, or the end is returned when it is 0
    // too.
    const LONG d = e - s;
    if (den == 0) return s + (num != 0 ? num : d);
    return s + LONG(int64_t(d) * num / den);
}

CConductor* ConductorOf(const CSpanningObject& piece) {
    CScore* score = piece.FindScore();
    return score ? score->GetConductor() : nullptr;
}

// The end of the system's last measure in song ticks.
LONG SystemEndTick(const CConductor& conductor, const CSystem& system) {
    const int last = int(system.GetLastMeasure());
    return conductor.GetMeasureStartTick(last) + conductor.GetMeasureLengthSlice(last).ToTicks();
}

// A system laid out again keeps the pieces it made before.
bool HasPieceIn(const CSystem& system, const CEngraveSpanningLink* engraved) {
    for (COndrel* o : system.GetSpanningObjects())
        if (o->GetEngrave() == engraved) return true;
    return false;
}

}  // namespace

CSpanningObject::CSpanningObject(CSystem& system, CEngraveSpanningLink* engraved) : m_system(&system) {
    if (!engraved) KE_INTERNAL_ERROR();
    system.AddSpanningObject(this);
    LinkEngrave(engraved);
}

CSpanningObject::CSpanningObject(CSystem& system, CSpanningObject& source) : m_system(&system), m_source(&source) {
    if (source.m_continuation || !source.m_engraved) KE_INTERNAL_ERROR();
    system.AddSpanningObject(this);
    source.m_continuation = this;
    LinkEngrave(source.m_engraved);
    // This comes last because it reads the span's ticks and rewrites the source's end, so both
    // links must be in place.
    ComputePieceFractions();
}

CSpanningObject::~CSpanningObject() { Detach(); }

// The neighbours are not joined to each other: with the middle of three pieces gone, the first and
// last stand as two chains.
void CSpanningObject::Detach() {
    // A piece going away leaves its neighbours whole on their own side.
    if (m_source && m_source->m_continuation == this) m_source->m_continuation = nullptr;
    if (m_continuation && m_continuation->m_source == this) m_continuation->m_source = nullptr;
    m_source = m_continuation = nullptr;
    UnlinkEngrave(false);
}

// ---- system operations ----

CSpanningObject* CSpanningObject::MakePiece(CSystem& system, CEngraveSpanningLink* engraved) {
    if (!engraved) return nullptr;
    CTrack* track = engraved->GetStartTrack();
    // A mark on a track the system does not show, or starting past the song's
    // end, is left out rather than drawn from a stale anchor.
    if (!track || !system.FindStaffOfTrack(track)) return nullptr;
    const CLocation start = engraved->GetStartLocation();
    // A start before the system is let through, which AddSpansFromEarlierMeasures depends on.
    if (start.m_measure > system.GetLastMeasure()) return nullptr;
    switch (engraved->GetSpanKind()) {
    case ESpanKind::Slur:
        return new CSlur(system, engraved);
    case ESpanKind::Crescendo:
        return new CCrescendo(system, engraved);
    case ESpanKind::Octave:
        return new COctave(system, engraved);
    case ESpanKind::Pedal:
        return new CPedal(system, engraved);
    case ESpanKind::Shape:
        return new CShape(system, engraved);
    }
    return nullptr;
}

void CSpanningObject::PopulateSpans(CSystem& system, LONG first, LONG last) {
    CEngraveServices* services = CEngraveServices::Get();
    if (!services) return;
    for (CStaff* staff : system.GetStaves()) {
        CTrack* track = staff->GetTrack();
        if (!track) continue;
        for (LONG m = first; m <= last; ++m)
            for (CEngraveSpanningLink* e : services->GetSpanningObjects(track, m))
                if (!HasPieceIn(system, e)) MakePiece(system, e);
    }
}

void CSpanningObject::ContinueSpans(CSystem& system, CSystem& previous) {
    const CLocation systemStart(system.GetFirstMeasure(), CSlice(0, kSliceDenominator));
    // Pieces made here are prepended to this system, not the previous one, so
    // a copy of the list is not needed; the previous list stays as it is.
    for (COndrel* o : previous.GetSpanningObjects()) {
        auto* piece = dynamic_cast<CSpanningObject*>(o);
        if (!piece || !piece->m_engraved || piece->m_continuation) continue;
        // A span that ends exactly where this system starts still gets a piece here; both its
        // fractions then come to 1, and IsPartialPiece reports it because they are equal.
        if (!(piece->GetEndLocation() >= systemStart)) continue;
        if (!system.FindStaffOfTrack(piece->GetStartTrack())) continue;
        piece->MakeContinuation(system);
    }
}

void CSpanningObject::AddSpansFromEarlierMeasures(CSystem& system) {
    CEngraveServices* services = CEngraveServices::Get();
    if (!services) return;
    const LONG first = system.GetFirstMeasure();
    const CLocation systemStart(first, CSlice(0, kSliceDenominator));
    for (CStaff* staff : system.GetStaves()) {
        CTrack* track = staff->GetTrack();
        if (!track) continue;
        const std::vector<CEngraveSpanningLink*> here = services->GetSpanningObjects(track, first);
        for (ESpanKind kind : {ESpanKind::Crescendo, ESpanKind::Pedal, ESpanKind::Octave, ESpanKind::Slur}) {
            auto own = std::find_if(here.begin(), here.end(), [&](auto* e) { return e->GetSpanKind() == kind; });
            // Where the first mark of the kind in this measure starts right at the system's start,
            // it takes over and no earlier one is carried in.
            if (own != here.end() && (*own)->GetStartLocation() == systemStart) continue;
            CEngraveSpanningLink* earlier = services->FindSpanReachingInto(track, first, kind);
            if (!earlier || !(earlier->GetStartLocation() < systemStart)) continue;
            if (HasPieceIn(system, earlier)) continue;
            CSpanningObject* piece = MakePiece(system, earlier);
            if (!piece) continue;
            // It begins before this system: its fractions follow from the span's ticks.
            LONG t0 = 0, t1 = 0;
            piece->GetSpanTicks(t0, t1);
            CConductor* conductor = ConductorOf(*piece);
            const LONG a = conductor ? conductor->GetMeasureStartTick(int(first)) : t0;
            const LONG b = conductor ? SystemEndTick(*conductor, system) : t1;
            // The piece has no source, so its fractions are worked out here. A span from 960 to
            // 4800 in a system from 3840 to 7680 begins at 2880/3840 and ends at 3840/3840. The
            // floor of 1 matters: LayoutEnds reads a start of 0 as a mark that begins in this
            // system, and a denominator of 0 could not be divided by.
            piece->m_startNum = std::max<LONG>(1, a - t0), piece->m_startDen = std::max<LONG>(1, t1 - t0);
            piece->m_endNum = std::min(b, t1) - t0, piece->m_endDen = piece->m_startDen;
        }
    }
}

CSpanningObject* CSpanningObject::FindSpanAt(const CSystem& system, const CTrack* track, const CLocation& at, LONG y,
                                             const CRuntimeClass* cls) {
    CSpanningObject* best = nullptr;
    // Only the height may differ, and by less than this; at equal distance the piece earlier in
    // the list stays.
    LONG bestDistance = 100000;
    for (COndrel* o : system.GetSpanningObjects()) {
        auto* piece = dynamic_cast<CSpanningObject*>(o);
        if (!piece || !piece->m_engraved || !piece->IsKindOf(cls)) continue;
        if (piece->GetStartTrack() != track || piece->GetStartLocation() != at) continue;
        const LONG distance = std::labs(piece->GetStartYOffset() - y);
        if (distance < bestDistance) best = piece, bestDistance = distance;
    }
    return best;
}

// ---- chain ----

void CSpanningObject::GetFractions(LONG& startNum, LONG& startDen, LONG& endNum, LONG& endDen) const {
    startNum = m_startNum, startDen = m_startDen, endNum = m_endNum, endDen = m_endDen;
}

// True when either end is cut by a system break, that is when its fraction lies strictly between 0
// and 1, and also when both fractions are equal, so that the piece covers no time.
// Cross-multiplying in 64 bits compares them without losing the remainder.
bool CSpanningObject::IsPartialPiece() const {
    return (m_startNum > 0 && m_startNum < m_startDen) || (m_endNum > 0 && m_endNum < m_endDen) ||
           int64_t(m_startNum) * m_endDen == int64_t(m_endNum) * m_startDen;
}

// ---- anchors ----

CEngraveSpanningLink& CSpanningObject::Span() const {
    if (!m_engraved) KE_INTERNAL_ERROR();
    return *m_engraved;
}

CTrack* CSpanningObject::GetStartTrack() const { return Span().GetStartTrack(); }
CTrack* CSpanningObject::GetEndTrack() const { return Span().GetEndTrack(); }
CLocation CSpanningObject::GetStartLocation() const { return Span().GetStartLocation(); }

CLocation CSpanningObject::GetEndLocation() const {
    // The clipping is applied only on reading and the stored end is kept; code that asks the span
    // directly, such as MoveEndToMeasure, sees the stored one.
    const CLocation end = Span().GetEndLocation();
    CConductor* conductor = ConductorOf(*this);
    if (!conductor) return end;
    // A stored end past the song's end (measures deleted behind it) is clipped there.
    const LONG songEnd = conductor->GetSongEndTick();
    if (conductor->GetTickOfLocation(end) <= songEnd) return end;
    return conductor->GetLocationOfTick(songEnd);
}

LONG CSpanningObject::GetStartXOffset() const { return Span().GetStartXOffset(); }
LONG CSpanningObject::GetEndXOffset() const { return Span().GetEndXOffset(); }
LONG CSpanningObject::GetStartYOffset() const { return Span().GetStartYOffset(); }
LONG CSpanningObject::GetEndYOffset() const { return Span().GetEndYOffset(); }

CStaff* CSpanningObject::GetStartStaff() const {
    if (!m_system) KE_INTERNAL_ERROR();
    return m_system->FindStaffOfTrack(GetStartTrack());
}

CStaff* CSpanningObject::GetEndStaff() const {
    if (!m_system) KE_INTERNAL_ERROR();
    // The end track is only compared, never followed: a deleted end track
    // finds no staff and the end falls back to the start staff.
    CStaff* staff = m_system->FindStaffOfTrack(GetEndTrack());
    return staff ? staff : GetStartStaff();
}

LONG CSpanningObject::GetStartY() const {
    CStaff* staff = GetStartStaff();
    return (staff ? staff->GetTopLine() : 0) + GetStartYOffset();
}

LONG CSpanningObject::GetRowY(LONG row, bool below) const {
    CStaff* staff = GetStartStaff();
    if (!staff) KE_INTERNAL_ERROR();
    const LONG offset = staff->GetRowOffset(row);
    if (offset != 0 || !below) return staff->GetTopLine() + offset;
    // Below the staff with no row offset to go by, the place is one space under the bottom line:
    // five lines give 4 * 64 + 64 = 320 below the top line. A count under 1 is taken as one line.
    const LONG lines = std::max<LONG>(1, staff->GetLineCount(-1));
    return staff->GetTopLine() + (lines - 1) * 64 + 64;
}

LONG CSpanningObject::GetEndY() const {
    CStaff* staff = GetEndStaff();
    return (staff ? staff->GetTopLine() : 0) + GetEndYOffset();
}

CSpanningObject::CEnds CSpanningObject::LayoutEnds() const {
    if (!m_system) KE_INTERNAL_ERROR();
    CEnds e;
    const LONG s = GetStartY(), end = GetEndY();
    const LONG first = m_system->GetFirstMeasure(), last = m_system->GetLastMeasure();
    LONG left = 0, right = 0;
    m_system->GetMeasureEdges(last, left, right);
    // A start fraction other than 0 means the mark began in an earlier system, so the piece runs
    // from the beginning of the first measure and the stored x offset does not apply.
    if (m_startNum != 0) {
        e.x0 = m_system->GetXOfLocation(CLocation(first, CSlice(0, kSliceDenominator)));
        // The source's end fraction equals this start fraction, so the slope carries on where it
        // broke off: between heights 100 and 200, a fraction of 1/4 gives 125 on both sides.
        e.y0 = Interpolate(s, end, m_startNum, m_startDen);
    } else {
        e.x0 = m_system->GetXOfLocation(GetStartLocation()) + GetStartXOffset();
        e.y0 = s;
    }
    if (m_endNum == m_endDen) {
        e.x1 = m_system->GetXOfLocation(GetEndLocation()) + GetEndXOffset();
        e.y1 = end;
    } else {
        e.x1 = right;
        e.y1 = Interpolate(s, end, m_endNum, m_endDen);
    }
    e.x0 = std::max(e.x0, kEndMargin);
    e.x1 = std::min(e.x1, right - kEndMargin);
    return e;
}

void CSpanningObject::GetSpanTicks(LONG& startTick, LONG& endTick) const {
    CConductor* conductor = ConductorOf(*this);
    if (!conductor) KE_INTERNAL_ERROR();
    startTick = conductor->GetTickOfLocation(GetStartLocation());
    endTick = conductor->GetTickOfLocation(GetEndLocation());
}

void CSpanningObject::ComputePieceFractions() {
    if (!m_system || !m_source) KE_INTERNAL_ERROR();
    CConductor* conductor = ConductorOf(*this);
    if (!conductor) KE_INTERNAL_ERROR();
    LONG t0 = 0, t1 = 0;
    GetSpanTicks(t0, t1);
    const LONG a = conductor->GetMeasureStartTick(int(m_system->GetFirstMeasure()));
    const LONG b = SystemEndTick(*conductor, *m_system);
    const LONG span = t1 - t0;
    // For a span from 960 to 9600 and a system from 3840 to 7680, the fractions are over 8640: the
    // start is 2880 and the end 6720. If the span ends here, min picks t1 and the end fraction is
    // whole.
    m_startNum = a - t0, m_startDen = span;
    m_endNum = std::min(b, t1) - t0, m_endDen = span;
    // The source now has to stop where this piece begins, so its end takes the same fraction as
    // this start.
    m_source->m_endNum = a - t0, m_source->m_endDen = span;
}

bool CSpanningObject::IsMoreLevelThanVertical() const {
    const CEnds e = LayoutEnds();
    return std::labs(e.y1 - e.y0) < std::labs(e.x1 - e.x0);
}

void CSpanningObject::Straighten(bool vertical) {
    CEngraveSpanningLink& span = Span();
    CUndoManager* undo = Undo();
    if (!vertical) {
        // Levelling a mark whose ends share a place and lie within 64 units of each other would
        // shrink it almost to a point, so it is left as it is.
        if (span.GetStartLocation() == span.GetEndLocation() &&
            std::labs(span.GetEndXOffset() - span.GetStartXOffset()) <= 64)
            return;
        // The end track changes too, because heights are kept from the top line of each end's own
        // staff, and equal offsets on two staves would not be level.
        span.SetEndTrack(undo, span.GetStartTrack());
        span.SetEndYOffset(undo, GetStartYOffset());
    } else {
        if (span.GetEndTrack() == span.GetStartTrack() && std::labs(GetEndYOffset() - GetStartYOffset()) <= 64) return;
        span.SetEndLocation(undo, span.GetStartLocation());
        span.SetEndXOffset(undo, span.GetStartXOffset());
    }
}

void CSpanningObject::SetStart(CTrack* track, const CLocation& at, LONG startYOffset, bool select) {
    CEngraveSpanningLink& span = Span();
    CScore* score = FindScore();
    // startYOffset serves only the handle and is not stored in the span. The handle is made for
    // the new place, since the old one would look for the mark where it no longer starts.
    if (select && score && (track != span.GetStartTrack() || at != span.GetStartLocation()))
        SelectStart(*score, track, at, startYOffset);
    span.SetStart(Undo(), track, at);
}

bool CSpanningObject::MoveEndToMeasure(bool end, bool previous) {
    CEngraveSpanningLink& span = Span();
    CConductor* conductor = ConductorOf(*this);
    if (!conductor) return false;
    const CLocation start = span.GetStartLocation(), stop = span.GetEndLocation();
    const LONG count = conductor->GetMeasureCount();
    const auto beat = [&](LONG m) { return conductor->GetMeter(int(m)).GetBeatUnitTicks(); };
    // The start of the last beat of a measure, one beat into it.
    const auto lastBeat = [&](LONG m) {
        // In a measure of 1920 ticks with a beat of 480 this is tick 1440.
        return CLocation(m, CSlice::FromTicks(conductor->GetMeasureLengthSlice(int(m)).ToTicks() - beat(m)));
    };
    const auto firstBeat = [&](LONG m) { return CLocation(m, CSlice::FromTicks(beat(m))); };
    CUndoManager* undo = Undo();
    if (previous) {
        if (end) {
            // Moving the end back reports true even from the first measure, where nothing changes,
            // and also when the move is dropped because the end would meet or pass the start.
            if (stop.m_measure < 1) return true;
            const CLocation to = lastBeat(stop.m_measure - 1);
            if (start < to) {
                span.SetEndXOffset(undo, -kEndMargin);
                span.SetEndLocation(undo, to);
            }
            return true;
        }
        if (start.m_measure <= 0) return false;
        span.SetStartXOffset(undo, 0);
        SetStart(GetStartTrack(), lastBeat(start.m_measure - 1), 0, true);
        return true;
    }
    // Both ends are tested whichever one moves, so a mark with either end in the last measure
    // cannot be moved on at all.
    if (start.m_measure >= count - 1 || stop.m_measure >= count - 1) return false;
    if (end) {
        span.SetEndLocation(undo, firstBeat(stop.m_measure + 1));
        span.SetEndXOffset(undo, 0);
        return true;
    }
    const CLocation to = firstBeat(start.m_measure + 1);
    if (to < stop) {
        span.SetStartXOffset(undo, kEndMargin);
        SetStart(GetStartTrack(), to, 0, true);
    }
    return true;
}

void CSpanningObject::SelectStart(CScore& score, CTrack* track, const CLocation& at, LONG startYOffset) {
    // The selection keeps a copy of the handle.
    const std::unique_ptr<COndrelPtr> handle(MakeStartPtr(track, at, startYOffset));
    score.SelectPtrIfAllowed(handle.get());
}

// ---- COndrel ----

COndrel* CSpanningObject::GetParent() const { return m_system; }

CTrack* CSpanningObject::GetTrack() const { return m_engraved ? m_engraved->GetStartTrack() : nullptr; }

void CSpanningObject::GetRedrawBounds(CRect& bounds, COndrelDC* dc) const {
    bounds = GetAbsoluteBounds(dc);
    const CSize size = HandleSizeLogical(dc);
    const CPoint origin = GetAbsoluteOrigin();
    for (LONG i = 0; i < GetHandleCount(); ++i) {
        CPoint p;
        if (!HandlePosition(i, size, p)) continue;
        bounds.UnionRect(bounds,
                         CRect(origin.x + p.x, origin.y + p.y, origin.x + p.x + size.cx, origin.y + p.y + size.cy));
    }
}

// With detach the piece takes itself off the system's list; without it that is left to the caller.
// The destructor then unlinks the chain and the span, and the pointer is dead after the call.
void CSpanningObject::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) {
        if (!m_system) KE_INTERNAL_ERROR();
        m_system->RemoveSpanningObject(this);
        m_system = nullptr;
    }
    delete this;
}

void CSpanningObject::SetEngrave(CEngraveLink* engrave) {
    if (engrave && !dynamic_cast<CEngraveSpanningLink*>(engrave)) KE_INTERNAL_ERROR();
    m_engraved = static_cast<CEngraveSpanningLink*>(engrave);
}

CEngraveLink* CSpanningObject::GetEngrave() const { return m_engraved; }

COndrel* CSpanningObject::GetFirstPiece() {
    CSpanningObject* p = this;
    while (p->m_source) p = p->m_source;
    return p;
}

COndrel* CSpanningObject::GetNextPiece() { return m_continuation; }

COndrel* CSpanningObject::GetLastPiece() {
    CSpanningObject* p = this;
    while (p->m_continuation) p = p->m_continuation;
    return p;
}

CSize CSpanningObject::HandleSizeLogical(COndrelDC* dc) const {
    if (!dc) return CSize(0, 0);
    // The handle size is fixed in device pixels, so its logical size changes with the zoom.
    const CRect r = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
    return CSize(r.Width(), r.Height());
}

bool CSpanningObject::GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) {
    word = 0;
    return m_engraved && m_system && HandlePosition(index, HandleSizeLogical(dc), pos);
}

void CSpanningObject::DrawHandles(COndrelDC* dc) {
    if (dc->IsPrinting() || !HasFlags(kOndrelSelected)) return;
    const CSize size = HandleSizeLogical(dc);
    for (LONG i = 0; i < GetHandleCount(); ++i) {
        CPoint p;
        if (HandlePosition(i, size, p)) DrawHandle(dc, p.x, p.y, true, false);
    }
}

bool CSpanningObject::DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD, DWORD, DWORD,
                                 LONG& outWord, DWORD, DWORD) {
    outWord = 0;
    CEngraveSpanningLink& span = Span();
    CScorePage* page = FindPage();
    CScore* score = FindScore();
    if (!page || !score) return false;
    CFindLocationRequest request;
    request.root = page;
    request.x = x;
    request.y = y;
    request.dc = dc;
    request.mode = kFindNearest;
    request.staffHint = GetStartStaff();
    request.trackHint = GetStartTrack();
    CFindLocation finder(request);
    // Nothing has been changed up to here, so a point that finds no track leaves the mark as it
    // was.
    if (!finder.Find() || !finder.m_track) return false;
    const CLocation at(finder.m_measureNumber, finder.m_slice);
    const LONG dx = finder.m_xInSlice, dy = finder.m_yInStaff;
    CUndoManager* undo = Undo();
    const CLocation start = span.GetStartLocation(), end = span.GetEndLocation();
    // An end dragged past the other would be clamped onto it, losing where it
    // went; the ends swap here instead and the drag goes on with the other handle.
    if ((drag.handleIndex == 1 && at < start) || (drag.handleIndex != 1 && end < at)) {
        const bool endPassed = drag.handleIndex == 1;
        // Read before the first setter runs, since each end takes over values the other is about
        // to lose.
        const LONG sx = span.GetStartXOffset(), ex = span.GetEndXOffset();
        const LONG sy = span.GetStartYOffset(), ey = span.GetEndYOffset();
        CTrack* track = endPassed ? GetStartTrack() : finder.m_track;
        score->Deselect(this);
        if (endPassed) {
            // The dragged place is written first in both branches: a new start lies before the old
            // end, and a new end after the old start, so the two are in order after either setter.
            span.SetStart(undo, track, at);
            span.SetEndLocation(undo, start);
            span.SetStartXOffset(undo, dx);
            span.SetEndXOffset(undo, sx);
            span.SetEndYOffset(undo, sy);
        } else {
            span.SetEndLocation(undo, at);
            span.SetStart(undo, track, end);
            span.SetStartXOffset(undo, ex);
            span.SetEndXOffset(undo, dx);
            span.SetStartYOffset(undo, ey);
        }
        SelectStart(*score, track, span.GetStartLocation(), span.GetStartYOffset());
        OnEndsSwapped();
        OnEndDragged(!endPassed, dy);
        drag.handleIndex = endPassed ? 0 : 1;
        drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
        return true;
    }
    if (drag.handleIndex == 1) {
        span.SetEndLocation(undo, at);
        span.SetEndXOffset(undo, dx);
        OnEndDragged(true, dy);
        // When the span turns itself round, the dragged handle becomes the other one and the index
        // follows.
        if (span.Reverse(undo)) drag.handleIndex = 0;
    } else {
        // Selection handles know the mark by its start, so it is deselected under the old start
        // and selected again under the new; moving the end needs none of this.
        score->Deselect(this);
        span.SetStart(undo, finder.m_track, at);
        SelectStart(*score, finder.m_track, at, dy);
        span.SetStartXOffset(undo, dx);
        OnEndDragged(false, dy);
        if (span.Reverse(undo)) drag.handleIndex = 1;
    }
    drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
    return true;
}

// ---- handle ----

CSpanningPtr::CSpanningPtr(CSpanningObject* object, const CRuntimeClass* cls)
    : COndrelPtr(object),
      m_class(cls),
      m_track(object->GetStartTrack()),
      m_location(object->GetStartLocation()),
      m_y(object->GetStartYOffset()) {}

CSpanningPtr::CSpanningPtr(CScore* score, const CRuntimeClass* cls, CTrack* track, const CLocation& at, LONG y)
    : COndrelPtr(score), m_class(cls), m_track(track), m_location(at), m_y(y) {}

// Heights must match exactly here, while LookUp accepts the nearest one.
bool CSpanningPtr::IsEqual(const COndrelPtr& other) const {
    const auto* o = dynamic_cast<const CSpanningPtr*>(&other);
    return o && o->m_class == m_class && o->m_track == m_track && o->m_location == m_location && o->m_y == m_y;
}

// Searches afresh on each call and keeps no piece pointer of its own, so it can find the new piece
// after the pages were rebuilt. The result is null while the start's measure has no system.
COndrel* CSpanningPtr::LookUp() const {
    CScore* score = GetScore();
    if (!score) return nullptr;
    auto* system = dynamic_cast<CSystem*>(score->FindSystemOfMeasure(m_location.m_measure));
    return system ? CSpanningObject::FindSpanAt(*system, m_track, m_location, m_y, m_class) : nullptr;
}

}  // namespace KE
