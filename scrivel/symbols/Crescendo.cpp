/*
 * Lays out, draws, drags and exports a hairpin whose data lives in the engraved link shared by all
 * its pieces. LayoutHairpin turns the link's opening and direction, plus the fraction of the span
 * that this piece covers, into four corner heights; bounds, drawing and handle positions all start
 * from that wedge. Handles are numbered by role (0 the point, 1 the top and 2 the bottom of the
 * open end), so the code keeps translating roles into start or end by direction. Dragging goes
 * through the base class, and OnEndDragged turns the moved end into new offsets.
 */
#include "scrivel/symbols/Crescendo.h"

#include <algorithm>

#include <tinyxml2.h>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/System.h"
#include "scrivel/symbols/EngraveCrescendoLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CCrescendo, CSpanningObject)

namespace {

// The wedge's width at a fraction num/den of the span.
LONG WidthAt(LONG opening, LONG num, LONG den, bool diminuendo) {
    // Avoids dividing by zero when the span has no length.
    if (den == 0) return opening != 0 ? opening : num;
    // An opening of 64 at a quarter of the span gives 16 in a crescendo and 48 in a diminuendo.
    // The product is taken in 64 bits so that large fractions do not overflow.
    return LONG(int64_t(opening) * (diminuendo ? den - num : num) / den);
}

}  // namespace

CCrescendo::CCrescendo(CSystem& system, CEngraveSpanningLink* engraved) : CSpanningObject(system, engraved) {
    // Called only for its type check: a link that is not a hairpin fails here, at construction,
    // and not at first use.
    Hairpin();
}

CCrescendo::CCrescendo(CSystem& system, CCrescendo& source) : CSpanningObject(system, source) {}

CSpanningObject* CCrescendo::MakeContinuation(CSystem& system) { return new CCrescendo(system, *this); }

CEngraveCrescendoLink& CCrescendo::Hairpin() const {
    auto* h = dynamic_cast<CEngraveCrescendoLink*>(&Span());
    if (!h) KE_INTERNAL_ERROR();
    return *h;
}

// Needs both a span and a system, as it dereferences them without a test; the bounds and drawing
// methods check for them first.
CCrescendo::CWedge CCrescendo::LayoutHairpin() const {
    const CEnds e = LayoutEnds();
    CWedge w;
    w.x0 = e.x0, w.x1 = e.x1;
    CSystem& system = *GetSystem();
    LONG left = 0, right = 0;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    // The ends are kept 32 units inside their measures. When the system gives no edges for a
    // measure, that end stays where LayoutEnds put it.
    if (system.GetMeasureEdges(start.m_measure, left, right)) w.x0 = std::max(w.x0, left + 32);
    if (system.GetMeasureEdges(end.m_measure, left, right)) w.x1 = std::min(w.x1, right - 32);
    // These starting values stand for the whole span, from 0/1 to 1/1. For a crescendo of opening
    // 64 split at 1/2, the first piece widens from 0 to 32 and the second from 32 to 64, so the
    // pieces match at the break.
    LONG p = 0, q = 1, r = 1, t = 1;
    GetFractions(p, q, r, t);
    const LONG opening = Hairpin().GetOpening();
    const bool dim = Hairpin().IsDiminuendo();
    const LONG ws = WidthAt(opening, p, q, dim), we = WidthAt(opening, r, t, dim);
    // The bottom is derived from the top, not by a second halving, so odd widths stay exact: a
    // width of 33 around height 100 runs from 84 to 117.
    w.top0 = e.y0 - ws / 2, w.bottom0 = w.top0 + ws;
    w.top1 = e.y1 - we / 2, w.bottom1 = w.top1 + we;
    return w;
}

// The point moves to the height of the open end, which stays put: the end follows the start in a
// diminuendo, and the start follows the end in a crescendo.
void CCrescendo::LevelHairpin() {
    CEngraveCrescendoLink& h = Hairpin();
    if (h.IsDiminuendo())
        h.SetEndYOffset(Undo(), h.GetStartYOffset());
    else
        h.SetStartYOffset(Undo(), h.GetEndYOffset());
}

void CCrescendo::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    bounds = CRect();
    if (!HasSpan() || !GetSystem()) return;
    const CWedge w = LayoutHairpin();
    // The hairpin may slope, so the highest and lowest edges can be at either end.
    bounds = CRect(w.x0, std::min(w.top0, w.top1), w.x1, std::max(w.bottom0, w.bottom1));
}

void CCrescendo::AccumulateSides(CAccumulateSide& info) {
    if (!HasSpan() || !GetSystem()) return;
    CRect r;
    GetBounds(r, info.m_dc, 0, false);
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

void CCrescendo::DrawSelf(COndrelDC* odc) {
    if (!HasSpan() || !GetSystem() || HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const CWedge w = LayoutHairpin();
    const DWORD state = m_state;
    const LONG pen = dc.Metrics().stemThicknessLogical;
    dc.DrawStyledLine(CPoint(w.x0, w.top0), CPoint(w.x1, w.top1), pen, ELineStyle::Solid, &state);
    dc.DrawStyledLine(CPoint(w.x0, w.bottom0), CPoint(w.x1, w.bottom1), pen, ELineStyle::Solid, &state);
    // Handles are drawn last so that they lie over the lines.
    DrawHandles(odc);
}

bool CCrescendo::HandlePosition(LONG index, CSize handle, CPoint& pos) const {
    if (index < 0 || index > 2) KE_INTERNAL_ERROR();
    const CWedge w = LayoutHairpin();
    const bool dim = Hairpin().IsDiminuendo();
    const bool first = !GetSourcePiece(), last = !GetContinuation();
    // The point lies at the start of a crescendo, the open end at its end.
    const bool atStart = (index == 0) != dim;
    // Only the piece that really holds the start or the end shows a handle there; at a system
    // break there is none.
    if (atStart ? !first : !last) return false;
    // Handles sit outside the wedge: left of x0 at the start, right of x1 at the end, with the
    // bottom one hanging below its line and the others standing above theirs.
    if (index == 2)
        pos = atStart ? CPoint(w.x0 - handle.cx, w.bottom0) : CPoint(w.x1, w.bottom1);
    else
        pos = atStart ? CPoint(w.x0 - handle.cx, w.top0 - handle.cy) : CPoint(w.x1, w.top1 - handle.cy);
    return true;
}

bool CCrescendo::DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                            LONG& outWord, DWORD w4, DWORD w5) {
    outWord = 0;
    CEngraveCrescendoLink& h = Hairpin();
    if (drag.handleIndex == 2) {
        const LONG newY = y - drag.grab.y;
        // The wedge is symmetric about its centre, so the opening changes by twice the vertical
        // movement: 5 units down adds 10. Going below 1 closes it to 0. The horizontal position
        // has no effect on the hairpin.
        const LONG opening = h.GetOpening() + 2 * (newY - drag.current.y);
        h.SetOpening(Undo(), opening < 1 ? 0 : opening);
        drag.current = CPoint(x - drag.grab.x, newY);
        return true;
    }
    // The point and the open end move the start or the end by direction.
    const bool dim = h.IsDiminuendo();
    // In a crescendo handle 1 moves the end and handle 0 the start; in a diminuendo it is the
    // reverse.
    const bool movesEnd = (drag.handleIndex == 1) != dim;
    // The base class works on a copy with its own numbering, start 0 and end 1. Only the position
    // is copied back, so the caller's record keeps the role number for the next move.
    COndrelDragRecord endDrag = drag;
    endDrag.handleIndex = movesEnd ? 1 : 0;
    // OnEndDragged reads this to tell the point from the open end, so it has to be set before the
    // base class handles the drag.
    m_dragsPoint = drag.handleIndex == 0;
    if (!CSpanningObject::DragHandle(dc, endDrag, x, y, w1, w2, w3, outWord, w4, w5)) return false;
    drag.current = endDrag.current;
    return true;
}

void CCrescendo::OnEndsSwapped() {
    // The open end keeps its place on the page: the wedge now opens the other way.
    CEngraveCrescendoLink& h = Hairpin();
    h.SetDiminuendo(Undo(), !h.IsDiminuendo());
}

void CCrescendo::OnEndDragged(bool endMoved, LONG dy) {
    CEngraveCrescendoLink& h = Hairpin();
    if (!m_dragsPoint) {
        // The open end's handle sits on its top line: the centre lies half an opening lower.
        const LONG y = dy + h.GetOpening() / 2;
        endMoved ? h.SetEndYOffset(Undo(), y) : h.SetStartYOffset(Undo(), y);
        return;
    }
    // The open end follows the point, so the hairpin keeps its slope.
    if (endMoved) {
        // The change is taken before the offset is overwritten, or it would come out as 0. An end
        // dragged from 20 to 50 moves a start at 5 to 35.
        const LONG change = dy - h.GetEndYOffset();
        h.SetEndYOffset(Undo(), dy);
        h.SetStartYOffset(Undo(), h.GetStartYOffset() + change);
    } else {
        const LONG change = dy - h.GetStartYOffset();
        h.SetStartYOffset(Undo(), dy);
        h.SetEndYOffset(Undo(), h.GetEndYOffset() + change);
    }
}

COndrelPtr* CCrescendo::CreatePtr() { return new CCrescendoPtr(this); }

COndrelPtr* CCrescendo::MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) {
    return new CCrescendoPtr(FindScore(), track, at, startYOffset);
}

void CCrescendo::ExportMusicXml(CMusicXmlExportContext& context) {
    // Only the first piece writes, so a hairpin broken over several systems is exported once.
    if (context.GetPass() != 21 || !IsFirstOfSpan() || !HasSpan()) return;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    tinyxml2::XMLElement* m1 = context.FindMeasureNode(GetStartTrack(), start.m_measure, nullptr);
    tinyxml2::XMLElement* m2 = context.FindMeasureNode(GetStartTrack(), end.m_measure, nullptr);
    // Both measures must be found before anything is written, so a wedge is never started without
    // its stop.
    if (!m1 || !m2) return;
    CEngraveCrescendoLink& h = Hairpin();
    const LONG y0 = h.GetStartYOffset(), y1 = h.GetEndYOffset();
    // The number is picked before either element is added, and both carry it so that a reader can
    // pair start and stop.
    const LONG number = FirstFreeSpanNumber("wedge", {m1, m2}, true);
    // The sum is compared with 320, so the average of the two offsets decides: above 160 the wedge
    // goes below the staff.
    tinyxml2::XMLElement* wedge = AddSpanDirection(m1, "wedge", start.m_slice.ToTicks(),
                                                   y0 + y1 > 320 ? "below" : "above");
    // MusicXML measures in tenths of a staff space, which is 64 units here, so an opening of 64
    // becomes 10.
    SetXmlAttributeInt(wedge, "spread", h.GetOpening() * 10 / 64);
    wedge->SetAttribute("type", h.IsDiminuendo() ? "diminuendo" : "crescendo");
    // The sign flips because offsets grow downwards here and upwards in MusicXML: 128 becomes -20.
    SetXmlAttributeInt(wedge, "default-y", y0 * -10 / 64);
    SetXmlAttributeInt(wedge, "number", number);
    tinyxml2::XMLElement* stop = AddSpanDirection(m2, "wedge", end.m_slice.ToTicks(), nullptr);
    stop->SetAttribute("type", "stop");
    SetXmlAttributeInt(stop, "default-y", y1 * -10 / 64);
    SetXmlAttributeInt(stop, "number", number);
}

// ---- handle ----

CCrescendoPtr::CCrescendoPtr(CCrescendo* object) : CSpanningPtr(object, RUNTIME_CLASS(CCrescendo)) {}

CCrescendoPtr::CCrescendoPtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset)
    : CSpanningPtr(score, RUNTIME_CLASS(CCrescendo), track, at, startYOffset) {}

}  // namespace KE
