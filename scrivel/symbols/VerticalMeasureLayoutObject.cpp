/*
 * Shows the layout settings of a system's part as marks on the vertical measures, and clears a
 * setting when its mark is removed. RebuildForSystem reads the settings from the conductor's
 * measures and syncs two slots per vertical measure: one for the keep-system mark, one shared by
 * the other three kinds. A mark enters its slot in the constructor and leaves it in
 * DeleteHierarchy. GetBounds and DrawSelf each work out the padlock positions, so a change to one
 * must be made in the other too. The handle finds its mark by measure index and slot.
 */
#include "scrivel/symbols/VerticalMeasureLayoutObject.h"

#include <algorithm>
#include <string>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CVerticalMeasureLayoutObject, COndrel)

namespace {

constexpr BYTE kKeepMeasureGlyph = 202;
constexpr BYTE kKeepSystemGlyph = 201;
// The padlocks stand two staff spaces above the system's top.
constexpr LONG kGlyphRise = 128;
// The part's font of this purpose writes the break texts.
constexpr int kBreakTextPurpose = 0;

// Breaks are drawn as text on a line across the system, the two keep kinds as a single glyph.
bool IsBreakKind(int kind) { return kind == kLayoutPageBreak || kind == kLayoutSystemBreak; }

// The spaces at both ends are measured with the words, so they keep the line on either side clear
// of the letters.
const char* BreakText(int kind) { return kind == kLayoutPageBreak ? "  page break  " : " system break  "; }

// Null without a score or a conductor; OnRemoved then leaves the settings alone.
CConductorMeasure* ConductorMeasureOf(const CVerticalMeasure& measure) {
    CScore* score = measure.FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    return conductor ? conductor->GetMeasureAt(measure.GetMeasureIndex()) : nullptr;
}

CVerticalMeasure* VerticalMeasureOf(const CScore* score, LONG measure) {
    if (!score || measure < 0) return nullptr;
    auto* system = dynamic_cast<CSystem*>(score->FindSystemOfMeasure(measure));
    return system ? system->GetVerticalMeasure(measure) : nullptr;
}

// Keeps the mark in one slot when it is of the wanted kind; else replaces it
// (kind 0: no mark).
void SyncSlot(CVerticalMeasure& vm, bool keepSystem, int kind) {
    // The unchecked cast holds only as long as both slots take nothing but marks of this class.
    auto* mark = static_cast<CVerticalMeasureLayoutObject*>(keepSystem ? vm.GetKeepSystemMark() : vm.GetLayoutMark());
    if (mark && mark->GetKind() == kind) return;
    // The new mark is not stored here because its constructor puts it in the slot that its kind
    // selects.
    if (kind == 0)
        vm.SetLayoutMark(keepSystem, nullptr);
    else
        new CVerticalMeasureLayoutObject(&vm, kind);
}

}  // namespace

CVerticalMeasureLayoutObject::CVerticalMeasureLayoutObject(CVerticalMeasure* measure, int kind)
    : m_measure(measure), m_kind(kind) {
    // The range test relies on the kind codes running without gaps from page break to keep system.
    if (!measure || kind < kLayoutPageBreak || kind > kLayoutKeepSystem) KE_INTERNAL_ERROR();
    // IsKeepSystemMark reads m_kind, so the kind must be set before the slot is chosen.
    measure->SetLayoutMark(IsKeepSystemMark(), this);
}

bool CVerticalMeasureLayoutObject::IsKeepSystemMark() const { return m_kind == kLayoutKeepSystem; }

// Without a conductor, a part or a layout item both kinds count as 0, so marks left from earlier
// settings are taken out.
void CVerticalMeasureLayoutObject::RebuildForSystem(CSystem& system) {
    CScore* score = system.FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    CStaffArrangement* part = system.GetPart();
    for (LONG i = 0; i < system.GetMeasureCount(); ++i) {
        CVerticalMeasure* vm = system.GetVerticalMeasureAt(i);
        if (!vm) continue;
        CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(vm->GetMeasureIndex()) : nullptr;
        // A rebuild only reads: CreateMissing::No keeps it from adding layout items to measures
        // that have no settings.
        CConductorMeasureLayoutItem* item = cm && part ? cm->FindLayoutItem(part, CreateMissing::No, nullptr) : nullptr;
        SyncSlot(*vm, false, item ? item->GetBreakKind() : 0);
        SyncSlot(*vm, true, item ? item->GetKeepSystemKind() : 0);
    }
}

// ---- COndrel ----

COndrelPtr* CVerticalMeasureLayoutObject::CreatePtr() { return new CVerticalMeasureLayoutObjectPtr(this); }

std::string CVerticalMeasureLayoutObject::GetTypeName() const {
    switch (m_kind) {
    case kLayoutPageBreak:
        return "Page Break";
    case kLayoutSystemBreak:
        return "System Break";
    case kLayoutKeepMeasure:
        return "Keep Measure With Previous";
    default:
        return "Keep System With Previous";
    }
}

COndrel* CVerticalMeasureLayoutObject::GetParent() const { return m_measure; }

// For a measure whose left edge is at 300 and right edge at 500, a break mark is offset by -300,
// and its bounds, 500 wide, then end at the measure's right edge.
void CVerticalMeasureLayoutObject::GetOffset(CPoint& offset) const {
    // A break mark runs from the system's left edge.
    offset = CPoint(IsBreakKind(m_kind) ? -m_measure->GetLeftX() : 0, 0);
}

bool CVerticalMeasureLayoutObject::shown(COndrelDC* dc) const {
    CScore* score = FindScore();
    return dc && score && score->ShowsLayoutMarks();
}

// The rectangle is emptied first, so a mark that is not shown has no extent.
void CVerticalMeasureLayoutObject::GetBounds(CRect& bounds, COndrelDC* odc, LONG, bool) const {
    bounds = CRect();
    CScrivelDC* dc = FindScrivelDC(odc);
    if (!dc || !shown(odc)) return;
    const LONG gap = dc->Metrics().smallGap;
    switch (m_kind) {
    case kLayoutKeepMeasure:
        bounds = dc->GetGlyphCellRect(gap, -kGlyphRise, kKeepMeasureGlyph);
        break;
    // The place is the same whether or not a keep-measure padlock is there. With a gap of 10 and a
    // cell 40 wide, x is 2 * 10 + 40 = 60.
    case kLayoutKeepSystem: {
        // Beside where a keep-measure padlock stands.
        const LONG x = 2 * gap + dc->GetGlyphCellRect(0, 0, kKeepMeasureGlyph).Width();
        bounds = dc->GetGlyphCellRect(x, -kGlyphRise, kKeepSystemGlyph);
        break;
    }
    default: {
        // A sample letter gives the height, so it does not depend on the break text.
        const LONG height = MeasureSongText(*dc, PurposeFontIndex(this, kBreakTextPurpose), "X").cy;
        // From the system's left edge to the measure's right end.
        bounds = CRect(0, -height, m_measure->GetRightX(), 0);
        break;
    }
    }
}

void CVerticalMeasureLayoutObject::DeleteHierarchy(bool, bool, LONG, LONG) {
    // The measure forgets the mark before it deletes it from its own deletion.
    m_measure->ForgetLayoutMark(this);
    // No member may be touched after this, which is why the slot is left first.
    delete this;
}

// The setting has to go along with the mark: if it stayed, the next RebuildForSystem would make
// the mark again. The change goes through the song's undo manager.
void CVerticalMeasureLayoutObject::OnRemoved() {
    CConductorMeasure* cm = ConductorMeasureOf(*m_measure);
    CStaffArrangement* part = GetStaffArrangement();
    if (cm && part) {
        CUndoManager* undo = GetSongUndoManager();
        switch (m_kind) {
        case kLayoutPageBreak:
            cm->SetPageBreak(undo, part, false, false);
            break;
        case kLayoutSystemBreak:
            cm->SetSystemBreak(undo, part, false, false);
            break;
        case kLayoutKeepMeasure:
            cm->SetKeepMeasureWithPrevious(undo, part, false, false);
            break;
        default:
            cm->SetKeepSystemWithPrevious(undo, part, false, false);
            break;
        }
    }
    // The base class step runs even when no conductor measure or part was found.
    COndrel::OnRemoved();
}

void CVerticalMeasureLayoutObject::DrawSelf(COndrelDC* odc) {
    if (!odc || odc->IsPrinting() || HasFlags(kOndrelNotWalked) || !shown(odc)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::Scaled);
    // The grey bit is masked out, so the mark is not drawn in the grey state; the other state bits
    // still apply.
    const DWORD state = m_state & ~kStateGrey;
    CRect bounds;
    GetBounds(bounds, odc, 0, false);
    if (!IsBreakKind(m_kind)) {
        // The glyph at the point its cell box was taken from.
        const LONG gap = dc.Metrics().smallGap;
        const BYTE code = m_kind == kLayoutKeepMeasure ? kKeepMeasureGlyph : kKeepSystemGlyph;
        const LONG x = m_kind == kLayoutKeepMeasure ? gap
                                                    : 2 * gap + dc.GetGlyphCellRect(0, 0, kKeepMeasureGlyph).Width();
        dc.DrawGlyph(x, -kGlyphRise, code, &state);
        return;
    }
    const LONG font = PurposeFontIndex(this, kBreakTextPurpose);
    const std::string text = BreakText(m_kind);
    const CSize size = MeasureSongText(dc, font, text);
    const LONG width = bounds.Width();
    const LONG y = bounds.top / 2;
    // Centres the text and leaves the rest to the line. With a width of 500 and text 100 wide, the
    // text runs from 200 to 300, with lines from 0 to 200 and from 300 to 500. With a width of 80
    // the clamps give 0 and 80, so no line is drawn and the text starts at the left edge.
    const LONG textLeft = std::max<LONG>(0, (width - size.cx) / 2);
    const LONG textRight = std::min<LONG>(width, textLeft + size.cx);
    const bool opaque = dc.GetOpaqueText();
    // The former setting is put back after the text, so later drawing on the same context is not
    // affected.
    dc.SetOpaqueText(false);
    DrawSongText(dc, font, textLeft, y - size.cy / 2, text, state);
    dc.SetOpaqueText(opaque);
    const ELineStyle style = m_kind == kLayoutPageBreak ? ELineStyle::Dashed : ELineStyle::Dotted;
    if (textLeft > 0) dc.DrawStyledLine(CPoint(0, y), CPoint(textLeft, y), 0, style, &state);
    if (textRight < width) dc.DrawStyledLine(CPoint(textRight, y), CPoint(width, y), 0, style, &state);
}

// ---- handle ----

CVerticalMeasureLayoutObjectPtr::CVerticalMeasureLayoutObjectPtr(CVerticalMeasureLayoutObject* mark)
    : COndrelPtr(mark),
      m_measure(mark->GetVerticalMeasure()->GetMeasureIndex()),
      m_keepSystem(mark->IsKeepSystemMark()) {}

// Names a slot without needing a mark in it; LookUp gives null while the slot is empty.
CVerticalMeasureLayoutObjectPtr::CVerticalMeasureLayoutObjectPtr(CScore* score, LONG measure, bool keepSystem)
    : COndrelPtr(score), m_measure(measure), m_keepSystem(keepSystem) {}

const CRuntimeClass* CVerticalMeasureLayoutObjectPtr::GetTargetClass() const {
    return RUNTIME_CLASS(CVerticalMeasureLayoutObject);
}

// The kind is not compared: handles to a page break and to a system break in the same measure are
// equal, as both stand for the same slot.
bool CVerticalMeasureLayoutObjectPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CVerticalMeasureLayoutObjectPtr*>(&other);
    return o && o->m_measure == m_measure && o->m_keepSystem == m_keepSystem;
}

// Searches the score anew on each call, so after a rebuild has swapped a page break for a system
// break, the handle finds the new mark.
COndrel* CVerticalMeasureLayoutObjectPtr::LookUp() const {
    CVerticalMeasure* vm = VerticalMeasureOf(GetScore(), m_measure);
    if (!vm) return nullptr;
    return m_keepSystem ? vm->GetKeepSystemMark() : vm->GetLayoutMark();
}

}  // namespace KE
