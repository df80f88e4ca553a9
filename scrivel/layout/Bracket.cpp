/*
 * Draws, measures and edits the brace or square bracket that groups staves at the left of a
 * system. A CBracket holds only its system and a link to a CBracketItem, which supplies the type,
 * the tracks, the names and the end adjustments; the setters write through to that item with the
 * undo manager. FindStaves turns the track range into visible staves and GetEnds turns those into
 * y values, on which bounds, drawing and handles all rest. During a drag DragHandle shifts an end
 * freely, and FinishDrag then has CommitDrag snap it to a staff. CBracketPtr finds the bracket
 * again from a measure number and the item link.
 */
#include "scrivel/layout/Bracket.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/NameFont.h"
#include "scrivel/layout/ShortNames.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_DYNAMIC(CBracket, COndrelLinkedToEngrave)

namespace {

// Music-font glyphs of the square bracket: thick line, upper and lower hook.
constexpr BYTE kBracketLine = 203;
constexpr BYTE kBracketTop = 204;
constexpr BYTE kBracketBottom = 205;
// How far a square bracket reaches past the top and bottom staff line.
constexpr LONG kBracketOverhang = 21;
// DrawSelf compares these with the part's name alignment; any other value is drawn left-aligned.
constexpr int kAlignRight = 2;
constexpr int kAlignCentre = 6;

// The brace outline: a start point and five Bezier segments, point 9 its end;
// x in units where 594 is 7/10 of a note head.
constexpr std::array<CPoint, 16> kBraceTemplate = {{{0, 0},
                                                    {0, 24},
                                                    {0, 24},
                                                    {51, 0},
                                                    {866, -598},
                                                    {628, -1270},
                                                    {456, -1678},
                                                    {273, -2133},
                                                    {-162, -2906},
                                                    {594, -4062},
                                                    {-4, -3468},
                                                    {-214, -2766},
                                                    {124, -1817},
                                                    {349, -1185},
                                                    {677, -612},
                                                    {0, 0}}};
// The y of template point 9, the far end of the half brace. Dividing by it turns template heights
// into fractions from 0 to 1; both are negative, so the quotient is positive.
constexpr LONG kBraceReference = -4062;

// The width of one device pixel in logical units. The minimum of 1 keeps strokes from vanishing
// when a pixel rounds down to 0 units.
LONG OnePixel(CLayoutDC* dc) {
    CRect r = dc->DeviceToLogical(CRect(0, 0, 1, 1));
    return std::max<LONG>(1, r.Width());
}

CUndoManager* UndoOf(const COndrel* o) { return o->GetSongUndoManager(); }

// Does nothing for an object that is not attached to a score.
void Relayout(const COndrel* o) {
    if (CScore* score = o->FindScore()) score->InvalidateSongLayout();
}

}  // namespace

CBracket::CBracket(CSystem* system, CBracketItem* item) : m_system(system) {
    LinkEngrave(item);
    // Reading the link back confirms that it took hold and is of the right class; a bracket
    // without a system is an internal error as well.
    if (!m_system || GetEngrave() != item) KE_INTERNAL_ERROR();
}

CBracket::~CBracket() { UnlinkEngrave(false); }

// Null is a valid result for an unlinked bracket, so callers must test for it; a link to an object
// of another class is an internal error.
CBracketItem* CBracket::GetItem() const {
    if (!m_engrave) return nullptr;
    auto* item = dynamic_cast<CBracketItem*>(m_engrave);
    if (!item) KE_INTERNAL_ERROR();
    return item;
}

// Null is accepted and clears the link.
void CBracket::SetEngrave(CEngraveLink* engrave) {
    if (engrave && !dynamic_cast<CBracketItem*>(engrave)) KE_INTERNAL_ERROR();
    m_engrave = engrave;
}

CEngraveLink* CBracket::GetEngrave() const { return GetItem(); }

// Without an item the getters fall back to a brace, null tracks and empty names. Null tracks make
// FindStaves fail, so such a bracket has empty bounds and is not drawn.
LONG CBracket::GetType() const { return GetItem() ? GetItem()->GetType() : kBrace; }
CTrack* CBracket::GetFirstTrack() const { return GetItem() ? GetItem()->GetFirstTrack() : nullptr; }
CTrack* CBracket::GetLastTrack() const { return GetItem() ? GetItem()->GetLastTrack() : nullptr; }
std::string CBracket::GetLongGroupName() const { return GetItem() ? GetItem()->GetLongGroupName() : ""; }
std::string CBracket::GetShortGroupName() const { return GetItem() ? GetItem()->GetShortGroupName() : ""; }

void CBracket::SetType(LONG type) {
    if (CBracketItem* item = GetItem()) item->SetType(UndoOf(this), type);
    Relayout(this);
}

// Neither track setter calls Relayout, unlike the other setters here, so a caller has to see to
// the layout itself.
void CBracket::SetFirstTrack(CTrack* track) {
    if (CBracketItem* item = GetItem()) item->SetFirstTrack(UndoOf(this), track);
}

void CBracket::SetLastTrack(CTrack* track) {
    if (CBracketItem* item = GetItem()) item->SetLastTrack(UndoOf(this), track);
}

void CBracket::SetGroupNames(const std::string& longName, const std::string& shortName) {
    if (CBracketItem* item = GetItem()) item->SetGroupNames(UndoOf(this), longName, shortName);
    Relayout(this);
}

void CBracket::SetTopAdjustment(LONG value) {
    if (CBracketItem* item = GetItem()) item->SetTopAdjustment(UndoOf(this), value);
    Relayout(this);
}

void CBracket::SetBottomAdjustment(LONG value) {
    if (CBracketItem* item = GetItem()) item->SetBottomAdjustment(UndoOf(this), value);
    Relayout(this);
}

// Gives the first and last visible staff of the group, which are the same staff when just one is
// visible. Both results are null when it returns false.
bool CBracket::FindStaves(CStaff*& top, CStaff*& bottom) const {
    top = bottom = nullptr;
    CStaffArrangement* part = m_system ? m_system->GetPart() : nullptr;
    CTrack* first = GetFirstTrack();
    CTrack* last = GetLastTrack();
    CStaffDescriptionList* staves = part ? part->GetStaves() : nullptr;
    if (!staves || !first || !last) return false;
    // The part's staves from the first track's first staff to the last
    // track's first staff; none when the last comes before the first.
    const CStaffDescriptionList::STrackStaff from = staves->FindTrack(first);
    if (!from.staff) return false;
    // A negative index for the last track passes this test; the walk below then ends at a match or
    // at the end of the list.
    const int to = staves->FindTrack(last).index;
    if (to >= 0 && to < from.index) return false;
    // GetNext returns the element at pos and moves pos on, so pos is already the following element
    // inside the loop body.
    for (POSITION pos = from.position; pos;) {
        CStaffDescription* d = staves->GetNext(pos);
        CTrack* track = d->GetTrack();
        if (track && !track->IsConductor()) {
            // Hidden staves are passed over and the bracket shrinks to what is left: for tracks A,
            // B, C with C hidden it spans A to B.
            CStaff* staff = m_system->FindStaffOfTrack(track);
            // Drawn on a page that shows a piece of the system, it spans the piece's staves.
            if (staff && !staff->IsHiddenInSystem() && m_system->DrawsStaff(staff)) {
                if (!top) top = staff;
                bottom = staff;
            }
        }
        // Tested outside the visibility check, so that a hidden last track still ends the walk,
        // and after it, so that a visible one is included.
        if (track == last) break;
    }
    return top != nullptr;
}

bool CBracket::ContainsTrack(const COndrel* object) const {
    CStaffArrangement* part = m_system ? m_system->GetPart() : nullptr;
    CTrack* track = object ? object->GetTrack() : nullptr;
    return part && track && part->IsTrackBetween(track, GetFirstTrack(), GetLastTrack());
}

// The adjustments are added to staff positions, and y grows downwards: a top line at 100 with an
// adjustment of -20 gives 80. When it returns false, top and bottom keep the caller's values.
bool CBracket::GetEnds(CLayoutDC* dc, LONG& top, LONG& bottom) const {
    CStaff *first = nullptr, *last = nullptr;
    if (!FindStaves(first, last)) return false;
    CBracketItem* item = GetItem();
    top = first->GetTopLine() + (item ? item->GetTopAdjustment() : 0);
    bottom = last->GetLayoutBottom(dc) + (item ? item->GetBottomAdjustment() : 0);
    return true;
}

// ---- shapes ----

void CBracket::DrawBracket(CLayoutDC* dc, LONG top, LONG bottom, DWORD state) {
    dc->DrawGlyph(kBracketTop, 0, top, state);
    dc->DrawGlyph(kBracketBottom, 0, bottom, state);
    LONG pixel = OnePixel(dc);
    // The thick line is a filled rectangle that takes only its width from the glyph, so it fits
    // any height. With a pixel of 3 units and a glyph 12 wide it runs from x = 3 to 18, and the
    // thin line at x = 0 closes its left side.
    dc->FillRect(CRect(pixel, top, dc->GetGlyphBox(kBracketLine).Width() + 2 * pixel, bottom), state);
    dc->DrawLine(0, top, 0, bottom, state);
}

// Glyph boxes are relative to the point where the glyph is drawn, so the hooks' reach beyond both
// ends is added here.
CRect CBracket::GetBracketBounds(CLayoutDC* dc, LONG top, LONG bottom) {
    CRect upper = dc->GetGlyphBox(kBracketTop);
    CRect lower = dc->GetGlyphBox(kBracketBottom);
    return CRect(0, top + upper.top, upper.Width(), bottom + lower.bottom);
}

// The template describes the lower half only: point 0 is the tip at mid-height and point 9 the
// bottom end. The same points mirrored about the middle then give the upper half.
void CBracket::DrawBrace(CLayoutDC* dc, LONG top, LONG bottom, DWORD state) {
    LONG mid = (top + bottom) / 2;
    LONG half = std::abs(bottom - top) / 2;
    // The 64-bit type carries over to the products below; half times a template height can exceed
    // 32 bits for a very tall brace.
    const std::int64_t r = kBraceReference;
    LONG width = 7 * dc->GetNoteheadWidth() / 10;
    std::vector<CPoint> points(kBraceTemplate.size());
    for (size_t i = 0; i < kBraceTemplate.size(); ++i) {
        std::int64_t yi = kBraceTemplate[i].y;
        std::int64_t y;
        // The control points next to the tip and next to the end do not scale with the rest, so
        // the curves there stay tight. With half = 1000, point 4 lies 18 below the middle instead
        // of 147, and point 10 lies 927 below it instead of 853.
        if (i == 4 || i == 14)
            y = mid + half * yi / (8 * r);
        else if (i == 8 || i == 10)
            y = mid + half - half * (r - yi) / (2 * r);
        else
            y = mid + half * yi / r;
        points[i] = CPoint(static_cast<LONG>(std::int64_t(width) * kBraceTemplate[i].x / 594), static_cast<LONG>(y));
    }
    dc->FillBezierPath(points, state);
    // Reflects each point about mid, which sends mid + half to mid - half while x stays the same.
    for (CPoint& p : points) p.y = 2 * mid - p.y;
    dc->FillBezierPath(points, state);
}

CRect CBracket::GetBraceBounds(CLayoutDC* dc, LONG top, LONG bottom) {
    // Repeats the width formula of DrawBrace, so the two must change together.
    return CRect(0, top, 7 * dc->GetNoteheadWidth() / 10, bottom);
}

// ---- COndrel ----

COndrel* CBracket::GetParent() const { return m_system; }

void CBracket::GetOffset(CPoint& offset) const { offset = CPoint(m_x, 0); }

// Covers the symbol alone; the group name that DrawSelf puts to its left is not included. The
// overhang has to match the one DrawSelf passes to DrawBracket.
void CBracket::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    CLayoutDC* layout = AsLayoutDC(dc);
    LONG top = 0, bottom = 0;
    if (!GetEnds(layout, top, bottom)) {
        bounds = CRect();
        return;
    }
    bounds = GetType() == kSquareBracket ? GetBracketBounds(layout, top - kBracketOverhang, bottom + kBracketOverhang)
                                         : GetBraceBounds(layout, top, bottom);
}

void CBracket::AccumulateSides(CAccumulateSide& info) {
    CRect r;
    GetBounds(r, info.m_dc, 0, false);
    // A bracket without visible staves has an empty rectangle and so claims no room.
    if (!r.IsRectEmpty()) info.AddRect(r.left, r.top, r.right, r.bottom);
}

// The object is gone on return. With detach it first leaves the system's list; without it, the
// caller must drop any pointer it still holds.
void CBracket::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach && m_system) m_system->RemoveBracket(this);
    delete this;
}

void CBracket::DrawSelf(COndrelDC* dc) {
    CLayoutDC* layout = AsLayoutDC(dc);
    CStaff *first = nullptr, *last = nullptr;
    if (!FindStaves(first, last) || !first->GetTrack() || !last->GetTrack()) return;
    LONG top = 0, bottom = 0;
    // The result needs no check because FindStaves has just succeeded, and that also guarantees
    // that m_system is not null below.
    GetEnds(layout, top, bottom);
    if (GetType() == kSquareBracket)
        DrawBracket(layout, top - kBracketOverhang, bottom + kBracketOverhang, m_state);
    else
        DrawBrace(layout, top, bottom, m_state);

    // Mode 0 shows the long name, mode 2 none, and any other mode the short one as ShownShortName
    // decides it.
    LONG mode = m_system->GetNamesMode();
    CStaffArrangement* part = m_system->GetPart();
    if (mode != 2 && part) {
        std::string name = mode == 0 ? GetLongGroupName() : ShownShortName(GetLongGroupName(), GetShortGroupName());
        if (!name.empty()) {
            // x is relative to the bracket. Right-aligned names end 64 units before it; with a
            // header width of 400 centred names are centred at -232, and with an indent of 20
            // left-aligned names start at -380.
            int align = part->GetInstrumentNameAlign();
            LONG x;
            CTextAlign how = CTextAlign::Left;
            if (align == kAlignRight) {
                x = -64;
                how = CTextAlign::Right;
            } else if (align == kAlignCentre) {
                x = -(m_system->GetHeaderWidth() + 64) / 2;
                how = CTextAlign::Centre;
            } else {
                x = m_system->GetBracketIndent() - m_system->GetHeaderWidth();
            }
            LONG font = GetNameFontIndex(GetSongFontManager(), part);
            layout->DrawText(font, x, (top + bottom) / 2, name, how, m_state);
        }
    }
    // Handles belong to editing on the screen: they are left out when printing and when the
    // bracket is not selected.
    if (!dc->IsPrinting() && HasFlags(kOndrelSelected))
        for (LONG i = 0; i < 2; ++i) {
            CPoint p;
            DWORD word = 0;
            if (GetHandlePos(dc, i, p, word)) DrawHandle(dc, p.x, p.y, true, true);
        }
}

bool CBracket::GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) {
    if (index != 0 && index != 1) KE_INTERNAL_ERROR();
    word = 0;
    CLayoutDC* layout = AsLayoutDC(dc);
    LONG top = 0, bottom = 0;
    if (!GetEnds(layout, top, bottom)) return false;
    CRect bounds;
    GetBounds(bounds, dc, 0, false);
    // The handle size is fixed in device pixels, so it is converted here and stays the same on
    // screen at any zoom.
    CRect handle = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
    LONG x = bounds.Width() / 2 - handle.Width() / 2;
    // Handle 0 sits just above the top end and handle 1 just below the bottom end, both centred on
    // the symbol. CommitDrag relies on the same numbering.
    pos = index == 0 ? CPoint(x, top - handle.Height()) : CPoint(x, bottom);
    return true;
}

void CBracket::BeginDrag(COndrelDragRecord&, COndrelDC*) {}

bool CBracket::DragHandle(COndrelDC*, COndrelDragRecord& drag, LONG x, LONG y, DWORD, DWORD, DWORD, LONG& outWord,
                          DWORD, DWORD) {
    CBracketItem* item = GetItem();
    // The movement since the previous call, not since the start, because it is added to an
    // adjustment that already holds the earlier steps. With grab.y 4 and current.y 200, y = 210
    // gives 6 and then y = 215 gives 5.
    LONG dy = y - drag.grab.y - drag.current.y;
    drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
    outWord = 1;
    // A call without vertical movement stops here and writes nothing to the item or the undo
    // manager.
    if (!item || dy == 0) return true;
    if (drag.handleIndex == 0)
        item->SetTopAdjustment(UndoOf(this), item->GetTopAdjustment() + dy);
    else
        item->SetBottomAdjustment(UndoOf(this), item->GetBottomAdjustment() + dy);
    return true;
}

// The order matters: the last movement is applied, CommitDrag snaps the end to a staff, and only
// then are the drag and the score's edit closed, so that both changes fall inside the edit.
// DragHandle returns true on each path, and so does this.
bool CBracket::FinishDrag(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                          LONG& outWord, DWORD w4, DWORD w5) {
    bool moved = DragHandle(dc, drag, x, y, w1, w2, w3, outWord, w4, w5);
    CommitDrag(drag.handleIndex, y - drag.grab.y, AsLayoutDC(dc));
    EndDrag(dc, w1, w2, w3, w4, w5, 0);
    if (CScore* score = FindScore()) score->EndEdit(10000, true);
    return moved;
}

void CBracket::CommitDrag(LONG handle, LONG droppedY, CLayoutDC* dc) {
    if (handle != 0 && handle != 1) KE_INTERNAL_ERROR();
    CBracketItem* item = GetItem();
    CStaffArrangement* part = m_system ? m_system->GetPart() : nullptr;
    if (!item || !part) return;
    // Staves are compared by their tops, so a dropped bottom end is first raised by one staff
    // height. With tops at 0 and 200 and a height of 60, a drop at 250 becomes 190 and picks the
    // second staff.
    LONG target = handle == 1 ? droppedY - dc->GetStaffHeight() : droppedY;
    CStaff* nearest = nullptr;
    LONG best = 0;
    for (CStaff* s : m_system->GetStaves()) {
        if (s->IsHiddenInSystem()) continue;
        LONG d = std::abs(s->GetAbsoluteTop() - target);
        // The strict comparison keeps the earlier staff when two are equally near.
        if (!nearest || d < best) nearest = s, best = d;
    }
    if (!nearest) return;
    // FindStaves ignores conductor tracks, so an end dropped there moves to the next visible
    // ordinary staff. If none follows, the conductor staff remains the choice.
    if (nearest->IsConductorStaff())
        for (CStaff* s = m_system->GetStaffAfter(nearest); s; s = m_system->GetStaffAfter(s))
            if (!s->IsConductorStaff() && !s->IsHiddenInSystem()) {
                nearest = s;
                break;
            }
    CTrack* dropped = nearest->GetTrack();
    CUndoManager* undo = UndoOf(this);
    // Read before the setters below overwrite them; a group that gets turned round needs the old
    // ends.
    CTrack* oldFirst = item->GetFirstTrack();
    CTrack* oldLast = item->GetLastTrack();
    if (handle == 1) {
        item->SetLastTrack(undo, dropped);
        // The end now sits on a staff, so the free shift gathered by DragHandle is cleared. The
        // adjustment of the other end is kept.
        item->SetBottomAdjustment(undo, 0);
    } else {
        item->SetFirstTrack(undo, dropped);
        item->SetTopAdjustment(undo, 0);
    }
    CTrack* first = item->GetFirstTrack();
    CTrack* last = item->GetLastTrack();
    // A group of one track is valid and needs no turning. For tracks A to D with the group C to D,
    // dropping the bottom handle on A leaves first = C and last = A; A then becomes the first
    // track, and the last is the neighbour that FindAdjacentTrack gives for C.
    if (first != last && !part->IsTrackBefore(first, last)) {
        // The group was dragged past its other end: turn it round.
        if (handle == 1) {
            item->SetLastTrack(undo, part->FindAdjacentTrack(oldFirst, 0, 1, 0));
            item->SetFirstTrack(undo, dropped);
        } else {
            item->SetFirstTrack(undo, part->FindAdjacentTrack(oldLast, 1, 1, 0));
            item->SetLastTrack(undo, dropped);
        }
    }
    Relayout(this);
}

// ---- handle ----

COndrelPtr* CBracket::CreatePtr() { return new CBracketPtr(this); }

// Remembers the system's first measure and the item link rather than the CBracket itself, so the
// handle does not depend on that object staying alive.
CBracketPtr::CBracketPtr(CBracket* bracket)
    : COndrelPtr(bracket),
      m_firstMeasure(bracket->GetSystem() ? bracket->GetSystem()->GetFirstMeasure() : 0),
      m_engraved(bracket->GetEngrave()) {}

CBracketPtr::CBracketPtr(CScore* score, LONG firstMeasure, CEngraveLink* engraved)
    : COndrelPtr(score), m_firstMeasure(firstMeasure), m_engraved(engraved) {}

const CRuntimeClass* CBracketPtr::GetTargetClass() const { return RUNTIME_CLASS(CBracket); }

// Measure and item link decide equality; the score is not compared.
bool CBracketPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CBracketPtr*>(&other);
    return o && o->m_firstMeasure == m_firstMeasure && o->m_engraved == m_engraved;
}

// Searches the brackets of the system that FindSystemOfMeasure gives for the remembered measure.
// The link is compared by address and not dereferenced. Null means that there is no score, system
// or bracket list, or that no bracket there has this item.
COndrel* CBracketPtr::LookUp() const {
    auto* system = GetScore() ? dynamic_cast<CSystem*>(GetScore()->FindSystemOfMeasure(m_firstMeasure)) : nullptr;
    if (!system || !system->GetBrackets()) return nullptr;
    for (CBracket* bracket : system->GetBrackets()->GetBrackets())
        if (bracket->GetEngrave() == m_engraved) return bracket;
    return nullptr;
}

}  // namespace KE
