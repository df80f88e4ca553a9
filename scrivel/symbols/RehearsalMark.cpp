/*
 * Places, finds, draws and exports boxed text cells that mark places in a song. The text and font
 * index live in the engraved link, and the cell reads and writes them through it. The constructor
 * links first and then puts the cell into its vertical slice and measure. GetBox gives the one
 * rectangle that both drawing and side accumulation use. The handles at the end keep a location
 * and find the cell there again when asked.
 */
#include "scrivel/symbols/RehearsalMark.h"

#include <algorithm>

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveTextLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CRehearsalMark, CCell)

namespace {

// The margins reach from the text to the outside of the box. Since the frame is drawn inward, 18
// thick, 36 - 18 = 18 stays clear beside the text and 24 - 18 = 6 above and below it.
constexpr LONG kBoxMarginX = 36;
constexpr LONG kBoxMarginY = 24;
constexpr LONG kBoxPen = 18;

}  // namespace

// May return with the cell linked but in no measure, when the score or the measure is not found.
// Callers have to check GetMeasure(), as AddRehearsalMark does.
CRehearsalMark::CRehearsalMark(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                               CEngraveTextLink* engraved) {
    if (!engraved) {
        CEngraveServices* services = CEngraveServices::Get();
        engraved = services ? services->FindRehearsalMark(track, CLocation(measure, slice), undo, true) : nullptr;
    }
    LinkEngrave(engraved);
    // Confirms that the link took hold; this also stops a missing link from passing unnoticed if
    // the two differ.
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    CMeasure* target = score ? FindStaffMeasure(*score, track, measure) : nullptr;
    CVerticalMeasure* vm = target ? target->GetVerticalMeasure() : nullptr;
    if (!vm) return;
    vm->GetVerticalSlice(slice, true)->PushVerticalObject(this);
    target->InsertCell(this);
}

CRehearsalMark* CRehearsalMark::AddRehearsalMark(CScore& score, CTrack* track, const CLocation& location) {
    CUndoManager* undo = score.GetSongOfScore() ? score.GetSongOfScore()->GetEnabledUndoManager() : nullptr;
    auto* mark = new CRehearsalMark(undo, &score, track, location.m_measure, location.m_slice, nullptr);
    if (!mark->GetMeasure()) {
        // An unplaced mark is taken down again through DeleteHierarchy, and the caller gets null
        // with the selection unchanged.
        mark->DeleteHierarchy(false, true, 0, 0);
        return nullptr;
    }
    score.SelectObjectIfAllowed(mark);
    return mark;
}

CRehearsalMark* CRehearsalMark::FindRehearsalMark(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    return static_cast<CRehearsalMark*>(
        FindCellAt(score, track, measure, slice, kRehearsalKind, RUNTIME_CLASS(CRehearsalMark)));
}

// Goes by page, system, measure and then staff, so a mark in measure 5 on the second staff comes
// before one in measure 6 on the first. The list is emptied first and holds plain pointers to
// cells it does not own. The class is tested before the cast, as the kind alone does not prove it.
void CRehearsalMark::CollectRehearsalMarks(CScore& score, std::vector<CRehearsalMark*>& marks) {
    marks.clear();
    for (LONG p = 0; p < score.GetPageCount(); ++p) {
        auto* page = dynamic_cast<CPage*>(score.GetPage(p));
        if (!page) continue;
        for (CSystem* system : page->GetSystems())
            for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m)
                for (CStaff* staff : system->GetStaves())
                    if (CMeasure* measure = staff->GetMeasure(m))
                        for (CCell* cell : measure->GetCellsOfKind(kRehearsalKind))
                            if (cell->IsKindOf(RUNTIME_CLASS(CRehearsalMark)))
                                marks.push_back(static_cast<CRehearsalMark*>(cell));
    }
}

// Gathers the marks afresh at each call. If several share the name the first in that order wins;
// null means none has it.
CRehearsalMark* CRehearsalMark::FindRehearsalMarkByName(CScore& score, const std::string& name) {
    std::vector<CRehearsalMark*> marks;
    CollectRehearsalMarks(score, marks);
    for (CRehearsalMark* mark : marks)
        if (mark->GetTextPtr() == name) return mark;
    return nullptr;
}

CRect CRehearsalMark::GetBox(COndrelDC* odc) const {
    CScrivelDC* dc = FindScrivelDC(odc);
    const LONG font = GetGlobalFont();
    if (!dc || font < 0) return CRect();
    const std::string text = GetTextPtr();
    // Empty text is measured as "X", so a mark without text still has a box of visible size. Text
    // measuring 200 by 100 gives (-36, -24, 236, 124).
    const CRect r = dc->MeasureSymbolText(text.empty() ? "X" : text, 0, 0, font, dc->GetFontSize(), 0);
    return CRect(-kBoxMarginX, -kBoxMarginY, r.Width() + kBoxMarginX, r.Height() + kBoxMarginY);
}

// ---- CMIText ----

std::string CRehearsalMark::GetTextPtr() const { return m_engraved ? m_engraved->GetText() : std::string(); }

// Without a link there is nowhere to keep the text, so the call does nothing.
void CRehearsalMark::SetText(const std::string& text) {
    if (m_engraved) m_engraved->SetText(GetSongUndoManager(), text);
}

void CRehearsalMark::SetFontIndex(LONG index) {
    if (m_engraved) m_engraved->SetFontIndex(GetSongUndoManager(), index);
}

LONG CRehearsalMark::GetFontIndex() const {
    return EffectiveSongFont(this, m_engraved ? m_engraved->GetFontIndex() : 0, GetFontPurpose());
}

// ---- COndrel ----

void CRehearsalMark::SetEngrave(CEngraveLink* engrave) {
    auto* text = dynamic_cast<CEngraveTextLink*>(engrave);
    // Null is allowed and unlinks the mark; a link to another kind of text is an internal error.
    // The typed pointer and the base class's link must be changed together.
    if (engrave && (!text || text->GetTextKind() != ETextCellKind::RehearsalMark)) KE_INTERNAL_ERROR();
    m_engraved = text;
    CVerticalObject::SetEngrave(engrave);
}

COndrelPtr* CRehearsalMark::CreatePtr() { return new CRehearsalMarkPtr(this); }

void CRehearsalMark::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked)) return;
    const LONG font = GetGlobalFont();
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const DWORD state = m_state;
    const CRect box = GetBox(odc);
    // The view says whether the mark starts (1) or ends (2) the practice loop.
    CScoreQuery loop;
    // The question is put by the mark's text, not by its location.
    loop.request = CScoreRequest::LoopMarkOfText;
    loop.text = GetTextPtr();
    const LONG end = NotifyScore(loop);
    // COLORREF holds blue, green, red from the high byte down, so the start is light green and the
    // end light red. The fill comes before the frame and text, which would otherwise be covered.
    if (end == 1 || end == 2) dc.FillRectLogical(box, COLORREF(end == 1 ? 0xC0FFC0 : 0xC0C0FF));
    dc.FillRectLogical(CRect(box.left, box.top, box.right, box.top + kBoxPen), &state);
    dc.FillRectLogical(CRect(box.left, box.bottom - kBoxPen, box.right, box.bottom), &state);
    dc.FillRectLogical(CRect(box.left, box.top, box.left + kBoxPen, box.bottom), &state);
    dc.FillRectLogical(CRect(box.right - kBoxPen, box.top, box.right, box.bottom), &state);
    const std::string text = GetTextPtr();
    const CRect r = dc.MeasureSymbolText(text.empty() ? "X" : text, 0, 0, font, dc.GetFontSize(), 0);
    // Moves the text down so that its measured top lies at 0, where GetBox expects it: a top of
    // -80 draws at 80. Empty text draws nothing here, though "X" was measured.
    dc.DrawSymbolText(text, 0, -r.top, font, dc.GetFontSize(), 0, &state);
}

void CRehearsalMark::AccumulateSides(CAccumulateSide& info) {
    const CRect box = GetBox(info.m_dc);
    if (!box.IsRectEmpty()) info.AddRect(box.left, box.top, box.right, box.bottom);
}

void CRehearsalMark::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    // WantsMusicXmlPass accepts every pass, so this test is what keeps the mark from being written
    // more than once.
    if (context.GetPass() != 20) return;
    CMeasure* measure = GetMeasure();
    CStaff* staff = GetStaff();
    XMLElement* measureNode = measure ? context.FindNodeOf(measure) : nullptr;
    if (!measureNode || !staff) return;
    XMLElement* direction = GetOrAddXmlChild(measureNode, "direction", true);
    XMLElement* rehearsal = AddXmlTextChild(GetOrAddXmlChild(direction, "direction-type", true), "rehearsal",
                                            GetTextPtr());
    rehearsal->SetAttribute("enclosure", "square");
    const LONG bottom = context.GetDC() ? GetAbsoluteBounds(context.GetDC()).bottom : GetAbsoluteOrigin().y;
    // 64 logical units are one staff space, or 10 tenths, and up is positive: a staff at 1000 and
    // a bottom at 872 give 128 * 10 / 64 = 20. Without a dc the cell's origin stands in for its
    // bottom.
    SetXmlAttributeInt(rehearsal, "default-y", (staff->GetAbsoluteOrigin().y - bottom) * 10 / 64);
    AddXmlIntChild(direction, "offset", GetSlice().ToTicks());
}

// ---- handle ----

CMarkCellPtr::CMarkCellPtr(CCell* cell)
    : COndrelPtr(cell),
      m_track(cell->GetTrack()),
      m_measure(cell->GetMeasure() ? cell->GetMeasure()->GetMeasureIndex() : 0),
      m_slice(cell->GetSlice()),
      m_kind(cell->GetKind()),
      m_target(cell->GetRuntimeClass()) {}

// Compares the slice's m_offset besides the slice itself, so both have to match. The kind is not
// compared; the target class is.
bool CMarkCellPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CMarkCellPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice == m_slice &&
           o->m_slice.m_offset == m_slice.m_offset;
}

// Searches by location, kind and class at each call, so a cell built again at the same place is
// found. Without a score, the result is null.
COndrel* CMarkCellPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindCellAt(*score, m_track, m_measure, m_slice, m_kind, m_target) : nullptr;
}

}  // namespace KE
