/*
 * Keeps one track's measures within one system, together with its endings, outlines and vertical
 * place. A measure's slot is its number less the system's first measure, and a slot may be empty.
 * Measures can be left waiting: the first lookup by GetMeasureAtSlot, or a walk that could meet
 * them, makes them and has the hooks build their rests. Distances set by dragging are stored in
 * the track measures' layout items for the current part, not in the staff. CStaffPtr finds a staff
 * again by track and measure instead of by address.
 */
#include "scrivel/layout/Staff.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/CellList.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/NameFont.h"
#include "scrivel/layout/ShortNames.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"

namespace KE {

IMPLEMENT_DYNAMIC(CStaff, COndrel)

namespace {
// Purpose of the staff and group names in the part's font table.
// Windows text alignments the part stores.
constexpr int kAlignRight = 2;
constexpr int kAlignCentre = 6;
}  // namespace

CStaff::CStaff(CSystem* system, CStaffDescription* description) : m_system(system), m_description(description) {}

CStaff::~CStaff() = default;

// Guards every use of a cell kind as an index or row key; a value outside 0 to kCellKindCount - 1
// is an internal error.
size_t CStaff::checked(LONG kind) {
    if (kind < 0 || kind >= kCellKindCount) KE_INTERNAL_ERROR();
    return static_cast<size_t>(kind);
}

bool CStaff::IsConductorStaff() const {
    CTrack* track = GetTrack();
    return track && track->IsConductor();
}

// The part that owns the staff's description comes before the one COndrel would give.
CStaffArrangement* CStaff::currentPart() const {
    if (m_description && m_description->GetOwner()) return m_description->GetOwner();
    return GetStaffArrangement();
}

// ---- measures ----

CMeasure* CStaff::AddMeasure(CMeasure* measure) {
    // The new measure always takes the next number: with a first measure of 5 and three slots it
    // is 8. A measure handed in must already carry that number, and is bound to this staff instead
    // of being made anew.
    LONG number = m_system ? m_system->GetFirstMeasure() + GetMeasureSlotCount() : GetMeasureSlotCount();
    // A measure of nothing kept as its state stays so: the staff measure reads it there.
    CTrackMeasure* tm = GetHeldTrackMeasure(number);
    if (measure) {
        if (measure->GetMeasureIndex() != number) KE_INTERNAL_ERROR();
        measure->Rebind(this, tm);
    } else {
        measure = new CMeasure(number, this, tm);
    }
    m_measures.push_back(measure);
    return measure;
}

// On demand the slots are only made, holding null until MakeMeasure fills them; otherwise measures
// are added until the count is reached. Neither way removes slots that are already there.
void CStaff::CreateMeasures(LONG count, bool onDemand) {
    ReserveMeasureSlots(count);
    if (onDemand)
        m_measures.resize(size_t(std::max<LONG>(count, GetMeasureSlotCount())));
    else
        while (GetMeasureSlotCount() < count) AddMeasure(nullptr);
}

// Gives the measure already in the slot or makes one, so calling it twice is harmless. It neither
// adds slots nor builds rests; a number outside the staff gives null.
CMeasure* CStaff::MakeMeasure(LONG number) {
    if (!m_system) return nullptr;
    const LONG slot = number - m_system->GetFirstMeasure();
    if (slot < 0 || slot >= GetMeasureSlotCount()) return nullptr;
    CMeasure* measure = m_measures[size_t(slot)];
    if (!measure) {
        measure = new CMeasure(number, this, GetHeldTrackMeasure(number));
        m_measures.set(size_t(slot), measure);
    }
    return measure;
}

CTrackMeasure* CStaff::GetHeldTrackMeasure(LONG number) const {
    CTrack* track = GetTrack();
    return track ? track->GetHeldMeasure(int(number)) : nullptr;
}

void CStaff::FillEmptySlots() {
    if (!m_system) return;
    for (LONG slot = 0; slot < GetMeasureSlotCount(); ++slot)
        if (!m_measures[size_t(slot)]) MakeMeasure(m_system->GetFirstMeasure() + slot);
}

void CStaff::MakeWaitingMeasures() {
    if (!m_measuresWait) return;
    // Cleared before the work starts: the hook may ask the staff for its measures, and
    // GetMeasureAtSlot would otherwise come back in here.
    m_measuresWait = false;
    FillEmptySlots();
    if (CLayoutHooks* hooks = m_system ? m_system->GetRestHooks() : nullptr) hooks->BuildStaffRests(*this);
}

// Tells whether a walk could find anything in measures not made yet. Deleting needs none of them,
// and clearing a highlight has nothing to clear there. A search by point needs them only near the
// staff; other walks get true.
bool CStaff::WalkSeesWaitingMeasures(CListDescendentInfo& walk) const {
    if (walk.GetKind() == COndrelWalkKind::Delete) return false;
    if (const auto* highlight = walk.As<COndrel::CHighlightDescendentObjects>())
        return highlight->m_mode != kFlagsClear;
    const auto* find = walk.As<COndrel::CFindOndrelAtAbsPoint>();
    CLayoutDC* dc = find ? dynamic_cast<CLayoutDC*>(find->m_dc) : nullptr;
    if (!dc) return true;
    // A rest of a measure of nothing stands on the staff's lines; a staff
    // height of room either side, as the mouse may be a little off.
    const LONG height = GetBottomLine(dc) - m_offset;
    // With a height of 256 and a tolerance of 20 the reach is 276, so points from 276 above the
    // top line to 532 below it count, widened by the staff's extents.
    const LONG reach = std::max<LONG>(height, 0) + std::abs(find->m_tolerance.y);
    const LONG top = GetAbsoluteTop();
    return find->m_point.y >= top - m_extentAbove - reach && find->m_point.y <= top + height + m_extentBelow + reach;
}

CMeasure* CStaff::GetMeasureAtSlot(LONG slot) const {
    if (slot < 0 || slot >= GetMeasureSlotCount()) return nullptr;
    // Made on first use: the measures are the staff's whether made yet or not.
    if (m_measuresWait) const_cast<CStaff*>(this)->MakeWaitingMeasures();
    return m_measures[static_cast<size_t>(slot)];
}

CMeasure* CStaff::GetMeasure(LONG number) const {
    if (!m_system) return nullptr;
    return GetMeasureAtSlot(number - m_system->GetFirstMeasure());
}

CMeasure* CStaff::GetMadeMeasure(LONG number) const {
    return m_system ? GetMadeMeasureAtSlot(number - m_system->GetFirstMeasure()) : nullptr;
}

// Empties the slot but keeps it, so the other measures keep their numbers. The measure is not
// deleted: the caller now has to put it back or delete it. Waiting measures are not made for this,
// so null may also mean an empty slot.
CMeasure* CStaff::TakeMeasure(LONG number) {
    if (!m_system) return nullptr;
    LONG slot = number - m_system->GetFirstMeasure();
    if (slot < 0 || slot >= GetMeasureSlotCount()) return nullptr;
    CMeasure* m = m_measures[static_cast<size_t>(slot)];
    m_measures.set(static_cast<size_t>(slot), nullptr);
    return m;
}

// The counterpart of TakeMeasure: the slot must exist and be empty, or it is an internal error.
// The measure is bound to this staff with no track measure given.
void CStaff::PutBackMeasure(CMeasure* measure) {
    if (!m_system) KE_INTERNAL_ERROR();
    LONG slot = measure->GetMeasureIndex() - m_system->GetFirstMeasure();
    if (slot < 0 || slot >= GetMeasureSlotCount() || m_measures[static_cast<size_t>(slot)]) KE_INTERNAL_ERROR();
    m_measures.set(static_cast<size_t>(slot), measure);
    measure->Rebind(this, nullptr);
}

CMeasure* CStaff::ReplaceMeasure(CMeasure* measure) {
    const size_t slot = m_measures.find(measure);
    if (slot == m_measures.size()) KE_INTERNAL_ERROR();
    auto* fresh = new CMeasure(measure->GetMeasureIndex(), this, measure->GetTrackMeasureCached());
    // The new measure goes into the slot before the old one is deleted. The deletion drops the old
    // measure from its staff, and by then it is no longer found, so the new one stays.
    m_measures.set(slot, fresh);
    measure->DeleteHierarchy(false, true, 0, 0);
    return fresh;
}

// Leaves an empty slot instead of closing the gap, since the slot gives the number. A measure that
// is not in the list is ignored.
void CStaff::DropMeasure(CMeasure* measure) {
    if (const size_t slot = m_measures.find(measure); slot < m_measures.size()) m_measures.set(slot, nullptr);
}

void CStaff::DeleteMeasures() {
    // Taken out first: a measure's deletion drops it from its staff.
    std::vector<CMeasure*> measures(m_measures.begin(), m_measures.end());
    m_measures.clear();
    for (CMeasure* m : measures)
        if (m) m->DeleteHierarchy(false, true, 0, 0);
}

// The remaining slots move to the front, so the system's first measure must move by the same count
// or every number would be off. No DeleteHierarchy is called for the measures dropped. The count
// is held between 0 and the number of slots.
void CStaff::DropFirstMeasures(LONG count) {
    count = std::min(count, GetMeasureSlotCount());
    m_measures.eraseFront(size_t(std::max<LONG>(count, 0)));
}

LONG CStaff::GetFirstMeasureNumber(bool expand) const {
    LONG first = m_system ? m_system->GetFirstMeasure() : 0;
    if (expand && m_system)
        if (CVerticalMeasure* vm = m_system->GetVerticalMeasure(first)) {
            // A column may stand for several measures. Expanded, the answer is the last one of
            // that span: a span from 5 with a count of 4 gives 8.
            LONG spanFirst = 0, count = 0;
            if (vm->GetMeasureNumber(spanFirst, count)) return spanFirst + count - 1;
        }
    return first;
}

// A staff without slots gives the first measure less one, so a loop from first to last runs zero
// times.
LONG CStaff::GetLastMeasureNumber() const {
    return (m_system ? m_system->GetFirstMeasure() : 0) + GetMeasureSlotCount() - 1;
}

void CStaff::RemoveEnding(COndrel* ending) {
    auto it = std::find(m_endings.begin(), m_endings.end(), ending);
    if (it == m_endings.end()) KE_INTERNAL_ERROR();
    m_endings.erase(it);
}

// ---- vertical geometry ----

LONG CStaff::GetLineCount(LONG) const {
    CTrack* track = GetTrack();
    // Five lines stand in both for a missing track and for a line count of 0 or less.
    LONG lines = track ? track->GetStaffLineCount() : 5;
    return lines > 0 ? lines : 5;
}

LONG CStaff::GetBottomLine(CLayoutDC* dc) const { return m_offset + dc->GetLineSpan(GetLineCount(-1)); }

// A staff of one line has no span between lines, so one line spacing is used to give it some
// height.
LONG CStaff::GetLayoutBottom(CLayoutDC* dc) const {
    return GetLineCount(-1) == 1 ? m_offset + dc->GetLineSpacing() : GetBottomLine(dc);
}

LONG CStaff::GetAbsoluteTop() const { return (m_system ? m_system->GetAbsoluteOrigin().y : 0) + m_offset; }

// Rounds to the nearest step of 32, halves upwards: 15 gives 0 and 16 gives 1. Division in C++
// cuts towards zero, so negative values take their own formula: -16 gives 0 and -17 gives -1.
LONG CStaff::YToStaffStep(LONG y) {
    LONG v = y + 16;
    return v >= 0 ? v / 32 : -((-v + 31) / 32);
}

// One shared empty region serves every kind without a row, so reading an outline never has to
// create one.
const CBlockRegion& CStaff::noRow(LONG kind) {
    checked(kind);
    static const CBlockRegion none;
    return none;
}

void CStaff::ClearOutlines() {
    m_rows.reset();
    m_top.RemoveAll();
    m_bottom.RemoveAll();
    if (m_stacked) m_stacked->topCopy.RemoveAll();
}

bool CStaff::HasEmptyOutlines() const {
    for (const SRow* r = m_rows.get(); r; r = r->next.get())
        if (!r->above.IsEmpty() || !r->below.IsEmpty()) return false;
    return m_top.IsEmpty() && m_bottom.IsEmpty();
}

// Rows are made when first written to and put at the head of the list. Existing rows keep their
// address, so a reference stays good until ClearOutlines drops the list.
CStaff::SRow& CStaff::row(LONG kind) {
    checked(kind);
    if (const SRow* r = findRow(kind)) return const_cast<SRow&>(*r);
    m_rows.reset(new SRow{kind, {}, {}, std::move(m_rows)});
    return *m_rows;
}

// A layer with an outline gives that outline's middle. An empty layer is placed between its
// neighbours: the nearest filled kind of higher number gives the bottom, the nearest of lower
// number the top. With no neighbours the values are 384 and 512, giving 448; with only a higher
// kind whose top is 200 they are 200 and 328, giving 264.
LONG CStaff::GetLayerMiddle(LONG layer, LONG side) const {
    auto outline = [&](LONG k) -> const CBlockRegion& { return side == 0 ? GetRowAbove(k) : GetRowBelow(k); };
    checked(layer);
    CRect r = outline(layer).GetBoundingRect();
    if (!outline(layer).IsEmpty()) return (r.top + r.bottom) / 2;
    LONG bottom = 384;
    for (LONG k = layer + 1; k < kCellKindCount; ++k)
        if (!outline(k).IsEmpty()) {
            bottom = outline(k).GetBoundingRect().top;
            break;
        }
    LONG top = bottom + 128;
    for (LONG k = layer - 1; k >= 0; --k)
        if (!outline(k).IsEmpty()) {
            top = outline(k).GetBoundingRect().bottom;
            break;
        }
    return (top + bottom) / 2;
}

// ---- staff spacing items ----

std::optional<LONG> CStaff::GetStaffSpacingItem() const {
    CStaffArrangement* part = currentPart();
    if (!part) return std::nullopt;
    // The measures of a staff may hold different values, so the most frequent one speaks for the
    // staff. Measures without an item for this part do not vote, and none at all gives no value,
    // which differs from a value of 0.
    std::vector<std::pair<LONG, LONG>> counts;  // value, count, in order met
    for (CMeasure* m : m_measures) {
        // A measure of nothing kept as its state has no layout item.
        CTrackMeasure* tm = m && !m->GetKeptState() ? m->GetTrackMeasureCached() : nullptr;
        if (!tm || !tm->FindLayoutItem(part, CreateMissing::No, nullptr)) continue;
        LONG value = tm->GetLayoutItemValue(part);
        auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == value; });
        if (it == counts.end())
            counts.emplace_back(value, 1);
        else
            ++it->second;
    }
    if (counts.empty()) return std::nullopt;
    auto best = counts.begin();
    // Only a strictly higher count wins, so a tie goes to the value met first: 0, 32, 32, 0 gives
    // 0.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return best->first;
}

bool CStaff::HasNoStaffSpacingItems() const { return !GetStaffSpacingItem().has_value(); }

// Writes the same value into every measure made so far, creating layout items where they are
// missing. Each change goes through the song's undo manager. Empty slots are passed over, and
// waiting measures are not made for it.
void CStaff::SetStaffSpacingItem(LONG value) {
    CStaffArrangement* part = currentPart();
    if (!part) return;
    for (CMeasure* m : m_measures)
        if (CTrackMeasure* tm = m ? m->GetTrackMeasureCached() : nullptr) {
            CTrackMeasureLayoutItem* item = tm->FindLayoutItem(part, CreateMissing::Yes, GetSongUndoManager());
            if (item) item->SetStaffOffset(GetSongUndoManager(), value);
        }
}

void CStaff::RemoveStaffSpacingItems() {
    CStaffArrangement* part = currentPart();
    if (!part) return;
    for (CMeasure* m : m_measures)
        if (CTrackMeasure* tm = m ? m->GetTrackMeasureCached() : nullptr)
            if (CTrackMeasureLayoutItem* item = tm->FindLayoutItem(part, CreateMissing::No, nullptr))
                tm->RemoveLayoutItem(GetSongUndoManager(), item);
}

// Adds to each measure's own adjustment, so differences between the measures survive, unlike
// SetStaffSpacingItem, which makes them all equal.
void CStaff::ShiftMeasureOffsets(LONG delta) {
    for (CMeasure* m : m_measures)
        if (CTrackMeasure* tm = m ? m->GetTrackMeasureCached() : nullptr)
            tm->SetSpacingAdjustment(GetSongUndoManager(), tm->GetSpacingAdjustment() + delta);
}

void CStaff::ClearMeasureExtras(bool onlyMarked) {
    for (CMeasure* m : m_measures) {
        if (!m) continue;
        // When only marked measures are wanted, a measure without a track measure is left alone
        // too, as nothing says it needs engraving.
        if (onlyMarked) {
            CTrackMeasure* tm = m->GetTrackMeasureCached();
            if (!tm || !tm->NeedsEngraving()) continue;
        }
        m->ClearCollectedObjects();
    }
}

void CStaff::DeleteObjectChains() {
    // One at a time, each taken off its list first: deleting a tie can take
    // its piece in a neighbouring measure off that measure's list as well.
    auto drain = [](CMeasure& m, const std::vector<COndrel*>& (CMeasure::*list)() const,
                    void (CMeasure::*remove)(COndrel*)) {
        while (!(m.*list)().empty()) {
            // The front is read again in each round, because the deletion before it may have
            // removed more than one entry.
            COndrel* o = (m.*list)().front();
            (m.*remove)(o);
            o->DeleteHierarchy(false, true, 0, 0);
        }
    };
    for (CMeasure* m : m_measures) {
        if (!m) continue;
        drain(*m, &CMeasure::GetTuplets, &CMeasure::RemoveTuplet);
        drain(*m, &CMeasure::GetBeams, &CMeasure::RemoveBeam);
        drain(*m, &CMeasure::GetTies, &CMeasure::RemoveTie);
        drain(*m, &CMeasure::GetFreeTexts, &CMeasure::RemoveFreeText);
    }
}

// A kept measure counts as 0, while one with neither kept state nor track measure is left out. The
// first value is taken as it is, so -10 and -4 give -4 and not 0; a kept measure beside them makes
// it 0.
LONG CStaff::GetMaxMeasureOffset() const {
    bool any = false;
    LONG best = 0;
    for (CMeasure* m : m_measures) {
        // A measure of nothing kept as its state has no adjustment.
        const bool kept = m && m->GetKeptState();
        const CTrackMeasure* tm = m && !kept ? m->GetTrackMeasureCached() : nullptr;
        if (!kept && !tm) continue;
        const LONG value = tm ? tm->GetSpacingAdjustment() : 0;
        best = any ? std::max(best, value) : value;
        any = true;
    }
    return best;
}

// ---- COndrel ----

COndrel* CStaff::GetParent() const { return m_system; }

CTrack* CStaff::GetTrack() const { return m_description ? m_description->GetTrack() : nullptr; }

bool CStaff::GetLocation(CLocation& location) const {
    location.InitAtMeasureStart(GetFirstMeasureNumber(false));
    return true;
}

// Relative to the system; the staff's own origin lies on its top line.
void CStaff::GetOffset(CPoint& offset) const { offset = CPoint(0, m_offset); }

void CStaff::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    LONG width = m_system ? m_system->GetStaffWidth() : 0;
    // Runs from the extent above the top line to the extent below it, both measured from that
    // line, across the system's whole staff width.
    bounds = CRect(0, -m_extentAbove, width, m_extentBelow);
}

bool CStaff::ForEachChild(CListDescendentInfo& walk) {
    // A drawing walk comes here only for the staves it draws.
    if (m_measuresWait && WalkSeesWaitingMeasures(walk)) MakeWaitingMeasures();
    // Taken first, so that a visit may change the lists; a staff of a few
    // measures (every resting staff a walk passes) needs no heap block.
    CInlineList<COndrel*, 16> order;
    // Forward goes through the measures and then the endings; backward is the exact reverse,
    // endings first. Empty slots are left out, and the first visit that returns false ends the
    // walk.
    if (walk.m_forward) {
        for (CMeasure* m : m_measures)
            if (m) order.push_back(m);
        for (COndrel* e : m_endings) order.push_back(e);
    } else {
        for (auto it = m_endings.rbegin(); it != m_endings.rend(); ++it) order.push_back(*it);
        for (size_t slot = m_measures.size(); slot-- > 0;)
            if (CMeasure* m = m_measures[slot]) order.push_back(m);
    }
    for (COndrel* o : order)
        if (!walk.Visit(o)) return false;
    return true;
}

// With detach set the staff first leaves its system, which must exist; a caller that passes false
// has to see to the system's list itself. The object deletes itself at the end, so nothing may use
// the staff after this call.
void CStaff::DeleteHierarchy(bool detach, bool deleteChildren, LONG, LONG) {
    if (detach) {
        if (!m_system) KE_INTERNAL_ERROR();
        m_system->RemoveStaff(this);
    }
    if (deleteChildren) {
        DeleteMeasures();
        std::vector<COndrel*> endings;
        // Swapped out so that the staff's own list is already empty while the endings are deleted.
        endings.swap(m_endings);
        for (COndrel* e : endings) e->DeleteHierarchy(false, true, 0, 0);
    }
    delete this;
}

// Draws the staff's name left of the staff, and its handle. Names mode 2 shows no name, mode 1 the
// short one, other modes the full one. Leaving early for want of a name also leaves out the
// handle.
void CStaff::DrawSelf(COndrelDC* dc) {
    if (!m_system || m_system->GetNamesMode() == 2) return;
    CStaffArrangement* part = currentPart();
    CTrack* track = GetTrack();
    if (!part || !track) return;
    bool grouped = m_system->HasGroupNameFor(this);
    bool beside = part->GetShortNameBesideGroupLabel() != 0;
    // A group's name stands in for the names of its staves unless the part wants short names
    // beside it; those are then aligned right, whatever the part's own setting.
    if (grouped && !beside) return;
    int align = part->GetInstrumentNameAlign();
    std::string text;
    if ((beside && grouped) || m_system->GetNamesMode() == 1) {
        text = ShownShortName(*track);
        if (beside && grouped) align = kAlignRight;
    } else {
        text = track->GetName();
    }
    if (text.empty()) return;
    // All three places lie left of the staff, so x is negative. With a header width of 600 and a
    // bracket indent of 40, right-aligned text ends at -104, centred text has its middle at -352
    // and left-aligned text starts at -600.
    LONG x;
    CTextAlign how = CTextAlign::Left;
    if (align == kAlignRight) {
        x = -(m_system->GetBracketIndent() + 64);
        how = CTextAlign::Right;
    } else if (align == kAlignCentre) {
        x = -((m_system->GetHeaderWidth() + m_system->GetBracketIndent() + 64) / 2);
        how = CTextAlign::Centre;
    } else {
        x = -m_system->GetHeaderWidth();
    }
    LONG font = GetNameFontIndex(GetSongFontManager(), part);
    AsLayoutDC(dc)->DrawText(font, x, 0, text, how, m_state);
    CPoint handle;
    DWORD word = 0;
    if (GetHandleCount() > 0 && HasEnabledHandles() && GetHandlePos(dc, 0, handle, word))
        DrawHandle(dc, handle.x, handle.y, HasFlags(kOndrelSelected), HasFlags(kOndrelSelected));
}

LONG CStaff::GetHandleCount() const {
    if (!m_system || IsConductorStaff()) return 0;
    // The first staff of a system has no handle, so only the staves below it can be dragged.
    return m_system->GetFirstStaff() == this ? 0 : 1;
}

bool CStaff::GetHandlePos(COndrelDC* dc, LONG, CPoint& pos, DWORD& word) {
    word = 0;
    if (GetHandleCount() == 0) return false;
    // The handle's size is given in device pixels; converted to logical units and halved, it
    // centres the handle on the left end of the top line.
    CRect size = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
    pos = CPoint(-size.Width() / 2, -size.Height() / 2);
    return true;
}

// Moves the staff at once and adds up the distance for EndDrag; the horizontal part is ignored.
void CStaff::MoveBy(LONG, LONG dy, COndrelDC*, LONG& outFlag, DWORD) {
    m_offset += dy;
    m_dragged += dy;
    outFlag = 1;
}

void CStaff::EndDrag(COndrelDC*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {
    LONG dragged = m_dragged;
    // Reset before anything else, so the next drag starts from 0. A drag that ends where it began
    // returns below without creating layout items.
    m_dragged = 0;
    if (dragged == 0) return;
    // The distance is added to the staff's most frequent value and written to all its made
    // measures: 64 dragged by 30 stores 94 in each, even where a measure held another value.
    SetStaffSpacingItem(GetStaffSpacingItem().value_or(0) + dragged);
}

// ---- handle ----

COndrelPtr* CStaff::CreatePtr() { return new CStaffPtr(this); }

// Remembers the track and the system's first measure instead of relying on the staff's address, so
// a staff laid out anew can be found again.
CStaffPtr::CStaffPtr(CStaff* staff)
    : COndrelPtr(staff),
      m_track(staff->GetTrack()),
      m_firstMeasure(staff->GetSystem() ? staff->GetSystem()->GetFirstMeasure() : 0) {}

CStaffPtr::CStaffPtr(CScore* score, CTrack* track, LONG firstMeasure)
    : COndrelPtr(score), m_track(track), m_firstMeasure(firstMeasure) {}

const CRuntimeClass* CStaffPtr::GetTargetClass() const { return RUNTIME_CLASS(CStaff); }

// Two handles are equal when track and first measure agree; the score is not compared.
bool CStaffPtr::IsEqual(const COndrelPtr& other) const {
    const auto* o = dynamic_cast<const CStaffPtr*>(&other);
    return o && o->m_track == m_track && o->m_firstMeasure == m_firstMeasure;
}

// Looks the staff up in the score as it is laid out now. The measure found with it is not used,
// and without a score the result is null.
COndrel* CStaffPtr::LookUp() const {
    COndrel* staff = nullptr;
    COndrel* measure = nullptr;
    if (GetScore()) GetScore()->FindTrackMeasure(m_firstMeasure, m_track, staff, measure);
    return staff;
}

}  // namespace KE
