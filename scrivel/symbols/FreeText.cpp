/*
 * Places, draws, moves and exports free texts and music symbols that hang from a time position of
 * a measure. The drawn object holds no text, anchor or offset itself: reads go to the engraved
 * link, and edits go there along with the song's undo manager. GetPositionInMeasure turns anchor,
 * offset and layout raise into one point, on which bounds, drawing and the start of a drag are all
 * built. The measure's free-text list has to follow each change of m_measure, so construction,
 * MoveBy and DeleteHierarchy update it. Handles keep track, measure index and engraved link, and
 * look the object up again from these.
 */
#include "scrivel/symbols/FreeText.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <tinyxml2.h>

#include "scrivel/draw/MusicFont.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/EngraveFreeTextLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CFreeText, COndrelLinkedToEngrave)
IMPLEMENT_DYNAMIC(CSymbol, CFreeText)

CFreeText::CFreeText(CMeasure* measure, CEngraveFreeTextLink* engraved) : m_measure(measure) {
    // The link must stand before the measure lists the text, because anchor, offset and margin are
    // read through Engraved(), which raises an internal error without it.
    LinkEngrave(engraved);
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    if (m_measure) m_measure->AddFreeText(this);
}

CFreeText::~CFreeText() {
    // An object whose link was already cleared through SetEngrave(nullptr) has nothing to undo
    // here.
    if (m_engraved) UnlinkEngrave(false);
}

CEngraveFreeTextLink* CFreeText::GetEngravedFreeText() const { return m_engraved; }

// For code that cannot work without the link. GetTextPtr, GetFontIndex, GetAlignment, GetBounds
// and DrawSelf test m_engraved themselves and so tolerate an unlinked text.
CEngraveFreeTextLink* CFreeText::Engraved() const {
    if (!m_engraved) KE_INTERNAL_ERROR();
    return m_engraved;
}

CSlice CFreeText::GetAnchorSlice() const { return Engraved()->GetAnchorSlice(); }

void CFreeText::SetAnchorSlice(const CSlice& slice) { Engraved()->SetAnchorSlice(GetSongUndoManager(), slice); }

void CFreeText::GetTextOffset(LONG& x, LONG& y) const {
    x = Engraved()->GetOffsetX();
    y = Engraved()->GetOffsetY();
}

void CFreeText::SetTextOffset(LONG x, LONG y) { Engraved()->SetOffset(GetSongUndoManager(), x, y); }

LONG CFreeText::GetBoxMargin() const { return Engraved()->GetBoxMargin(); }

void CFreeText::SetBoxMargin(LONG margin) { Engraved()->SetBoxMargin(GetSongUndoManager(), margin); }

// The stored offset counts from the x of the anchor slice, and the raise is taken off y because y
// grows downwards. With the slice at x 300, offset (20, -100) and a raise of 30, the text stands
// at (320, -130). Without a vertical measure the anchor counts as x 0.
CPoint CFreeText::GetPositionInMeasure(COndrelDC*) const {
    CVerticalMeasure* vm = m_measure ? m_measure->GetVerticalMeasure() : nullptr;
    const LONG anchor = vm ? vm->GetXOfPosition(GetAnchorSlice()) : 0;
    return CPoint(Engraved()->GetOffsetX() + anchor, Engraved()->GetOffsetY() - m_layoutRaise);
}

// Looks at the stored offset alone, so a text that only the layout raised still counts as unmoved.
bool CFreeText::IsAtItsAnchor() const { return Engraved()->GetOffsetX() == 0 && Engraved()->GetOffsetY() == 0; }

CFreeText* CFreeText::AddFreeText(CScore& score, CTrack* track, const CLocation& location, bool symbol) {
    CScoreSong* song = score.GetSongOfScore();
    // The engraved text is created before the measure is looked up. A null result therefore does
    // not mean that nothing was stored: when only the measure is missing, the engraved text
    // remains in the song without a drawn object.
    CEngraveFreeTextLink* engraved = CEngraveServices::Require().AddFreeText(
        song ? song->GetEnabledUndoManager() : nullptr, track, location, symbol);
    CMeasure* measure = FindStaffMeasure(score, track, location.m_measure);
    if (!engraved || !measure) return nullptr;
    CFreeText* text = symbol ? new CSymbol(measure, engraved) : new CFreeText(measure, engraved);
    score.SelectObjectIfAllowed(text);
    return text;
}

// ---- CMIText ----

std::string CFreeText::GetTextPtr() const { return m_engraved ? m_engraved->GetText() : std::string(); }

void CFreeText::SetText(const std::string& text) { Engraved()->SetText(GetSongUndoManager(), text); }

void CFreeText::SetFontIndex(LONG index) { Engraved()->SetFontIndex(GetSongUndoManager(), index); }

LONG CFreeText::GetFontIndex() const {
    // An unlinked text asks with index 0. The purpose lets EffectiveSongFont tell free texts from
    // other kinds of text.
    return EffectiveSongFont(this, m_engraved ? m_engraved->GetFontIndex() : 0, GetFontPurpose());
}

LONG CFreeText::GetAlignment() const {
    return m_engraved && m_engraved->GetAnchorSlice().IsAfterEnd() ? kTextRight : kTextLeft;
}

CPoint CFreeText::GetTextOrigin(COndrelDC* dc) const {
    return GetPositionInMeasure(dc) + (m_measure ? m_measure->GetAbsoluteOrigin() : CPoint());
}

// ---- COndrel ----

COndrelPtr* CFreeText::CreatePtr() { return new CFreeTextPtr(this); }

COndrel* CFreeText::GetParent() const { return m_measure; }

void CFreeText::GetBounds(CRect& bounds, COndrelDC* odc, LONG, bool) const {
    bounds = CRect();
    const LONG font = GetGlobalFont();
    CScrivelDC* dc = FindScrivelDC(odc);
    if (font < 0 || !dc || !m_engraved) return;
    const CPoint at = GetPositionInMeasure(odc);
    // Text is measured at its place in the measure, so the rectangle is relative to the measure,
    // not to the page.
    bounds = dc->MeasureMultilineText(GetTextPtr(), at.x, at.y, font, dc->GetFontSize()).rect;
    const LONG margin = GetBoxMargin();
    // A negative margin means no box. Margin 0 still has one, drawn tight around the text.
    if (margin >= 0) bounds.InflateRect(margin, margin);
}

// outFlag is 1 whenever a linked text was moved, whichever of the two ways below was taken. The
// first way picks a new anchor and derives the offset from it; the second keeps the anchor and
// only shifts the offset.
void CFreeText::MoveBy(LONG dx, LONG dy, COndrelDC* dc, LONG& outFlag, DWORD) {
    outFlag = 0;
    if (!m_engraved) return;
    outFlag = 1;
    // The text follows the pointer to the measure and time position under its
    // new place; off the music it only moves.
    auto* page = m_measure ? dynamic_cast<CPage*>(m_measure->FindPage()) : nullptr;
    if (page && !page->GetSystems().empty()) {
        // The start point already contains the layout raise, so the search begins from where the
        // user sees the text.
        const CPoint moved = GetTextOrigin(dc) + CPoint(dx, dy);
        CFindLocationRequest request;
        request.root = page;
        request.x = moved.x;
        request.y = moved.y;
        request.dc = dc;
        request.trackHint = GetTrack();
        CFindLocation find(request);
        // Staff measure, track and time column are all needed below; if one is missing, the plain
        // shift at the end is used.
        if (find.Find() && find.m_staffMeasure && find.m_track && find.m_verticalMeasure) {
            CMeasure* target = find.m_staffMeasure;
            CUndoManager* undo = GetSongUndoManager();
            if (target != m_measure) {
                // Both indices are read before m_measure changes, since the old one is needed for
                // the range of dirty measures.
                const LONG from = m_measure->GetMeasureIndex(), to = target->GetMeasureIndex();
                m_engraved->MoveToMeasure(undo, find.m_track, to);
                // The text must leave the old measure's list while m_measure still points there,
                // and enter the new list afterwards; otherwise one measure would keep a text that
                // belongs to another.
                m_measure->RemoveFreeText(this);
                m_measure = target;
                target->AddFreeText(this);
                if (CScore* score = FindScore())
                    if (CConductor* conductor = score->GetConductor())
                        conductor->MarkTracksDirty(std::min(from, to), std::max(from, to));
            }
            m_engraved->SetAnchorSlice(undo, find.m_slice);
            const CPoint anchor = target->GetAbsoluteOrigin() +
                                  CPoint(find.m_verticalMeasure->GetXOfPosition(find.m_slice), 0);
            // The offset is what remains between the new anchor and the dropped point, so the text
            // does not jump. With the measure at x 2000, the slice at 300 and the text dropped at
            // 2350, the offset becomes 50.
            m_engraved->SetOffset(undo, moved.x - anchor.x, moved.y - anchor.y);
            return;
        }
    }
    // Off the music the text keeps the place it was drawn at, raised or not.
    SetTextOffset(m_engraved->GetOffsetX() + dx, m_engraved->GetOffsetY() - m_layoutRaise + dy);
}

void CFreeText::SetEngrave(CEngraveLink* engrave) {
    auto* text = dynamic_cast<CEngraveFreeTextLink*>(engrave);
    // Null is allowed and clears the link; a link of another type is an internal error.
    if (engrave && !text) KE_INTERNAL_ERROR();
    m_engraved = text;
}

CEngraveLink* CFreeText::GetEngrave() const { return m_engraved; }

void CFreeText::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // Without detach the measure's list is left alone, so the caller has to deal with the entry
    // itself. The object is gone after this call.
    if (detach && m_measure) m_measure->RemoveFreeText(this);
    delete this;
}

void CFreeText::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked) || !m_engraved) return;
    const LONG font = GetGlobalFont();
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    auto* layout = dynamic_cast<CLayoutDC*>(odc);
    // A copy, because the drawing calls below take the state by address.
    const DWORD state = m_state;
    const CPoint at = GetPositionInMeasure(odc);
    if (HasFlags(kOndrelSelected) && layout) {
        CVerticalMeasure* vm = m_measure ? m_measure->GetVerticalMeasure() : nullptr;
        const LONG anchor = vm ? vm->GetXOfPosition(GetAnchorSlice()) : 0;
        // While selected, a line ties the text to its anchor at the top of the measure, which
        // shows where a moved text belongs.
        layout->DrawLine(anchor, 0, at.x, at.y, kOndrelSelected);
    }
    const LONG margin = GetBoxMargin();
    if (margin >= 0 && layout) {
        CRect box;
        GetBounds(box, odc, 0, false);
        // GetBounds has already added the whole margin, and taking half of it back puts the frame
        // between text and bounds. With margin 10 the frame runs 5 outside the text and 5 inside
        // the bounds.
        box.DeflateRect(margin / 2, margin / 2);
        layout->DrawLine(box.left, box.top, box.right, box.top, state);
        layout->DrawLine(box.right, box.top, box.right, box.bottom, state);
        layout->DrawLine(box.right, box.bottom, box.left, box.bottom, state);
        layout->DrawLine(box.left, box.bottom, box.left, box.top, state);
    }
    dc.DrawMultilineText(at.x, at.y, GetTextPtr(), font, dc.GetFontSize(), &state);
    // The handle is an editing aid and is kept off paper.
    if (HasFlags(kOndrelSelected) && !dc.IsPrinting()) {
        CPoint handle;
        DWORD word = 0;
        GetHandlePos(odc, 0, handle, word);
        DrawHandle(odc, handle.x, handle.y, true, false);
    }
}

void CFreeText::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    CStaff* staff = m_measure ? m_measure->GetStaff() : nullptr;
    XMLElement* measureNode = m_measure ? context.FindNodeOf(m_measure) : nullptr;
    if (!measureNode || !staff || !m_engraved) return;
    XMLElement* direction = GetOrAddXmlChild(measureNode, "direction", true);
    XMLElement* words = AddXmlTextChild(GetOrAddXmlChild(direction, "direction-type", true), "words",
                                        ReplaceQuotesWithApostrophes(GetTextPtr()));
    CRect bounds;
    // Without a drawing context the bounds stay empty, and the measure's own origin serves as the
    // bottom.
    if (context.GetDC()) GetBounds(bounds, context.GetDC(), 0, false);
    const LONG bottom = bounds.bottom + m_measure->GetAbsoluteOrigin().y;
    // The subtraction is turned round because default-y grows upwards while layout y grows
    // downwards. 64 layout units make 10 tenths: a text whose bottom is 128 units above the staff
    // origin gets 20.
    SetXmlAttributeInt(words, "default-y", (staff->GetAbsoluteOrigin().y - bottom) * 10 / 64);
    words->SetAttribute("halign", "left");
    if (const LONG x = m_engraved->GetOffsetX()) SetXmlAttributeInt(words, "relative-x", x * 10 / 64);
    if (GetStaffArrangement())
        SetXmlFontAttributes(words, GetSongFontManager(), EffectiveSongFont(this, m_engraved->GetFontIndex(), 13));
    AddXmlIntChild(direction, "offset", GetAnchorSlice().ToTicks());
}

// ---- symbols ----

LONG CSymbol::GetSymbolCode() const {
    const std::string text = GetTextPtr();
    if (text.size() < 2 || text[0] != '\\') return -1;
    LONG code = 0;
    for (size_t i = 1; i < text.size() && i <= 3 && text[i] >= '0' && text[i] <= '9'; ++i)
        code = code * 10 + (text[i] - '0');
    return code;
}

void CSymbol::SetSymbolCode(LONG code) { Engraved()->SetSymbol(GetSongUndoManager(), code); }

void CSymbol::SetFontDescription(const CFontDescription& description) {
    // The caller's description is const, so the face is replaced in a copy; size and style pass
    // through as given.
    CFontDescription music = description;
    music.SetFaceName(kMusicFontFace);
    CFreeText::SetFontDescription(music);
}

COndrelPtr* CSymbol::CreatePtr() { return new CSymbolPtr(this); }

void CSymbol::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    const LONG code = GetSymbolCode();
    const char* sign = code == 37 || code == 38 ? "segno" : (code == 165 || code == 166 ? "fermata" : nullptr);
    const CSlice anchor = GetAnchorSlice();
    // The sign is written as part of a barline, so only symbols anchored at the very start or
    // after the end of the measure are exported, and only for the four codes above.
    if (!sign || !(anchor.IsZero() || anchor.IsAfterEnd())) return;
    XMLElement* measureNode = GetMeasure() ? context.FindNodeOf(GetMeasure()) : nullptr;
    if (!measureNode) return;
    const char* location = anchor.IsZero() ? "left" : "right";
    XMLElement* barline = nullptr;
    // An existing barline on the same side is reused, so that the sign joins it instead of adding
    // a second barline for that side.
    for (XMLElement* b = measureNode->FirstChildElement("barline"); b; b = b->NextSiblingElement("barline")) {
        const char* where = b->Attribute("location");
        if (where && std::string(where) == location) {
            barline = b;
            break;
        }
    }
    if (!barline) {
        barline = GetOrAddXmlChild(measureNode, "barline", true);
        barline->SetAttribute("location", location);
    }
    GetOrAddXmlChild(barline, sign, false);
}

// ---- handle ----

CFreeTextPtr::CFreeTextPtr(CFreeText* text)
    : COndrelPtr(text),
      m_track(text->GetMeasure() ? text->GetMeasure()->GetTrack() : nullptr),
      m_measure(text->GetMeasure() ? text->GetMeasure()->GetMeasureIndex() : 0),
      m_engraved(text->GetEngravedFreeText()),
      m_target(text->GetRuntimeClass()) {}

// The class test comes first, so a symbol's handle never equals a free text's. Engraved links are
// compared by address, which tells apart two texts in the same measure.
bool CFreeTextPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CFreeTextPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_engraved == m_engraved;
}

COndrel* CFreeTextPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindFreeText(*score, m_track, m_measure, m_engraved) : nullptr;
}

}  // namespace KE
