/*
 * Places a text in a staff measure's column and kind list, measures it, and passes reads and edits
 * on to the engraved text that holds it. The constructor only finds the target measure; Enter then
 * links the text and registers the cell, so the two run in that order. Setters pass the song's
 * undo manager along and do nothing while no text is linked. The handle records position, kind and
 * class, from which LookUp searches the score.
 */
#include "scrivel/symbols/TextCell.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTextCell, CCell)

CTextCell::CTextCell(CScore* score, CTrack* track, LONG measure, const CSlice& slice)
    : m_anchor(slice), m_anchorMeasure(measure) {
    if (!score) return;
    if (track) {
        m_target = FindStaffMeasure(*score, track, measure);
    } else if (auto* system = dynamic_cast<CSystem*>(score->FindSystemOfMeasure(measure))) {
        if (CStaff* staff = system->GetFirstVisibleStaff()) m_target = staff->GetMeasure(measure);
    }
}

CEngraveTextLink* CTextCell::FindText(CTrack* track, const CLocation& at, ETextCellKind kind, CUndoManager* undo) {
    CEngraveServices* services = CEngraveServices::Get();
    return services && track ? services->FindTextCell(track, at, kind, undo, true) : nullptr;
}

void CTextCell::Enter(CEngraveTextLink* text, ETextCellKind kind) {
    if (text && text->GetTextKind() != kind) KE_INTERNAL_ERROR();
    LinkEngrave(text);
    // Null is accepted and links nothing. Comparing the stored link with the argument catches a
    // text that did not take before the cell enters the column or the list.
    if (GetEngrave() != text) KE_INTERNAL_ERROR();
    // Without a laid-out measure the cell keeps its text link but joins neither column nor list.
    if (!m_target) return;
    CVerticalMeasure* vm = m_target->GetVerticalMeasure();
    if (!vm) KE_INTERNAL_ERROR();
    vm->GetVerticalSlice(m_anchor, true)->PushVerticalObject(this);
    m_target->InsertCell(this);
}

void CTextCell::SetEngrave(CEngraveLink* engrave) {
    // Keeps the typed pointer in step with the base class's link: null clears both, and a link
    // that is not a text is an internal error.
    auto* text = dynamic_cast<CEngraveTextLink*>(engrave);
    if (engrave && !text) KE_INTERNAL_ERROR();
    m_text = text;
    CVerticalObject::SetEngrave(engrave);
}

LONG CTextCell::GetHiddenFlag() const { return m_text ? m_text->GetHiddenFlag() : 0; }

void CTextCell::SetHiddenFlag(LONG value) {
    if (m_text) m_text->SetHiddenFlag(GetSongUndoManager(), value);
}

// ---- CMIText ----

std::string CTextCell::GetTextPtr() const { return m_text ? m_text->GetText() : std::string(); }

void CTextCell::SetText(const std::string& text) {
    if (m_text) m_text->SetText(GetSongUndoManager(), text);
}

void CTextCell::SetFontIndex(LONG index) {
    if (m_text) m_text->SetFontIndex(GetSongUndoManager(), index);
}

LONG CTextCell::GetFontIndex() const {
    return EffectiveSongFont(this, m_text ? m_text->GetFontIndex() : 0, GetFontPurpose());
}

LONG CTextCell::GetAlignment() const {
    const CSlice slice = GetVerticalSlice() ? GetSlice() : m_anchor;
    return slice.IsAfterEnd() ? kTextRight : kTextCentred;
}

void CTextCell::GetTextBounds(COndrelDC* odc, CRect& rect) const {
    // The left edge doubles as the measured flag. A later call returns the stored rectangle
    // whatever its DC, until ForgetTextBounds resets that edge.
    if (m_bounds.left != kTextNotMeasured) {
        rect = m_bounds;
        return;
    }
    const LONG font = GetGlobalFont();
    // Without a font, rect stays as the caller passed it and nothing is cached, so the next call
    // tries again.
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const LONG lineHeight = MeasureSongText(dc, font, "X").cy;
    const LONG hyphenUnit = dc.GetGlyphCellRect(0, 0, 63).Width() * 2 / 3;
    CRect r(0, 0, 0, 0);
    LONG widestPlain = 0;
    for (std::string line : SplitLines(GetTextOf(true))) {
        LONG hyphens = 0;
        if (DrawsHyphenLines()) {
            hyphens = CountTrailingHyphens(line);
            line.resize(line.size() - size_t(hyphens));
        }
        LONG w = MeasureSongText(dc, font, line).cx;
        if (DrawsHyphenLines()) {
            widestPlain = std::max(widestPlain, w);
            w += hyphens * hyphenUnit;
        }
        r.right = std::max(r.right, w);
        r.bottom += lineHeight;
    }
    r.right += 32;
    // Hyphens do not shift the text: half the widest hyphen-free line goes left of the origin.
    // With 100 units of text and 40 of hyphens, right is 172 after the padding, and the box runs
    // from -50 to 122.
    if (DrawsHyphenLines()) {
        r.left -= widestPlain / 2;
        r.right -= widestPlain / 2;
    } else if ((GetVerticalSlice() ? GetSlice() : m_anchor).IsAfterEnd()) {
        const LONG width = r.Width();
        r.left -= width;
        r.right -= width;
    } else {
        const LONG half = r.Width() / 2;
        r.left -= half;
        r.right -= half;
    }
    // One unit above the origin gives the box height even when no line added any.
    if (r.top >= 0) r.top = -1;
    m_bounds = r;
    rect = r;
}

// ---- COndrel ----

COndrelPtr* CTextCell::CreatePtr() { return new CTextCellPtr(this); }

bool CTextCell::GetOwnLocation(CLocation& location) const {
    location = CLocation(m_anchorMeasure, m_anchor);
    return true;
}

void CTextCell::DrawSelf(COndrelDC* dc) {
    if (HasFlags(kOndrelNotWalked)) return;
    DrawLines(dc, GetMarkLine());
}

void CTextCell::AccumulateSides(CAccumulateSide& info) {
    // The same flag stops DrawSelf, so a cell that is not drawn claims no room either.
    if (HasFlags(kOndrelNotWalked)) return;
    CRect r;
    GetTextBounds(info.m_dc, r);
    if (!r.IsRectEmpty()) info.AddRect(r.left, r.top, r.right, r.bottom);
}

// ---- handle ----

CTextCellPtr::CTextCellPtr(CTextCell* cell)
    : COndrelPtr(cell),
      m_track(cell->GetTrack()),
      m_measure(cell->GetAnchorMeasure()),
      m_slice(cell->GetVerticalSlice() ? cell->GetSlice() : cell->GetAnchorSlice()),
      m_kind(cell->GetKind()),
      m_target(cell->GetRuntimeClass()) {}

CTextCellPtr::CTextCellPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, LONG kind,
                           const CRuntimeClass* target)
    : COndrelPtr(score), m_track(track), m_measure(measure), m_slice(slice), m_kind(kind), m_target(target) {}

bool CTextCellPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CTextCellPtr*>(&other);
    // Slice fields are compared as stored, so 1/2 and 2/4 are unequal here.
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice.m_num == m_slice.m_num &&
           o->m_slice.m_den == m_slice.m_den && o->m_slice.m_offset == m_slice.m_offset;
}

COndrel* CTextCellPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindCellAt(*score, m_track, m_measure, m_slice, m_kind, m_target) : nullptr;
}

}  // namespace KE
