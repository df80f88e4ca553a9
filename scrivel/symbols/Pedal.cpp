/*
 * Lays out, draws and exports a pedal mark, one piece per system. The engraved pedal's style picks
 * a bracket line (0) or press and release symbols (1), and LayoutEnds gives the two ends. Heights
 * are measured from the pedal row that GetOffset returns. A piece that continues another leaves
 * out its opening hook or symbol, and the piece it continues leaves out the closing one. Export
 * writes the whole span once, from its first piece.
 */
#include "scrivel/symbols/Pedal.h"

#include <tinyxml2.h>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/symbols/EngravePedalLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CPedal, CSpanningObject)

CPedal::CPedal(CSystem& system, CEngraveSpanningLink* engraved) : CSpanningObject(system, engraved) { Pedal(); }

// Changes the source as well as the new piece, so both sides of a system break open together. In a
// span of three pieces, the middle one ends up with both flags set.
CPedal::CPedal(CSystem& system, CPedal& source) : CSpanningObject(system, source), m_fromPrevious(true) {
    source.m_onNext = true;
}

CSpanningObject* CPedal::MakeContinuation(CSystem& system) { return new CPedal(system, *this); }

// Raises an internal error if the span's link is not a pedal link. The constructor from an
// engraved link calls this just for that check, so a wrong link fails at creation and not at the
// first drawing.
CEngravePedalLink& CPedal::Pedal() const {
    auto* p = dynamic_cast<CEngravePedalLink*>(&Span());
    if (!p) KE_INTERNAL_ERROR();
    return *p;
}

void CPedal::GetOffset(CPoint& offset) const { offset = CPoint(0, GetRowY(GetKindRow(), true)); }

// The symbol style has to measure a glyph, so without a dc its bounds stay empty; the bracket
// style needs none.
void CPedal::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CRect();
    if (!HasSpan() || !GetSystem()) return;
    const CEnds e = LayoutEnds();
    if (Pedal().GetPedalStyle() == 1) {
        if (!dc) return;
        CStaff* staff = GetStartStaff();
        const LONG top = staff ? staff->GetTopLine() : 0;
        bounds = GetScrivelDC(dc).GetGlyphCellRect(e.x0, e.y0 - top, kPressGlyph);
        bounds.top -= 32;
        return;
    }
    // The line lies at height 0 and the hooks rise 48 above it: ends at 100 and 500 give (100,
    // -48, 500, 10).
    bounds = CRect(e.x0, -kHookLength, e.x1, 10);
}

void CPedal::AccumulateSides(CAccumulateSide& info) {
    CRect r;
    GetBounds(r, info.m_dc, 0, false);
    if (!r.IsRectEmpty()) info.AddRect(r.left, r.top, r.right, r.bottom);
}

void CPedal::DrawSelf(COndrelDC* odc) {
    if (!HasSpan() || !GetSystem() || HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const CEnds e = LayoutEnds();
    const DWORD state = m_state;
    const LONG style = Pedal().GetPedalStyle();
    if (style == 0) {
        const LONG pen = dc.Metrics().stemThicknessLogical;
        dc.DrawStyledLine(CPoint(e.x0, 0), CPoint(e.x1, 0), pen, ELineStyle::Solid, &state);
        if (!m_fromPrevious)
            dc.DrawStyledLine(CPoint(e.x0, -kHookLength), CPoint(e.x0, 0), pen, ELineStyle::Solid, &state);
        // The closing hook stands one pen width inside the end: x1 500 with pen 6 puts it at 494.
        if (!m_onNext)
            dc.DrawStyledLine(CPoint(e.x1 - pen, -kHookLength), CPoint(e.x1 - pen, 0), pen, ELineStyle::Solid, &state);
    } else if (style == 1) {
        // The symbols stand at the ends' heights in the start staff; this
        // piece's origin is the pedal row, so they are drawn from that row.
        CStaff* staff = GetStartStaff();
        CPoint origin;
        GetOffset(origin);
        const LONG top = staff ? staff->GetTopLine() : 0;
        // The staff's top line cancels out: with y0 20, top 10 and origin 300, the glyph is drawn
        // at 10 - 258 = -248, which is 20 - 300 + 32.
        const LONG shift = top - origin.y + 32;
        if (!m_fromPrevious) dc.DrawGlyph(e.x0, e.y0 - top + shift, kPressGlyph, &state);
        if (!m_onNext) dc.DrawGlyph(e.x1, e.y1 - top + shift, kReleaseGlyph, &state);
    } else {
        // An unknown style returns here, so it gets no handles either.
        return;
    }
    DrawHandles(odc);
}

// Only true ends of the span have a handle; an end that joins another piece returns false. The
// handle's bottom meets the hook's top: a height of 20 gives y -68.
bool CPedal::HandlePosition(LONG index, CSize handle, CPoint& pos) const {
    if (index < 0 || index > 1) KE_INTERNAL_ERROR();
    if (index == 0 ? GetSourcePiece() != nullptr : GetContinuation() != nullptr) return false;
    const CEnds e = LayoutEnds();
    pos = index == 0 ? CPoint(e.x0 - handle.cx, -handle.cy - kHookLength) : CPoint(e.x1, -handle.cy - kHookLength);
    return true;
}

COndrelPtr* CPedal::CreatePtr() { return new CPedalPtr(this); }

COndrelPtr* CPedal::MakeStartPtr(CTrack* track, const CLocation& at, LONG) {
    return new CPedalPtr(FindScore(), track, at);
}

void CPedal::ExportMusicXml(CMusicXmlExportContext& context) {
    if (context.GetPass() != 21 || !IsFirstOfSpan() || !HasSpan()) return;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    tinyxml2::XMLElement* m1 = context.FindMeasureNode(GetStartTrack(), start.m_measure, nullptr);
    // The end measure is looked up on the start track too, and both nodes must exist before
    // anything is written, so a start is not left without its stop.
    tinyxml2::XMLElement* m2 = context.FindMeasureNode(GetStartTrack(), end.m_measure, nullptr);
    if (!m1 || !m2) return;
    CRect bounds;
    GetBounds(bounds, context.GetDC(), 0, false);
    CStaff* staff = GetSystem() ? GetStartStaff() : nullptr;
    CPoint origin;
    if (staff) GetOffset(origin);
    const LONG row = staff ? origin.y - staff->GetTopLine() : 0;
    // Adding row turns the bottom from the pedal row's frame into the staff's, and the minus makes
    // up positive, as MusicXML wants: bottom 10 and row 400 give -410 before conversion.
    const LONG defaultY = TenthsFromLogical(-(bounds.bottom + row));
    tinyxml2::XMLElement* pedal = AddSpanDirection(m1, "pedal", start.m_slice.ToTicks(), nullptr);
    pedal->SetAttribute("type", "start");
    pedal->SetAttribute("line", Pedal().GetPedalStyle() != 0 ? "no" : "yes");
    SetXmlAttributeInt(pedal, "default-y", defaultY);
    tinyxml2::XMLElement* stop = AddSpanDirection(m2, "pedal", end.m_slice.ToTicks(), nullptr);
    stop->SetAttribute("type", "stop");
    SetXmlAttributeInt(stop, "default-y", defaultY);
}

// ---- handle ----

CPedalPtr::CPedalPtr(CPedal* object) : CSpanningPtr(object, RUNTIME_CLASS(CPedal)) { m_y = 0; }

CPedalPtr::CPedalPtr(CScore* score, CTrack* track, const CLocation& at)
    : CSpanningPtr(score, RUNTIME_CLASS(CPedal), track, at, 0) {}

}  // namespace KE
