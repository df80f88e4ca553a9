/*
 * Puts a boxed style mark into a staff measure and draws it. The constructor links the cell to an
 * engraved mark of the song, writes a given file and text into that mark, and then enters the cell
 * in the vertical slice and the measure. The shown text is read afresh from the engraved mark at
 * each call, so there is no copy to keep in step. GetBox and DrawSelf measure the same text with
 * the same font and must stay alike, or the text leaves its frame.
 */
#include "scrivel/symbols/BiabStyle.h"

#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/foundation/Utilities.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveStyleMarkLink.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CBiabStyle, CCell)

CBiabStyle::CBiabStyle(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                       const std::string* styleFile, const std::string* secondText, CEngraveStyleMarkLink* engraved) {
    if (!engraved) {
        CEngraveServices* services = CEngraveServices::Get();
        engraved = services ? services->FindStyleMark(track, CLocation(measure, slice), undo, true) : nullptr;
    }
    LinkEngrave(engraved);
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    // m_engraved is assigned only in SetEngrave, so these writes have to follow the linking above.
    if (m_engraved && styleFile) m_engraved->SetStyleFile(undo, *styleFile);
    if (m_engraved && secondText) m_engraved->SetSecondText(undo, *secondText);
    CMeasure* target = score ? FindStaffMeasure(*score, track, measure) : nullptr;
    CVerticalMeasure* vm = target ? target->GetVerticalMeasure() : nullptr;
    // Without a vertical measure the cell is entered nowhere, though the texts above are already
    // written.
    if (!vm) return;
    vm->GetVerticalSlice(slice, true)->PushVerticalObject(this);
    target->InsertCell(this);
}

CBiabStyle* CBiabStyle::FindBiabStyle(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    return static_cast<CBiabStyle*>(
        FindCellAt(score, track, measure, slice, kStyleMarkKind, RUNTIME_CLASS(CBiabStyle)));
}

std::string CBiabStyle::GetDisplayedText() const {
    if (!m_engraved) return std::string();
    const std::string path = m_engraved->GetStyleFile();
    std::string base = path;
    if (path.size() > 4) {
        std::string folder, extension;
        base = SplitPath(path, &folder, &extension);
    }
    // The separator keeps the result non-empty while a mark is linked; the "X" measured below is
    // for a cell without one.
    return base + ": " + m_engraved->GetSecondText();
}

CRect CBiabStyle::GetBox(COndrelDC* odc) const {
    CScrivelDC* dc = FindScrivelDC(odc);
    const LONG font = PurposeFontIndex(this, 0);
    if (!dc || font < 0) return CRect();
    const std::string text = GetDisplayedText();
    const CRect r = dc->MeasureSymbolText(text.empty() ? "X" : text, 0, 0, font, dc->GetFontSize(), 0);
    // Text 100 wide and 40 high gives a box from (-36, -24) to (136, 64).
    return CRect(-36, -24, r.Width() + 36, r.Height() + 24);
}

void CBiabStyle::SetFontDescription(const CFontDescription& description) {
    CSongFontManager* fonts = GetSongFontManager();
    if (fonts && m_engraved)
        m_engraved->SetFontIndex(GetSongUndoManager(), fonts->FindOrAddFont(description, true, GetSongUndoManager()));
}

COndrelPtr* CBiabStyle::CreatePtr() { return new CBiabStylePtr(this); }

void CBiabStyle::SetEngrave(CEngraveLink* engrave) {
    auto* mark = dynamic_cast<CEngraveStyleMarkLink*>(engrave);
    // A null link is accepted and clears m_engraved; a link of another type is an internal error.
    if (engrave && !mark) KE_INTERNAL_ERROR();
    m_engraved = mark;
    CVerticalObject::SetEngrave(engrave);
}

void CBiabStyle::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked)) return;
    const LONG font = PurposeFontIndex(this, 0);
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const DWORD state = m_state;
    odc->DrawDottedFrame(GetBox(odc), state);
    const std::string text = GetDisplayedText();
    const CRect r = dc.MeasureSymbolText(text.empty() ? "X" : text, 0, 0, font, dc.GetFontSize(), 0);
    // The text was measured at y 0; a measured top of -30 draws it at 30, which brings its upper
    // edge to 0, where GetBox expects it.
    dc.DrawSymbolText(text, 0, -r.top, font, dc.GetFontSize(), 0, &state);
}

void CBiabStyle::AccumulateSides(CAccumulateSide& info) {
    const CRect box = GetBox(info.m_dc);
    if (!box.IsRectEmpty()) info.AddRect(box.left, box.top, box.right, box.bottom);
}

}  // namespace KE
