#include "scrivel/symbols/Slur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <tinyxml2.h>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveSlurLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CSlur, CSpanningObject)

namespace {

constexpr double kPi = 3.1415926535;

// One default control point: (offset from its end, height change).
CPoint ControlOffset(LONG length, double angle, bool above) {
    const LONG h = LONG((above ? -1.0 : 1.0) * double(length) * std::tan(angle));
    const LONG r = LONG(std::sqrt(double(length) * length + double(h) * h));
    LONG u = 0, v = 0;
    if (r == 0) {
        u = length, v = h != 0 ? h : length;
    } else {
        u = LONG(int64_t(length) * length / r);
        v = LONG(int64_t(length) * h / r);
    }
    if (std::labs(v) > CSlur::kMaxDefaultArch) {
        u = LONG(int64_t(CSlur::kMaxDefaultArch) * u / std::labs(v));
        v = v < 0 ? -CSlur::kMaxDefaultArch : CSlur::kMaxDefaultArch;
    }
    return CPoint(u, v);
}

}  // namespace

CSlur::CSlur(CSystem& system, CEngraveSpanningLink* engraved) : CSpanningObject(system, engraved) { Slur(); }

CSlur::CSlur(CSystem& system, CSlur& source) : CSpanningObject(system, source) {}

CSpanningObject* CSlur::MakeContinuation(CSystem& system) { return new CSlur(system, *this); }

CEngraveSlurLink& CSlur::Slur() const {
    auto* slur = dynamic_cast<CEngraveSlurLink*>(&Span());
    if (!slur) KE_INTERNAL_ERROR();
    return *slur;
}

void CSlur::DefaultControlPoints(LONG width, LONG ys, LONG ye, bool above, CPoint& first, CPoint& second) {
    const LONG length = LONG(int64_t(width) * 60 / 100);
    const double theta = std::atan2(double(ys - ye), double(width));
    const double a1 = (75 * kPi / 2 + 25 * theta) / 100, a2 = (75 * kPi / 2 - 25 * theta) / 100;
    // Above, the start bends by a1; below the two angles swap.
    const CPoint c1 = ControlOffset(length, above ? a1 : a2, above);
    const CPoint c2 = ControlOffset(length, above ? a2 : a1, above);
    first = CPoint(c1.x, ys + c1.y);
    second = CPoint(-c2.x, ye + c2.y);
}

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
    slur.SetGapsAndArches(Undo(), startGap, endGap, GetStartYOffset() - slur.GetControlPoint(0).y,
                          GetEndYOffset() - slur.GetControlPoint(1).y);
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
    GetFractions(a, b, c, d);
    int64_t n = int64_t(b) * d, m = int64_t(b) * (d - c) + int64_t(a) * d;
    while (n - m > 65536) n /= 2, m /= 2;
    const LONG minimum = noteheadWidth * 384 / 64;
    const LONG t = n == m ? minimum : LONG(int64_t(e.x1 - e.x0) * n / (n - m));
    const LONG o = b != 0 ? LONG(int64_t(t) * a / b) : (a == 0 ? t : a);
    CPoint start(e.x0 - o, g + GetStartYOffset()), end(e.x0 - o + t, g + GetEndYOffset());
    CPoint p1(start.x + c1.x, g + c1.y), p2(end.x + c2.x, g + c2.y);
    if (a > 0 && p2.x - p1.x < minimum) {
        const LONG shift = minimum - (p2.x - p1.x);
        start.x -= shift, p1.x -= shift;
    }
    return {start, p1, p2, end};
}

std::array<CPoint, 4> CSlur::GetCurve(COndrelDC* dc) const {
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
    for (const CRect& r : GetScrivelDC(info.m_dc).GetSlurRegionRects(GetCurve(info.m_dc)))
        info.AddRect(r.left, r.top - top, r.right, r.bottom - top);
}

void CSlur::DrawSelf(COndrelDC* odc) {
    if (!HasSpan() || !GetSystem() || HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const std::array<CPoint, 4> curve = GetCurve(odc);
    CSystem& system = *GetSystem();
    LONG left = 0, right = 0, edge = 0;
    system.GetMeasureEdges(system.GetFirstMeasure(), left, edge);
    system.GetMeasureEdges(system.GetLastMeasure(), edge, right);
    // The part of the virtual curve outside the system is cut away.
    dc.SetClipX(std::max<LONG>(0, left - 64), std::max(right + 64, system.GetStaffWidth() - 64));
    const DWORD state = m_state;
    dc.DrawSlur(curve, &state);
    dc.ClearClip();
    if (odc->IsPrinting() || !HasFlags(kOndrelSelected)) return;
    if (!GetSourcePiece()) dc.DrawStyledLine(curve[0], curve[1], 0, ELineStyle::Dotted, nullptr);
    if (!GetContinuation()) dc.DrawStyledLine(curve[2], curve[3], 0, ELineStyle::Dotted, nullptr);
    DrawHandles(odc);
}

bool CSlur::HandlePosition(LONG index, CSize handle, CPoint& pos) const {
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
        slur.SetControlPoint(Undo(), int(drag.handleIndex - 1), CPoint(px - from, py - top));
        drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
        RecordGaps();
        return true;
    }
    const bool above = IsAbove();
    // The ends move as other spans' ends do (handle 3 stands for the end).
    COndrelDragRecord endDrag = drag;
    endDrag.handleIndex = drag.handleIndex == 3 ? 1 : 0;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    if (!CSpanningObject::DragHandle(dc, endDrag, x, y, w1, w2, w3, outWord, w4, w5)) return false;
    if (!(GetStartLocation() < GetEndLocation())) {
        // Dragging an end onto or past the other is refused.
        Span().SetStart(Undo(), GetStartTrack(), start);
        Span().SetEndLocation(Undo(), end);
        outWord = 1;
        return false;
    }
    drag.current = endDrag.current;
    SetDefaultControlPoints(GetWidth(), above);
    return true;
}

COndrelPtr* CSlur::CreatePtr() { return new CSpanningPtr(this, RUNTIME_CLASS(CSlur)); }

COndrelPtr* CSlur::MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) {
    return new CSpanningPtr(FindScore(), RUNTIME_CLASS(CSlur), track, at, startYOffset);
}

void CSlur::ExportMusicXml(CMusicXmlExportContext& context) {
    if (context.GetPass() != 2 || GetSourcePiece() || !HasSpan()) return;
    CLocation foundStart, foundEnd;
    tinyxml2::XMLElement* first = context.FindChordNodeFrom(GetStartTrack(), GetStartLocation(), foundStart, nullptr);
    tinyxml2::XMLElement* last = context.FindChordNodeFrom(GetEndTrack(), GetEndLocation(), foundEnd, nullptr);
    if (!first || !last || first == last) return;
    tinyxml2::XMLElement* n1 = GetOrAddXmlChild(first, "notations", false);
    tinyxml2::XMLElement* n2 = GetOrAddXmlChild(last, "notations", false);
    const LONG number = FirstFreeSpanNumber("slur", {n1, n2}, false);
    tinyxml2::XMLElement* start = GetOrAddXmlChild(n1, "slur", true);
    SetXmlAttributeInt(start, "number", number);
    start->SetAttribute("placement", IsAbove() ? "above" : "below");
    start->SetAttribute("type", "start");
    tinyxml2::XMLElement* stop = GetOrAddXmlChild(n2, "slur", true);
    SetXmlAttributeInt(stop, "number", number);
    stop->SetAttribute("type", "stop");
}

}  // namespace KE
