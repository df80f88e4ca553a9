/*
 * Holds one system of a page as a run of consecutive measures crossed with an ordered list of
 * staves, and answers lookups by measure, staff and track. Measure slots are addressed by their
 * distance from m_first, so measures must arrive in score order. Changes to the staff list also
 * update each staff's stored index and the track index, on which the lookups rely. The staff
 * distance and the system offset are not kept here but read from and written to the conductor's
 * measures. Dragging a handle adds up the movement, and finishing the drag writes it to those
 * measures.
 */
#include "scrivel/layout/System.h"

#include <algorithm>
#include <array>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/ControllerGraph.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageLayoutState.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_DYNAMIC(CSystem, COndrel)

namespace {
enum { kStaffDistance = 0, kSystemOffset = 1 };
// At most this many distinct values are counted for a system's layout value.
constexpr size_t kMaxDistinctValues = 20;
}  // namespace

CSystem::CSystem(CPage* page, CStaffArrangement* part, LONG firstMeasure)
    : m_page(page), m_part(part), m_first(firstMeasure) {
    m_measures.reserve(12);
}

CSystem::~CSystem() = default;

// ---- vertical measures ----

CVerticalMeasure* CSystem::GetVerticalMeasure(LONG measure) const {
    // Null can mean two things: the measure lies outside this system, or its slot was emptied by
    // TakeVerticalMeasure.
    if (!HoldsMeasure(measure)) return nullptr;
    return m_measures[static_cast<size_t>(measure - m_first)];
}

CVerticalMeasure* CSystem::GetVerticalMeasureAt(LONG index) const {
    if (index < 0 || index >= GetMeasureCount()) KE_INTERNAL_ERROR();
    return m_measures[static_cast<size_t>(index)];
}

void CSystem::AddVerticalMeasure(CVerticalMeasure* measure) {
    // Measures can only be appended without a gap: a system that starts at measure 5 and holds
    // three accepts measure 8 next.
    if (measure->GetMeasureIndex() != m_first + GetMeasureCount()) KE_INTERNAL_ERROR();
    measure->SetSystem(this);
    m_measures.push_back(measure);
}

CVerticalMeasure* CSystem::TakeVerticalMeasure(LONG measure) {
    if (!HoldsMeasure(measure)) return nullptr;
    // A reference to the slot, so that it is emptied in place; erasing it would shift the later
    // measures away from their distance to m_first.
    CVerticalMeasure*& slot = m_measures[static_cast<size_t>(measure - m_first)];
    CVerticalMeasure* taken = slot;
    slot = nullptr;
    return taken;
}

void CSystem::PutBackVerticalMeasure(CVerticalMeasure* measure) {
    LONG m = measure->GetMeasureIndex();
    // A measure goes back only into the slot it left empty; an occupied slot would lose its
    // measure.
    if (!HoldsMeasure(m) || m_measures[static_cast<size_t>(m - m_first)]) KE_INTERNAL_ERROR();
    m_measures[static_cast<size_t>(m - m_first)] = measure;
    measure->SetSystem(this);
}

void CSystem::DropFirstMeasures(LONG count) {
    count = std::min(count, GetMeasureCount());
    // The measures to be dropped must have been taken out before, because erasing a filled slot
    // would lose the pointer to its measure.
    for (LONG i = 0; i < count; ++i)
        if (m_measures[static_cast<size_t>(i)]) KE_INTERNAL_ERROR();
    m_measures.erase(m_measures.begin(), m_measures.begin() + count);
    // The first measure moves along with the erased slots: dropping 2 from a system that starts at
    // 5 makes it start at 7, and measure 7 is then in slot 0. The staves drop the same number to
    // stay in step.
    m_first += count;
    for (CStaff* staff : m_staves) staff->DropFirstMeasures(count);
}

bool CSystem::GetMeasureEdges(LONG measure, LONG& left, LONG& right) const {
    CVerticalMeasure* vm = GetVerticalMeasure(measure);
    if (!vm) return false;
    // A measure begins where the one before it ends. The first measure begins at 0, and so does
    // one whose predecessor's slot is empty.
    CVerticalMeasure* previous = measure > m_first ? GetVerticalMeasure(measure - 1) : nullptr;
    left = previous ? previous->GetRightX() : 0;
    right = vm->GetRightX();
    return true;
}

// ---- staves ----

void CSystem::AddStaff(CStaff* staff, CStaff* before) {
    staff->SetSystem(this);
    // A `before` that is not in this system is not found, so the staff is then appended as if none
    // had been given.
    auto it = before ? std::find(m_staves.begin(), m_staves.end(), before) : m_staves.end();
    it = m_staves.insert(it, staff);
    renumberStaves(it);
    // The index names the first staff of each track.
    auto [known, added] = m_staffOfTrack.emplace(staff->GetTrack(), staff);
    // emplace leaves an existing entry alone. If the known staff is not found ahead of the new
    // one, the new one comes first and takes over the entry.
    if (!added && std::find(m_staves.begin(), it, known->second) == it) known->second = staff;
}

void CSystem::ReserveStaves(size_t count) {
    m_staves.reserve(count);
    m_staffOfTrack.reserve(count);
}

void CSystem::RemoveStaff(CStaff* staff) {
    auto it = std::find(m_staves.begin(), m_staves.end(), staff);
    if (it == m_staves.end()) KE_INTERNAL_ERROR();
    // erase returns the place of the following staff, from which the numbers have to be closed up.
    it = m_staves.erase(it);
    staff->m_indexInSystem = -1;
    renumberStaves(it);
    staff->SetSystem(nullptr);
    const CTrack* track = staff->GetTrack();
    // Only when the removed staff was the one named for its track does the entry change; the next
    // staff of that track in system order then takes its place, if there is one.
    if (auto known = m_staffOfTrack.find(track); known != m_staffOfTrack.end() && known->second == staff) {
        m_staffOfTrack.erase(known);
        for (CStaff* s : m_staves)
            if (s->GetTrack() == track) {
                m_staffOfTrack.emplace(track, s);
                break;
            }
    }
}

void CSystem::DropHiddenStaves() {
    std::vector<CStaff*> kept, hidden;
    for (CStaff* s : m_staves) (s->HasFlags(kOndrelLeftOutByLayout) ? hidden : kept).push_back(s);
    if (hidden.empty()) return;
    // The staff list, the numbers and the track index are all rebuilt before the first hidden
    // staff is deleted, so a lookup made during the deletions finds only the kept staves.
    m_staves.swap(kept);
    renumberStaves(m_staves.begin());
    std::unordered_map<const CTrack*, CStaff*> staffOfTrack;
    staffOfTrack.reserve(m_staves.size());
    // The staves go in system order and emplace ignores a known key, so the first staff of each
    // track is the one recorded.
    for (CStaff* s : m_staves) staffOfTrack.emplace(s->GetTrack(), s);
    m_staffOfTrack.swap(staffOfTrack);
    // Last first: a slice chains its objects newest first, so each staff's
    // cells then stand near the front of their chains.
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
        (*it)->m_indexInSystem = -1;
        (*it)->DeleteHierarchy(false, true, 0, 0);
    }
}

CStaff* CSystem::FindStaffOfTrack(const CTrack* track) const {
    // Every staff measure of a system of many staves is looked up by its
    // track; a staff whose track changed since it came is looked for in order.
    if (auto known = m_staffOfTrack.find(track); known != m_staffOfTrack.end() && known->second->GetTrack() == track)
        return known->second;
    for (CStaff* s : m_staves)
        if (s->GetTrack() == track) return s;
    return nullptr;
}

// The position is the one-based number of the staff that GetNextStaff returns next, and 0 marks
// the end. With three staves it runs 2, 3, 0. Callers must stop at 0, since GetNextStaff treats it
// as an internal error.
CStaff* CSystem::GetFirstStaff(LONG& position) const {
    position = m_staves.size() > 1 ? 2 : 0;
    return GetFirstStaff();
}

CStaff* CSystem::GetNextStaff(LONG& position) const {
    if (position <= 0 || position > static_cast<LONG>(m_staves.size())) KE_INTERNAL_ERROR();
    CStaff* staff = m_staves[static_cast<size_t>(position - 1)];
    position = position < static_cast<LONG>(m_staves.size()) ? position + 1 : 0;
    return staff;
}

// The conductor staff may stand only at the top of the system; one found further down is an
// internal error. Null is returned when the system is empty or holds nothing but a conductor staff
// that was not asked for.
CStaff* CSystem::GetFirstTrackStaff(bool includeConductor) const {
    for (size_t i = 1; i < m_staves.size(); ++i)
        if (m_staves[i]->IsConductorStaff()) KE_INTERNAL_ERROR();
    if (m_staves.empty()) return nullptr;
    if (includeConductor || !m_staves.front()->IsConductorStaff()) return m_staves.front();
    return m_staves.size() > 1 ? m_staves[1] : nullptr;
}

// Hidden staves count here as well. A system without a track staff is an internal error, where
// GetFirstTrackStaff would return null.
CStaff* CSystem::GetFirstNonConductorStaff() const {
    for (CStaff* s : m_staves)
        if (!s->IsConductorStaff()) return s;
    KE_INTERNAL_ERROR();
}

// The loop runs on after the match because `count` must cover the whole system. For a hidden or
// foreign staff the result is false and `index` is left as it was.
bool CSystem::GetVisibleStaffIndex(const CStaff* staff, LONG& index, LONG& count) const {
    bool found = false;
    count = 0;
    for (CStaff* s : m_staves) {
        if (s->IsHiddenInSystem()) continue;
        if (s == staff) {
            index = count;
            found = true;
        }
        ++count;
    }
    return found;
}

CStaff* CSystem::GetFirstVisibleStaff() const {
    for (CStaff* s : m_staves)
        if (!s->IsConductorStaff() && !s->IsHiddenInSystem()) return s;
    return nullptr;
}

// Unlike GetFirstVisibleStaff this accepts the conductor staff, so when no track staff is shown
// the first can be null while the last is not. Callers check both.
CStaff* CSystem::GetLastVisibleStaff() const {
    for (auto it = m_staves.rbegin(); it != m_staves.rend(); ++it)
        if (!(*it)->IsHiddenInSystem()) return *it;
    return nullptr;
}

CStaff* CSystem::GetStaffAfter(const CStaff* staff) const {
    const LONG i = GetStaffIndex(staff);
    if (i < 0 || size_t(i) + 1 >= m_staves.size()) return nullptr;
    return m_staves[size_t(i) + 1];
}

CStaff* CSystem::GetStaffBefore(const CStaff* staff) const {
    const LONG i = GetStaffIndex(staff);
    return i > 0 ? m_staves[size_t(i) - 1] : nullptr;
}

CStaff* CSystem::GetVisibleStaffAfter(const CStaff* staff) const {
    for (CStaff* s = GetStaffAfter(staff); s; s = GetStaffAfter(s))
        if (!s->IsHiddenInSystem()) return s;
    return nullptr;
}

// The stored index is believed only if the list holds this very staff at that place. A staff of
// another system therefore yields -1 instead of a wrong number, and no search is needed.
LONG CSystem::GetStaffIndex(const CStaff* staff) const {
    if (!staff) return -1;
    const LONG i = staff->m_indexInSystem;
    return i >= 0 && size_t(i) < m_staves.size() && m_staves[size_t(i)] == staff ? i : -1;
}

// Finds the last piece that starts at or before the staff, which needs the pieces in ascending
// order of firstStaff. With pieces starting at 0, 4 and 9, staff 5 is in piece 1. A staff not in
// this system gets piece 0, as does any staff when there are no pieces.
LONG CSystem::GetPagePieceOf(const CStaff* staff) const {
    const LONG index = GetStaffIndex(staff);
    LONG piece = 0;
    while (index >= 0 && size_t(piece + 1) < m_pieces.size() && m_pieces[size_t(piece + 1)].firstStaff <= index)
        ++piece;
    return piece;
}

// Staves ahead of `from` are not touched, so their numbers must already be right.
void CSystem::renumberStaves(std::vector<CStaff*>::iterator from) {
    for (auto at = from; at != m_staves.end(); ++at) (*at)->m_indexInSystem = static_cast<LONG>(at - m_staves.begin());
}

LONG CSystem::CountShownStaves(bool conductorOnly, bool includeConductor) const {
    LONG n = 0;
    for (CStaff* s : m_staves) {
        if (s->IsHiddenInSystem()) continue;
        bool conductor = s->IsConductorStaff();
        // conductorOnly takes precedence: when it is set, includeConductor has no effect.
        if (conductorOnly ? conductor : (includeConductor || !conductor)) ++n;
    }
    return n;
}

// ---- brackets and spanning pieces ----

CBracketList& CSystem::GetOrCreateBrackets() {
    if (!m_brackets) m_brackets = std::make_unique<CBracketList>();
    return *m_brackets;
}

void CSystem::AddBracket(CBracket* bracket) { GetOrCreateBrackets().Add(bracket); }

void CSystem::BuildBracketList(CPageLayoutState& state) {
    if (!state.conductor || !state.hooks) return;
    // The measures before this one were looked at as their systems were laid
    // out; a group stored with the first measure applies from this system on.
    if (m_first > state.bracketSource)
        if (CConductorMeasure* first = state.conductor->GetMeasureAt(m_first);
            first && state.hooks->HasBrackets(*first))
            state.bracketSource = m_first;
    // The source measure is kept in the layout state and not in the system, so a bracket group
    // carries on through the following systems until another one's first measure replaces it. A
    // negative source means that none has been found so far.
    if (state.bracketSource < 0) return;
    CConductorMeasure* source = state.conductor->GetMeasureAt(state.bracketSource);
    if (!source) return;
    std::vector<CBracketItem*> items;
    state.hooks->GetBracketItems(*source, items);
    // Each system makes its own brackets from the shared items, and all are added before they are
    // laid out together. Without items no list is created and the indent keeps its value.
    for (CBracketItem* item : items) AddBracket(new CBracket(this, item));
    if (m_brackets) m_bracketIndent = -m_brackets->LayoutBrackets(state.part, state.dc);
}

void CSystem::RemoveBracket(CBracket* bracket) {
    if (!m_brackets) KE_INTERNAL_ERROR();
    m_brackets->Remove(bracket);
}

void CSystem::RemoveSpanningObject(COndrel* piece) {
    auto it = std::find(m_spanning.begin(), m_spanning.end(), piece);
    if (it == m_spanning.end()) KE_INTERNAL_ERROR();
    // The piece leaves the list before it is deleted, so that no later walk over the children
    // meets a dead pointer.
    m_spanning.erase(it);
    piece->DeleteHierarchy(false, true, 0, 0);
}

bool CSystem::HasGroupNameFor(const CStaff* staff) const {
    if (!m_brackets || m_namesMode == 2) return false;
    const LONG i = GetStaffIndex(staff);
    for (CBracket* b : m_brackets->GetBrackets()) {
        // Names mode 0 looks at the long group name and other modes at the short one; mode 2 has
        // already been answered with false. A bracket whose name for the mode is empty does not
        // count.
        if ((m_namesMode == 0 ? b->GetLongGroupName() : b->GetShortGroupName()).empty()) continue;
        CStaff *top = nullptr, *bottom = nullptr;
        if (!b->FindStaves(top, bottom)) continue;
        // Both end staves belong to the group. A staff outside this system has index -1 and so
        // falls before a top staff that is in it.
        if (i < GetStaffIndex(top) || i > GetStaffIndex(bottom)) continue;
        return true;
    }
    return false;
}

// ---- layout values ----

LONG CSystem::mostFrequent(int which) const {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return 0;
    // Asked for every object's offset while a page is drawn: no heap list.
    std::array<std::pair<LONG, LONG>, kMaxDistinctValues> counts;
    size_t used = 0;
    for (LONG m = m_first; m <= GetLastMeasure(); ++m) {
        CConductorMeasure* cm = conductor->GetMeasureAt(m);
        if (!cm) continue;
        LONG value = which == kStaffDistance ? cm->GetSystemExtent(m_part) : cm->GetSystemOffset(m_part);
        // Only the first `used` entries hold counts, so the search ends there. Once the table is
        // full, further new values are ignored while those already in it go on being counted.
        auto it = std::find_if(counts.begin(), counts.begin() + used, [&](auto& c) { return c.first == value; });
        if (it != counts.begin() + used)
            ++it->second;
        else if (used < kMaxDistinctValues)
            counts[used++] = {value, 1};
    }
    if (used == 0) return 0;
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.begin() + used; ++it)
        if (it->second > best->second) best = it;
    return best->first;
}

LONG CSystem::GetStaffDistanceOverride(bool pageView) const { return pageView ? mostFrequent(kStaffDistance) : 0; }

LONG CSystem::GetSystemOffset(bool pageView) const { return pageView ? mostFrequent(kSystemOffset) : 0; }

// The value goes to every conductor measure of the system, with the undo manager passed along, so
// that mostFrequent then finds just this one. A value of 0 stands for no override.
void CSystem::SetStaffDistanceOverride(LONG value) {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return;
    CUndoManager* undo = GetSongUndoManager();
    for (LONG m = m_first; m <= GetLastMeasure(); ++m)
        if (CConductorMeasure* cm = conductor->GetMeasureAt(m)) cm->SetSystemExtent(undo, m_part, value);
}

void CSystem::SetSystemOffset(LONG value) {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return;
    CUndoManager* undo = GetSongUndoManager();
    for (LONG m = m_first; m <= GetLastMeasure(); ++m)
        if (CConductorMeasure* cm = conductor->GetMeasureAt(m)) cm->SetSystemOffset(undo, m_part, value);
}

// Asks mostFrequent directly, without the page view switch of the two getters, so overrides are
// reported in any view.
bool CSystem::HasLayoutOverrides() const {
    return mostFrequent(kStaffDistance) != 0 || mostFrequent(kSystemOffset) != 0;
}

void CSystem::ClearLayoutOverrides() {
    SetStaffDistanceOverride(0);
    SetSystemOffset(0);
}

bool CSystem::HasKeepSystemWithPrevious() const {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return false;
    // One measure with the mark is enough here, in contrast to the layout values, where the most
    // frequent one decides.
    for (LONG m = m_first; m <= GetLastMeasure(); ++m)
        if (CConductorMeasure* cm = conductor->GetMeasureAt(m); cm && cm->HasKeepSystemWithPrevious(m_part))
            return true;
    return false;
}

void CSystem::SetMeasureLayoutsDone() {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return;
    for (LONG m = m_first; m <= GetLastMeasure(); ++m)
        if (CConductorMeasure* cm = conductor->GetMeasureAt(m)) cm->ClearLayoutState();
}

void CSystem::InvalidateMeasures() {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return;
    for (LONG m = m_first; m <= GetLastMeasure(); ++m)
        if (CConductorMeasure* cm = conductor->GetMeasureAt(m)) cm->SetLayoutMoved();
}

// ---- geometry ----

LONG CSystem::GetXOfLocation(const CLocation& location) const {
    // Locations outside the system are clamped: an earlier measure gives the left edge of the
    // first one, a later measure the right end of the system. An empty system or an emptied slot
    // gives 0.
    if (m_measures.empty()) return 0;
    if (location.m_measure < m_first) {
        CVerticalMeasure* vm = m_measures.front();
        return vm ? vm->GetLeftX() : 0;
    }
    if (location.m_measure > GetLastMeasure()) return m_rightEnd;
    CVerticalMeasure* vm = GetVerticalMeasure(location.m_measure);
    if (!vm) return 0;
    return vm->GetLeftX() + vm->GetXOfPosition(location.m_slice);
}

bool CSystem::GetXOfTime(CLayoutDC*, LONG tick, LONG& x) const {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor || m_measures.empty() || tick < 0) return false;
    CLocation location = conductor->GetLocationOfTick(tick);
    // A time outside this system is refused here, since GetXOfLocation would clamp it to an edge
    // and the caller could not tell. On failure `x` is left unset.
    if (!HoldsMeasure(location.m_measure)) return false;
    x = GetXOfLocation(location);
    return true;
}

// Measures from the top line of the first shown staff to the bottom line of the last. A shown
// conductor staff counts as well. A single staff has no distance to speak of and gives 0.
LONG CSystem::GetStaffStackHeight(CLayoutDC* dc) const {
    CStaff* first = nullptr;
    CStaff* last = nullptr;
    for (CStaff* s : m_staves) {
        if (s->IsHiddenInSystem()) continue;
        if (!first) first = s;
        last = s;
    }
    if (!first || first == last) return 0;
    return last->GetBottomLine(dc) - first->GetTopLine();
}

void CSystem::SetRect(LONG staffLeft, LONG top, LONG right, LONG bottom) {
    m_staffLeft = staffLeft;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

// ---- COndrel ----

COndrel* CSystem::GetParent() const { return m_page; }

bool CSystem::GetLocation(CLocation& location) const {
    if (CStaff* staff = GetFirstStaff()) return staff->GetLocation(location);
    location.InitAtMeasureStart(m_first);
    return true;
}

void CSystem::GetOffset(CPoint& offset) const {
    // INT_MAX marks a baseline that has not been set; it is replaced by 0 because adding an offset
    // to it could overflow.
    LONG baseline = m_baseline == INT_MAX ? 0 : m_baseline;
    offset = CPoint(m_staffLeft, baseline + GetSystemOffset(m_pageView));
}

void CSystem::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    // Bounds are relative to the system's own origin at the staff left and the baseline. With
    // m_top 100, m_bottom 500 and a top extent of 60 they run from -60 to 340, which keeps the
    // height of 400.
    bounds = CRect(0, -m_topExtent, m_right - m_staffLeft, m_bottom - m_top - m_topExtent);
}

bool CSystem::ForEachChild(CListDescendentInfo& walk) {
    // What reaches the cells through the time columns finds the rests of
    // the staves it may look at made; a drawing walk goes through the
    // staves first, and each staff it draws makes its own.
    if (m_restHooks && !(walk.GetKind() == COndrelWalkKind::Draw && walk.m_forward))
        for (CStaff* staff : m_staves)
            if (staff->MeasuresWait() && staff->WalkSeesWaitingMeasures(walk)) staff->MakeWaitingMeasures();
    // The children are gathered in a separate list, so a backward walk can reverse the order
    // without touching the members. Emptied measure slots are skipped.
    std::vector<COndrel*> order;
    order.insert(order.end(), m_staves.begin(), m_staves.end());
    for (CVerticalMeasure* vm : m_measures)
        if (vm) order.push_back(vm);
    if (m_brackets) order.insert(order.end(), m_brackets->GetBrackets().begin(), m_brackets->GetBrackets().end());
    order.insert(order.end(), m_spanning.begin(), m_spanning.end());
    if (!walk.m_forward) std::reverse(order.begin(), order.end());
    for (COndrel* o : order)
        if (!walk.Visit(o)) return false;
    return true;
}

void CSystem::DrawSelf(COndrelDC* dc) {
    if (auto graph = GetShownControllerGraph(*this)) DrawControllerGraphs(*this, *graph, AsLayoutDC(dc));
    // The spring and handles are an editing aid on the screen only.
    if (dc->IsPrinting() || !HasEnabledHandles()) return;
    for (LONG i = 0; i < GetHandleCount(); ++i) {
        CPoint p;
        DWORD word = 0;
        if (GetHandlePos(dc, i, p, word)) DrawHandle(dc, p.x, p.y, HasFlags(kOndrelSelected), false);
    }
    CLayoutDC* layout = AsLayoutDC(dc);
    CStaff* first = GetFirstVisibleStaff();
    CStaff* last = GetLastVisibleStaff();
    if (!first || !last || first == last) return;
    LONG x = -3 * 32;
    LONG top = first->GetTopLine();
    LONG bottom = last->GetBottomLine(layout);
    LONG half = layout->GetStaffHeight() / 2;
    // The loop below climbs by `half`, so a value of zero or less would never bring it to the top
    // line.
    if (half <= 0) return;
    DWORD state = HasFlags(kOndrelSelected) ? DWORD(kOndrelSelected) : DWORD(0);
    LONG y = bottom;
    bool left = true;
    // Each turn draws one bulge of the spring, by turns to the left and to the right, from the
    // bottom up. With half 64, top 0 and bottom 200, y goes 200, 136, 72, 8; the remaining 8 units
    // are closed by the straight line after the loop.
    while (y - half > top) {
        layout->DrawLine(x, y, x + (left ? -16 : 16), y - half / 2, state);
        layout->DrawLine(x + (left ? -16 : 16), y - half / 2, x, y - half, state);
        y -= half;
        left = !left;
    }
    layout->DrawLine(x, y, x, top, state);
}

// Handle 0 moves the whole system. Handle 1 changes the staff distance and exists only when at
// least two track staves are shown.
LONG CSystem::GetHandleCount() const { return CountShownStaves(false, false) >= 2 ? 2 : 1; }

bool CSystem::GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) {
    if (index < 0 || index >= GetHandleCount()) KE_INTERNAL_ERROR();
    word = 0;
    // The handle size is given in device units and converted, so handles keep their size on the
    // screen at any zoom. The returned position is the top left corner that centers the handle on
    // its point.
    CRect handle = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
    CStaff* first = GetFirstVisibleStaff();
    CStaff* last = GetLastVisibleStaff();
    if (!first || !last) return false;
    if (index == 0)
        pos = CPoint(GetStaffWidth() / 2 - handle.Width() / 2, first->GetTopLine() - handle.Height() / 2);
    else
        pos = CPoint(-3 * 32 - handle.Width() / 2, last->GetBottomLine(AsLayoutDC(dc)) - handle.Height() / 2);
    return true;
}

bool CSystem::IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex, CPoint parentOrigin) {
    if (HasEnabledHandles()) {
        // The sentinel means that the caller did not supply the parent's origin, so the absolute
        // origin has to be worked out in full.
        CPoint origin = IsOriginSentinel(parentOrigin) ? GetAbsoluteOrigin() : GetAbsoluteOrigin(parentOrigin);
        CRect size = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
        for (LONG i = 0; i < GetHandleCount(); ++i) {
            CPoint p;
            DWORD word = 0;
            if (!GetHandlePos(dc, i, p, word)) continue;
            // Handles are tested ahead of the system's general test, so where both would match,
            // the handle's index ends up in partIndex.
            CRect square(origin + p, CSize(size.Width(), size.Height()));
            if (RectsIntersect(square, rect)) {
                partIndex = i;
                return true;
            }
        }
    }
    return COndrel::IntersectsRect(dc, forHitTest, rect, partIndex, parentOrigin);
}

bool CSystem::DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD, DWORD, DWORD, LONG& outWord,
                         DWORD, DWORD) {
    // The first step of a drag records the top lines, for hidden staves too, so that m_dragStart
    // can be indexed like m_staves. The height is taken now because the preview is about to move
    // the staves.
    if (m_dragged == 0 && m_dragStart.empty()) {
        for (CStaff* s : m_staves) m_dragStart.push_back(s->GetTopLine());
        m_dragStartHeight = GetStaffStackHeight(AsLayoutDC(dc));
    }
    // drag.current holds the previous point less the grab offset, so each step adds just the new
    // movement. With a grab of 10 and current at 0, y = 15 adds 5 and y = 22 then adds 7, 12 in
    // all.
    m_dragged += y - drag.grab.y - drag.current.y;
    drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
    outWord = 1;
    if (drag.handleIndex == 1) {
        // Preview: the track staves spread evenly over the dragged distance.
        LONG shown = CountShownStaves(false, false);
        LONG k = 0;
        for (size_t i = 0; i < m_staves.size(); ++i) {
            CStaff* s = m_staves[i];
            if (s->IsHiddenInSystem() || s->IsConductorStaff()) continue;
            // The first staff stays and the last moves the full distance: three staves dragged by
            // 60 move 0, 30 and 60. Working from the recorded lines keeps repeated steps from
            // adding up.
            s->SetTopLine(m_dragStart[i] + (shown > 1 ? k * m_dragged / (shown - 1) : 0));
            ++k;
        }
    }
    return true;
}

bool CSystem::FinishDrag(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                         LONG& outWord, DWORD w4, DWORD w5) {
    // The release point counts as one more drag step, so the total reaches the final position.
    DragHandle(dc, drag, x, y, w1, w2, w3, outWord, w4, w5);
    LONG dragged = m_dragged;
    // Both drag members are reset, since DragHandle takes an empty record and a zero total as the
    // start of a new drag.
    m_dragged = 0;
    m_dragStart.clear();
    if (dragged != 0) {
        if (drag.handleIndex == 0) {
            SetSystemOffset(GetSystemOffset(true) + dragged);
        } else {
            // The override is the full height from first to last staff, not a difference. Without
            // one the height at the start of the drag is the base: 600 dragged by 40 stores 640.
            LONG current = GetStaffDistanceOverride(true);
            SetStaffDistanceOverride((current ? current : m_dragStartHeight) + dragged);
        }
    }
    EndDrag(dc, w1, w2, w3, w4, w5, 0);
    if (CScore* score = FindScore()) score->EndEdit(10000, true);
    return true;
}

void CSystem::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // With `detach` the system takes itself off its page first; a caller that passes false has to
    // see to the page's list itself.
    if (detach) {
        if (!m_page) KE_INTERNAL_ERROR();
        m_page->DetachSystem(this);
    }
    // Each list is swapped into a local one before its objects are deleted, so code reached during
    // the deletions finds the member empty and not half destroyed.
    std::vector<CStaff*> staves;
    staves.swap(m_staves);
    m_staffOfTrack.clear();
    for (CStaff* s : staves) {
        // The staff's link to this system is cut before it is deleted, so it cannot reach back
        // into a system that is being taken down.
        s->SetSystem(nullptr);
        s->DeleteHierarchy(false, true, 0, 0);
    }
    m_brackets.reset();
    std::vector<COndrel*> spanning;
    spanning.swap(m_spanning);
    for (COndrel* p : spanning) p->DeleteHierarchy(false, true, 0, 0);
    std::vector<CVerticalMeasure*> measures;
    measures.swap(m_measures);
    for (CVerticalMeasure* vm : measures)
        if (vm) vm->DeleteHierarchy(false, true, 0, 0);
    // The system ends its own life here, so it must have been created with new, and neither this
    // method nor its caller may touch it afterwards.
    delete this;
}

// ---- handle ----

COndrelPtr* CSystem::CreatePtr() { return new CSystemPtr(this); }

// The handle notes the first measure's number, by which LookUp can find the system again through
// the score.
CSystemPtr::CSystemPtr(CSystem* system) : COndrelPtr(system), m_firstMeasure(system->GetFirstMeasure()) {}

CSystemPtr::CSystemPtr(CScore* score, LONG firstMeasure) : COndrelPtr(score), m_firstMeasure(firstMeasure) {}

const CRuntimeClass* CSystemPtr::GetTargetClass() const { return RUNTIME_CLASS(CSystem); }

bool CSystemPtr::IsEqual(const COndrelPtr& other) const {
    // A handle of another kind makes the cast give null and so compares unequal.
    const auto* o = dynamic_cast<const CSystemPtr*>(&other);
    return o && o->m_firstMeasure == m_firstMeasure;
}

COndrel* CSystemPtr::LookUp() const { return GetScore() ? GetScore()->FindSystemOfMeasure(m_firstMeasure) : nullptr; }

}  // namespace KE
