/*
 * Lays out, draws, hit-tests and exports one system's piece of a line between two ends. LayoutEnds
 * gives the end points relative to the system, and bounds, hit test, side boxes, drawing and
 * handles all start from it, each first checking that a span and a system exist or relying on its
 * caller for that. The engraved link behind Shape() holds the style number, which picks the pen,
 * the label and the MusicXML element, and the anchor, which can override both stored heights.
 */
#include "scrivel/symbols/Shape.h"

#include <tinyxml2.h>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/EngraveShapeLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CShape, CSpanningObject)

CShape::CShape(CSystem& system, CEngraveSpanningLink* engraved) : CSpanningObject(system, engraved) { Shape(); }

// Makes a continuation piece. It needs no Shape() check like the public constructor's, since its
// source is a CShape whose link was checked already.
CShape::CShape(CSystem& system, CShape& source) : CSpanningObject(system, source) {}

CSpanningObject* CShape::MakeContinuation(CSystem& system) { return new CShape(system, *this); }

// The link belongs to the span, not to this piece. A link of another kind raises an internal
// error, and the public constructor calls this once so that it shows up there and not at the first
// drawing.
CEngraveShapeLink& CShape::Shape() const {
    auto* s = dynamic_cast<CEngraveShapeLink*>(&Span());
    if (!s) KE_INTERNAL_ERROR();
    return *s;
}

// Leaves height untouched and returns false without an anchor, a system or a start staff; the two
// offset getters then fall back to the stored values. Otherwise both getters get the same height.
bool CShape::AnchoredHeight(LONG& height) const {
    const LONG anchor = Shape().GetShapeAnchor();
    if (anchor <= 0 || !GetSystem()) return false;
    CStaff* staff = GetStartStaff();
    if (!staff) return false;
    // Anchors 1, 2 and 3 pick rows 9, 16 and 17; a higher number falls back to row 0.
    const LONG row = anchor == 1 ? 9 : anchor == 2 ? 16 : anchor == 3 ? 17 : 0;
    height = staff->GetRowOffset(row) + staff->GetLayerMiddle(row, 0) + staff->GetBetweenStavesOffset();
    if (anchor == 1) {
        const CRect below = staff->GetBottomOutline().GetBoundingRect();
        // Top minus bottom is negative for an outline with height, so this moves the line up: an
        // outline 40 high takes 40 off the height.
        height += below.top - below.bottom;
    }
    return true;
}

LONG CShape::GetStartYOffset() const {
    LONG h = 0;
    return AnchoredHeight(h) ? h : Shape().GetStartYOffset();
}

LONG CShape::GetEndYOffset() const {
    LONG h = 0;
    return AnchoredHeight(h) ? h : Shape().GetEndYOffset();
}

void CShape::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    bounds = CRect();
    if (!HasSpan() || !GetSystem()) return;
    const CEnds e = LayoutEnds();
    bounds = CRect(e.x0, e.y0, e.x1, e.y1);
}

bool CShape::HitTest(LONG x, LONG y, LONG, LONG, COndrelDC*, LONG& partIndex, CPoint) {
    partIndex = 0;
    if (!HasSpan() || !GetSystem()) return false;
    const CPoint origin = GetSystem()->GetAbsoluteOrigin();
    // The point arrives in absolute coordinates and the ends are relative to the system, so the
    // system's origin comes off first.
    const CPoint p(x - origin.x, y - origin.y);
    const CEnds e = LayoutEnds();
    // Small boxes along the line are tested instead of its bounding rectangle, so a click in the
    // empty corner beside a slanted line misses.
    for (const CRect& box : CScrivelDC::GetLineBoxes(CPoint(e.x0, e.y0), CPoint(e.x1, e.y1), kHitBoxSize))
        if (box.PtInRect(p)) return true;
    return false;
}

void CShape::AccumulateSides(CAccumulateSide& info) {
    if (!HasSpan() || !GetSystem()) return;
    CStaff* staff = GetStartStaff();
    const LONG top = staff ? staff->GetTopLine() : 0;
    const CEnds e = LayoutEnds();
    // Boxes go in one by one, with y measured from the start staff's top line, so a slanted line
    // claims only the space it crosses.
    for (const CRect& box : CScrivelDC::GetLineBoxes(CPoint(e.x0, e.y0), CPoint(e.x1, e.y1), kHitBoxSize))
        info.AddRect(box.left, box.top - top, box.right, box.bottom - top);
}

void CShape::DrawSelf(COndrelDC* odc) {
    if (!HasSpan() || !GetSystem() || HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const CEnds e = LayoutEnds();
    const CPoint a(e.x0, e.y0), b(e.x1, e.y1);
    const DWORD state = m_state;
    const LONG style = Shape().GetShapeStyle();
    // 0 is solid, 1 dotted and 2 dashed; any other number draws the wave, and 5 and 6 add a label
    // to it below.
    if (style >= 0 && style <= 2) {
        // The pen is as many logical units as the stem has device pixels.
        const ELineStyle line = style == 1 ? ELineStyle::Dotted : style == 2 ? ELineStyle::Dashed : ELineStyle::Solid;
        dc.DrawStyledLine(a, b, dc.Metrics().stemThickness, line, &state);
    } else {
        dc.DrawWaveLine(a, b, &state);
    }
    DrawHandles(odc);
    if (style == 5 || style == 6) {
        CSongFontManager* fonts = GetSongFontManager();
        CStaffArrangement* part = GetStaffArrangement();
        // Without a font manager or a staff arrangement the wave is drawn without its label.
        if (fonts && part)
            dc.DrawTextAlongLine(a, b, style == 5 ? "Gliss." : "Port.", fonts->GetDefaultFontDescription(part), true,
                                 &state);
    }
}

bool CShape::HandlePosition(LONG index, CSize handle, CPoint& pos) const {
    if (index < 0 || index > 1) KE_INTERNAL_ERROR();
    // An end that lies in another piece of the span has no handle here: the start when there is a
    // source piece, the end when there is a continuation.
    if (index == 0 ? GetSourcePiece() != nullptr : GetContinuation() != nullptr) return false;
    const CEnds e = LayoutEnds();
    // The start handle is moved back by its full size and the end handle not at all, so both sit
    // outside a line that falls to the right. With a start at (100, 50) and a handle of 8 by 8,
    // the first goes to (92, 42).
    pos = index == 0 ? CPoint(e.x0 - handle.cx, e.y0 - handle.cy) : CPoint(e.x1, e.y1);
    return true;
}

void CShape::OnEndDragged(bool endMoved, LONG dy) {
    // The value is stored as the end's offset as it stands, not added to the old one. While an
    // anchor applies, the getters do not read it.
    endMoved ? Span().SetEndYOffset(Undo(), dy) : Span().SetStartYOffset(Undo(), dy);
}

COndrelPtr* CShape::CreatePtr() { return new CShapePtr(this); }

COndrelPtr* CShape::MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) {
    return new CShapePtr(FindScore(), track, at, startYOffset);
}

// Only the first piece writes, so a line broken over several systems is exported once. Dotted and
// dashed lines become dashes directions on measures in pass 21, styles 3 to 6 become notations on
// notes in pass 2, and a solid line writes nothing.
void CShape::ExportMusicXml(CMusicXmlExportContext& context) {
    if (!IsFirstOfSpan() || !HasSpan()) return;
    const LONG style = Shape().GetShapeStyle();
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    if ((style == 1 || style == 2) && context.GetPass() == 21) {
        tinyxml2::XMLElement* m1 = context.FindMeasureNode(GetStartTrack(), start.m_measure, nullptr);
        tinyxml2::XMLElement* m2 = context.FindMeasureNode(GetStartTrack(), end.m_measure, nullptr);
        if (!m1 || !m2) return;
        // The number has to be free in both measures, because start and stop are paired by it.
        const LONG number = FirstFreeSpanNumber("dashes", {m1, m2}, true);
        tinyxml2::XMLElement* dashes = AddSpanDirection(m1, "dashes", start.m_slice.ToTicks(), nullptr);
        dashes->SetAttribute("type", "start");
        // MusicXML counts default-y upwards while logical y grows downwards, hence the minus sign.
        SetXmlAttributeInt(dashes, "default-y", TenthsFromLogical(-GetStartYOffset()));
        SetXmlAttributeInt(dashes, "number", number);
        tinyxml2::XMLElement* stop = AddSpanDirection(m2, "dashes", end.m_slice.ToTicks(), nullptr);
        stop->SetAttribute("type", "stop");
        SetXmlAttributeInt(stop, "default-y", TenthsFromLogical(-GetEndYOffset()));
        SetXmlAttributeInt(stop, "number", number);
        return;
    }
    if (style < 3 || style > 6 || context.GetPass() != 2) return;
    CLocation found1, found2;
    tinyxml2::XMLElement* first = context.FindChordNodeFrom(GetStartTrack(), start, found1, nullptr);
    tinyxml2::XMLElement* last = context.FindChordNodeFrom(GetStartTrack(), end, found2, nullptr);
    // The search may land on a chord at another location; such a line is dropped, as is one whose
    // ends meet on the same chord. This comes before the notations elements are fetched, so a
    // dropped line adds none.
    if (!first || !last || first == last || found1 != start || found2 != end) return;
    const char* name = style == 6 ? "slide" : "glissando";
    tinyxml2::XMLElement* n1 = GetOrAddXmlChild(first, "notations", false);
    tinyxml2::XMLElement* n2 = GetOrAddXmlChild(last, "notations", false);
    const LONG number = FirstFreeSpanNumber(name, {n1, n2}, false);
    tinyxml2::XMLElement* a = GetOrAddXmlChild(n1, name, true);
    SetXmlAttributeInt(a, "number", number);
    a->SetAttribute("type", "start");
    tinyxml2::XMLElement* b = GetOrAddXmlChild(n2, name, true);
    SetXmlAttributeInt(b, "number", number);
    b->SetAttribute("type", "stop");
}

// ---- handle ----

CShapePtr::CShapePtr(CShape* object) : CSpanningPtr(object, RUNTIME_CLASS(CShape)) {}

CShapePtr::CShapePtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset)
    : CSpanningPtr(score, RUNTIME_CLASS(CShape), track, at, startYOffset) {}

}  // namespace KE
