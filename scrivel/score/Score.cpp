/*
 * Holds the laid-out pages of a song and coordinates the worker thread that rebuilds them with the
 * user interface that reads them. Repaginate ends the previous run, starts a new one and returns
 * once the first needed pages exist; on the worker, RunRepagination moves the old pages into a
 * layout copy, from which the layouter reuses pages while it appends new ones here. The page array
 * is read and changed under the page lock, which a score shares with its layout copies together
 * with the run's events. Edits stop the worker before they open a transaction on the song. The
 * remaining code answers questions about pages, measures and chords, or passes calls on to the
 * selection and the song.
 */
#include "scrivel/score/Score.h"

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>

#include "scrivel/foundation/EngineResult.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/RepaginationSync.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

IMPLEMENT_DYNAMIC(CScore, COndrel)

namespace {
// The page array grows by this many entries at a time.
constexpr size_t kPageGrowth = 100;
}  // namespace

// A copy takes its parent's sync object, so one lock guards both page arrays and a page can move
// between them under it. The sync must be in place before any page method runs, as these lock it
// without a check.
CScore::CScore(CScoreSong* song, CScore* parent) : CUndoObj(nullptr), m_parent(parent) {
    m_sync = parent ? parent->m_sync : std::make_shared<CRepaginationSync>();
    m_pages.reserve(kPageGrowth);
    m_selection = new CSelectedOndrelList(this);
    SetSong(song);
}

CScore::~CScore() {
    // Only a score without a parent ends the run. The worker itself deletes the layout copy,
    // before it sets the finished event, so a copy that waited here would wait for its own thread
    // forever.
    if (!m_parent) {
        StopLayoutThread();
        JoinWorker();
    }
    std::this_thread::yield();
    ClearLayout();
    delete m_selection;
    m_selection = nullptr;
    std::this_thread::yield();
}

// ---- COndrel ----

COndrel* CScore::GetParent() const { return nullptr; }

bool CScore::GetOwnLocation(CLocation&) const { return false; }

// The score is the root of the object tree: it has no parent, its offset is zero, its bounds take
// in all non-negative coordinates and every point hits it.
void CScore::GetOffset(CPoint& offset) const { offset = CPoint(0, 0); }

void CScore::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const { bounds = CRect(0, 0, INT_MAX, INT_MAX); }

bool CScore::HitTest(LONG, LONG, LONG, LONG, COndrelDC*, LONG& partIndex, CPoint) {
    partIndex = 0;
    return true;
}

// The lock is held only while a page is fetched, not during the visit. Pages appended after the
// count was taken are not visited; if pages have gone meanwhile, the forward walk ends at the
// first missing one and the backward walk skips it. A visit that answers false ends the walk, and
// the caller gets that false.
bool CScore::ForEachChild(CListDescendentInfo& walk) {
    // Pages are fetched one at a time under the lock: the worker may append.
    LONG count = GetPageCount();
    if (walk.m_forward) {
        for (LONG i = 0; i < count; ++i) {
            CScorePage* page = GetPage(i);
            if (!page) break;
            if (!walk.Visit(page)) return false;
        }
    } else {
        for (LONG i = count - 1; i >= 0; --i) {
            CScorePage* page = GetPage(i);
            if (page && !walk.Visit(page)) return false;
        }
    }
    return true;
}

// ---- undo ----

CUndoSnapshot* CScore::CreateSnapshot() { return new CScoreUndoSnapshot; }

// One field list serves both directions, so a saved field is also a restored one. The cast relies
// on the snapshot being one that CreateSnapshot made.
void CScore::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CScoreUndoSnapshot&>(*snapshot));
}

void CScore::SetJustificationWeights(CUndoManager* manager, LONG systemGap, LONG staffGap) {
    PrepareModify(manager);
    m_systemGapWeight = systemGap;
    m_staffGapWeight = staffGap;
}

// ---- song ----

void CScore::SetSong(CScoreSong* song) {
    m_song = song;
    m_conductor = song ? song->GetConductor() : nullptr;
}

// Moves the pages instead of duplicating them: afterwards this score is empty and the copy holds
// the old layout. The swap happens under the lock, so a reader sees either all old pages or none.
// The caller owns the copy; a run's job deletes it at the end of the run.
CScore* CScore::MakeLayoutCopy() {
    auto* copy = new CScore(m_song, this);
    {
        std::lock_guard lock(m_sync->m_pageLock);
        copy->m_pages = std::move(m_pages);
        m_pages = std::vector<CScorePage*>();
        m_pages.reserve(kPageGrowth);
        // They are the copy's old pages now, until a run reuses one.
        for (CScorePage* page : copy->m_pages) page->m_reused = false;
    }
    copy->m_pageWidth = m_pageWidth;
    copy->m_pageHeight = m_pageHeight;
    copy->m_systemGapWeight = m_systemGapWeight;
    copy->m_staffGapWeight = m_staffGapWeight;
    copy->m_layoutValue1 = m_layoutValue1;
    copy->m_layoutValue2 = m_layoutValue2;
    copy->m_firstShownMeasure = m_firstShownMeasure;
    copy->m_lastMeasureToLayOut = m_lastMeasureToLayOut;
    copy->m_location1 = m_location1;
    copy->m_location2 = m_location2;
    copy->m_currentLocation = m_currentLocation;
    copy->m_conductor = m_conductor;
    return copy;
}

// ---- pages ----

LONG CScore::GetPageCount() const {
    std::lock_guard lock(m_sync->m_pageLock);
    return static_cast<LONG>(m_pages.size());
}

CScorePage* CScore::GetPage(LONG index) const {
    std::lock_guard lock(m_sync->m_pageLock);
    if (index < 0 || index >= static_cast<LONG>(m_pages.size())) return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

// The page's index is set from the size before the push, so it equals the position in the array. A
// page taken over from an old layout gets its new index here as well.
void CScore::AppendPage(CScorePage* page) {
    std::lock_guard lock(m_sync->m_pageLock);
    if (m_pages.size() == m_pages.capacity()) m_pages.reserve(m_pages.capacity() + kPageGrowth);
    page->SetPageIndex(static_cast<LONG>(m_pages.size()));
    m_pages.push_back(page);
}

// The given first measure counts only for an empty score; otherwise the page carries on after the
// last one, so after a page that ends at measure 12 the new one starts at 13. The lock is held
// from that reading to the append, or the index and first measure could be out of date; AppendPage
// takes it again, which a re-entrant lock allows.
CScorePage* CScore::AddPage(LONG firstMeasure) {
    CScoreServices* services = CScoreServices::Get();
    if (!services) KE_INTERNAL_ERROR();
    std::lock_guard lock(m_sync->m_pageLock);
    if (!m_pages.empty()) firstMeasure = m_pages.back()->GetLastMeasure() + 1;
    CScorePage* page = services->CreatePage(this, static_cast<LONG>(m_pages.size()), firstMeasure);
    AppendPage(page);
    return page;
}

// Cuts the array off at the index and returns how many pages remain. With page pieces 0, 0, 1, 2,
// a call for index 3 steps back to index 1, where the tall system begins. An index past the end
// deletes nothing.
LONG CScore::DeletePagesFrom(LONG index, bool keepForeign, bool markDirty) {
    std::lock_guard lock(m_sync->m_pageLock);
    if (index < 0) index = 0;
    // The pages that carry on a tall system go with the system's page.
    while (index > 0 && size_t(index) < m_pages.size() && m_pages[size_t(index)]->GetPagePiece() > 0) --index;
    for (size_t i = static_cast<size_t>(index); i < m_pages.size(); ++i) {
        CScorePage* page = m_pages[i];
        // A page another score reused belongs to that score now.
        if (keepForeign && page->m_reused) continue;
        // Has to happen before the page is deleted, as the measure range is read from the page.
        if (markDirty && m_song)
            for (LONG m = page->GetFirstMeasure(); m <= page->GetLastMeasure(); ++m)
                m_song->MarkConductorMeasureDirty(m);
        page->DeleteHierarchy(false, true, 0, 0);
    }
    if (static_cast<size_t>(index) < m_pages.size()) m_pages.resize(static_cast<size_t>(index));
    return static_cast<LONG>(m_pages.size());
}

void CScore::MarkAllPagesForRelayout(bool flag) {
    std::lock_guard lock(m_sync->m_pageLock);
    for (CScorePage* page : m_pages) page->m_needsLayout = flag;
}

void CScore::ClearLayout() {
    DeleteAllPages(false, false);
    // The selection's cached objects went with the pages.
    if (m_selection) m_selection->ForgetResolvedObjects();
}

// Without pages the answer is the measure before the first shown one, so that GetMeasureCount
// gives 0: with first shown measure 4 it is 3 - 4 + 1.
LONG CScore::GetLastMeasureIndex() const {
    std::lock_guard lock(m_sync->m_pageLock);
    if (m_pages.empty()) return m_firstShownMeasure - 1;
    return m_pages.back()->GetLastMeasure();
}

LONG CScore::GetMeasureCount() const { return GetLastMeasureIndex() - m_firstShownMeasure + 1; }

// Binary search by first measure; it needs pages in ascending order. With pages starting at 0, 4,
// 8, 12 and 16, measure 9 first raises low to 2 (9 >= 8), then lowers high to 2 (9 < 12), and page
// 2 is the answer. A measure before the first page yields the first page, one past the last page
// yields null.
CScorePage* CScore::FindPageOfMeasure(LONG measure) const {
    std::lock_guard lock(m_sync->m_pageLock);
    LONG count = static_cast<LONG>(m_pages.size());
    if (count == 0) return nullptr;
    if (measure < 0) return m_pages[0];
    LONG low = 0;
    LONG high = count - 1;
    do {
        LONG middle = (low + high) / 2;
        if (measure >= m_pages[static_cast<size_t>(middle)]->GetFirstMeasure())
            low = middle;
        else
            high = middle - 1;
    } while (low < high - 1);
    // The pages that carry on a tall system share its page's measures: the
    // measure is on that page, where its system is.
    const auto own = [&](LONG index) {
        while (index > 0 && m_pages[static_cast<size_t>(index)]->GetPagePiece() > 0) --index;
        return m_pages[static_cast<size_t>(index)];
    };
    CScorePage* atLow = m_pages[static_cast<size_t>(low)];
    // When low and high have met, high was lowered past a page that starts after the measure, so
    // the page at low is taken without looking at its last measure.
    if (low >= high && count > 1) return own(low);
    if (measure <= atLow->GetLastMeasure()) return own(low);
    if (high < 0 || high <= low) return nullptr;
    CScorePage* atHigh = m_pages[static_cast<size_t>(high)];
    // A high that is not the last page was lowered as well, so the page after it starts later than
    // the measure. Only the last page has no such successor, and its own end must be checked.
    if (high != count - 1) return own(high);
    return measure <= atHigh->GetLastMeasure() ? own(high) : nullptr;
}

// Takes the first system of the page whose last measure reaches the wanted one. For systems 8 to
// 11 and 12 to 15, measure 13 passes the first (11 < 13) and stops at the second.
COndrel* CScore::FindSystemOfMeasure(LONG measure) const {
    CScoreServices* services = CScoreServices::Get();
    CScorePage* page = FindPageOfMeasure(measure);
    if (!page || !services) return nullptr;
    LONG position = 0;
    for (COndrel* system = page->GetFirstSystem(position); system; system = page->GetNextSystem(position)) {
        LONG first = 0, count = 0;
        services->GetSystemMeasures(system, first, count);
        if (first + count - 1 >= measure) return system;
    }
    return nullptr;
}

// Walks the systems from the start of the score and gives up at a missing page or a gap, which can
// occur while a run is still appending pages. On a false answer the staff may still be set, when
// the track was found but its measure was not, so callers must go by the return value.
bool CScore::FindTrackMeasure(LONG measure, CTrack* track, COndrel*& staff, COndrel*& staffMeasure) const {
    staff = nullptr;
    staffMeasure = nullptr;
    CScoreServices* services = CScoreServices::Get();
    if (!services || measure < m_firstShownMeasure) return false;
    LONG expected = m_firstShownMeasure;
    for (LONG p = 0;; ++p) {
        CScorePage* page = GetPage(p);
        if (!page) return false;
        LONG position = 0;
        for (COndrel* system = page->GetFirstSystem(position); system; system = page->GetNextSystem(position)) {
            LONG first = 0, count = 0;
            services->GetSystemMeasures(system, first, count);
            // The systems must follow each other without gaps.
            if (first != expected) return false;
            if (measure < first + count) {
                staff = services->FindStaffOfTrack(system, track);
                if (staff) staffMeasure = services->GetStaffMeasure(staff, measure, first);
                return staff && staffMeasure;
            }
            expected = first + count;
        }
    }
}

COndrel* CScore::FindMeasure(COndrel* staff, LONG measure) const {
    CScorePage* page = FindPageOfMeasure(measure);
    return page ? page->FindMeasure(staff, measure) : nullptr;
}

// Voice 0 asks for the single chord, 1 for the upper, 2 for the lower, and 3 for whichever exists,
// tried in that order. Null means that a step on the way from measure to beam found nothing, or
// that the chord has no beam.
COndrel* CScore::FindBeam(CTrack* track, const CLocation& location, LONG voice) {
    CScoreServices* services = CScoreServices::Get();
    if (!services || !track) return nullptr;
    COndrel* measure = services->GetVerticalMeasure(this, location.m_measure);
    COndrel* column = measure ? services->GetVerticalSlice(measure, location.m_slice, false) : nullptr;
    COndrel* cell = column ? services->FindChordCell(column, track) : nullptr;
    if (!cell) return nullptr;
    COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
    services->GetVoiceChords(cell, single, upper, lower, true);
    COndrel* chord = voice == 0 ? single : voice == 1 ? upper : voice == 2 ? lower : nullptr;
    if (voice == 3) chord = single ? single : upper ? upper : lower;
    COndrel* beam = chord ? services->GetBeam(chord) : nullptr;
    if (beam && !beam->IsKindOf(services->BeamClass())) KE_INTERNAL_ERROR();
    return beam;
}

void CScore::SetPageStateFlag(bool on, bool pageTexts) {
    std::lock_guard lock(m_sync->m_pageLock);
    for (CScorePage* page : m_pages) page->SetHighlightState(on, pageTexts);
}

// With first page number 5 and three pages the range is 5 to 7; without pages the last number is
// one below the first.
void CScore::GetPageNumberRange(LONG& first, LONG& last) const {
    first = m_song ? m_song->GetFirstPageNumber() : 1;
    last = first + GetPageCount() - 1;
}

// The limit is an index from 0: a song of 40 measures whose first number is 1 ends at index 39,
// thus at number 40.
void CScore::GetMeasureNumberRange(LONG& first, LONG& last) const {
    first = m_song ? m_song->GetFirstMeasureNumber() : 1;
    // As a run clamps it: no limit (or one past the song) is the song's end.
    LONG lastMeasure = m_lastMeasureToLayOut;
    if (m_conductor) {
        const LONG songLast = m_conductor->GetMeasureCount() - 1;
        if (lastMeasure < 0 || lastMeasure > songLast) lastMeasure = songLast;
    }
    last = first + lastMeasure;
}

// The page text slot only sets a mark in the song and leaves the measure layouts alone. Any other
// slot drops the widths of the text cells that use it, or of all text cells for the every-slot
// value, and then invalidates the measure layouts, since text widths affect them.
void CScore::FontChanged(LONG slot) {
    constexpr LONG kPageTextSlot = 12;
    constexpr LONG kEverySlot = 20;
    if (slot == kPageTextSlot) {
        if (m_song) m_song->SetPageTextsChanged();
        return;
    }
    if (CScoreServices* s = CScoreServices::Get()) {
        CDescendentIterator it;
        for (COndrel* cell = GetFirstDescendentOfClass(it, s->TextCellClass(), true, 1, false); cell;
             cell = GetNextDescendent(it))
            if (slot == kEverySlot || s->GetTextCellFontSlot(cell) == slot) s->ResetTextCellWidth(cell);
    }
    InvalidateSongLayout();
}

void CScore::InvalidateSongLayout() {
    if (m_song) m_song->InvalidateMeasureLayouts(m_song->GetEnabledUndoManager());
}

// Without a part the song's current part is used. An equal description returns before an edit is
// opened, so no transaction arises from choosing the same font again.
int CScore::SetSongFont(CStaffArrangement* part, int slot, const CFontDescription& description) {
    CSongFontManager* fonts = m_song ? m_song->GetSongFontManager() : nullptr;
    if (!part && m_song) part = m_song->GetCurrentPart();
    if (!fonts || !part) return 0;
    const LONG index = fonts->GetPurposeSlot(part, slot);
    if (index >= 0 && index < fonts->GetFontCount() && fonts->GetFontDescription(index).Equal(description)) return 0;
    // BeginEdit also stops the layout worker, which must happen before FontChanged walks the pages
    // and resets cell widths.
    BeginEdit("Change Font", 0, false);
    try {
        FontChanged(slot);
        fonts->SetFont(m_song->GetEnabledUndoManager(), part, slot, description);
    } catch (const COndrelException&) {
        // The transaction must not stay open after a failure: it is rolled back first, and the
        // error then goes on to the caller.
        AbortEdit(0);
        throw;
    }
    return EndEdit(0, true);
}

LONG CScore::GetFirstMeasureStartTick() const {
    return m_conductor ? m_conductor->GetMeasureStartTick(int(m_firstShownMeasure)) : 0;
}

LONG CScore::GetFirstMeasurePlayedTick() const {
    LONG tick = 0;
    if (m_conductor)
        m_conductor->GetPlayedTickOfLocation(tick, CLocation(m_firstShownMeasure, CSlice::FromTicks(0)), 0);
    return tick;
}

// The end of the last measure is the start of the one after it. Without pages this is the start of
// the first shown measure, so the laid-out stretch has length zero.
LONG CScore::GetLastMeasureEndTick() const {
    return m_conductor ? m_conductor->GetMeasureStartTick(int(GetLastMeasureIndex() + 1)) : 0;
}

void CScore::DeleteDrawnObject(COndrel* object) {
    if (object) object->DeleteHierarchy(true, true, 0, 0);
}

// ---- geometry ----

void CScore::SetPageSize(LONG width, LONG height) {
    m_pageWidth = width;
    m_pageHeight = height;
}

// Turns the part's margins, or the defaults when no part layout is wanted or available, into
// device pixels. At 300 pixels per inch a metric margin of 2000 (2 cm) becomes 787 thousandths of
// an inch and then 236 pixels, both cut down to whole numbers. Without a device context the
// resolution is 0 and so are all the margins.
void CScore::GetPageLayoutMetrics(COndrelDC* dc, bool usePart, CPageLayoutMetrics& metrics) const {
    CScorePageLayout layout;
    bool fromPart = usePart && m_song && m_song->GetCurrentPageLayout(layout);
    if (!fromPart) {
        layout = CScorePageLayout();
        layout.units = m_defaultUnits;
        layout.firstPageTop = m_defaultTop;
        layout.top = m_defaultTop;
        layout.bottom = m_defaultBottom;
        layout.left = m_defaultLeft;
        layout.right = m_defaultRight;
        layout.gutter = 0;
        layout.oddPagesOnLeft = 0;
    }
    LONG values[6] = {layout.firstPageTop, layout.top, layout.bottom, layout.left, layout.right, layout.gutter};
    LONG ppi = dc ? dc->GetPixelsPerInchX() : 0;
    for (LONG& v : values) {
        // Metric layouts are in thousandths of a centimetre.
        if (layout.units == 0) v = static_cast<LONG>(v * 0.3937007874);
        // Only the low 16 bits count, read as unsigned; the product is formed in 64 bits so that
        // it cannot overflow.
        v = static_cast<LONG>(static_cast<std::int64_t>(static_cast<WORD>(v)) * ppi / 1000);
    }
    metrics.firstPageTop = values[0];
    metrics.top = values[1];
    metrics.bottom = values[2];
    metrics.left = values[3];
    metrics.right = values[4];
    metrics.gutter = values[5];
    metrics.mirrorParity = layout.oddPagesOnLeft;
}

// Needs a device context, unlike GetPageLayoutMetrics. The page index counts from 0, and index 0
// has its own top margin.
void CScore::GetPageMarginRect(CRect& rect, COndrelDC* dc, LONG pageIndex, bool usePart) const {
    CPageLayoutMetrics m;
    GetPageLayoutMetrics(dc, usePart, m);
    LONG top = pageIndex == 0 ? m.firstPageTop : m.top;
    LONG left = m.left;
    LONG right = m.right;
    bool odd = (pageIndex & 1) != 0;
    // The gutter changes sides from page to page. With parity 0 the even indexes, the first page
    // among them, have it on the left and the odd ones on the right; a nonzero parity swaps this.
    if (odd == (m.mirrorParity != 0))
        left += m.gutter;
    else
        right += m.gutter;
    // The margins are in pixels but the page size is in logical units, so they are converted
    // first. Only widths and heights of the converted rectangles are used, so a shifted origin
    // does not matter.
    CRect leftTop = dc->DeviceToLogical(CRect(0, 0, left, top));
    CRect rightBottom = dc->DeviceToLogical(CRect(0, 0, right, m.bottom));
    rect = CRect(leftTop.Width(), leftTop.Height(), m_pageWidth - rightBottom.Width(),
                 m_pageHeight - rightBottom.Height());
}

void CScore::DrawPageFrame(COndrelDC* dc, LONG pageIndex) const {
    CScorePage* page = GetPage(pageIndex);
    CRect r;
    // A laid-out page shows the rectangle stored when it was built; a page not yet there gets one
    // computed from the current margins.
    if (page)
        r = page->m_marginRect;
    else
        GetPageMarginRect(r, dc, pageIndex, true);
    dc->DrawDottedFrame(r, 255);
}

// ---- edit cycle ----

int CScore::BeginEdit(const std::string& name, UINT commandId, bool remember) {
    if (remember) RememberSelectionLocation();
    StopLayoutThread();
    return m_song ? m_song->BeginTransaction(name, commandId) : 0;
}

int CScore::ContinueEdit(const std::string& name, UINT commandId) {
    StopLayoutThread();
    return m_song ? m_song->ContinueTransaction(name, commandId) : 0;
}

int CScore::ReopenEdit(CUndoTransaction* transaction) {
    StopLayoutThread();
    return m_song ? m_song->ReopenTransaction(transaction) : 0;
}

int CScore::AbortEdit(LONG measure) { return m_song ? m_song->RollbackTransaction(measure) : 0; }

int CScore::EndEdit(LONG measure, bool setModified) {
    return m_song ? m_song->EndTransaction(measure, setModified) : 0;
}

void CScore::SetMinimumMeasureCount(LONG count) {
    if (m_song) m_song->SetMinimumMeasureCount(count);
}

// ---- selection ----

bool CScore::SelectObjectIfAllowed(COndrel* object) {
    if (!m_selection || !object || !m_selection->IsClassAccepted(object->GetRuntimeClass())) return false;
    m_selection->SelectObject(object, 0, false);
    return true;
}

bool CScore::SelectPtrIfAllowed(COndrelPtr* ptr) {
    if (!m_selection || !ptr || !m_selection->IsClassAccepted(ptr->GetTargetClass())) return false;
    m_selection->SelectPtr(ptr, 0, false);
    return true;
}

void CScore::ClearSelection(bool keepMarks) {
    if (!m_selection) return;
    m_selection->RemoveAll(keepMarks);
    if (m_song) m_song->SetSelectionChanged();
}

void CScore::ClearSelectionExcept(bool keepMarks, const std::vector<const CRuntimeClass*>& classes) {
    if (!m_selection) return;
    m_selection->RemoveAllExceptClasses(keepMarks, classes);
    if (m_song) m_song->SetSelectionChanged();
}

void CScore::SelectPtr(COndrelPtr* ptr, LONG state) {
    if (m_selection) m_selection->SelectPtr(ptr, state, false);
}

void CScore::SelectObject(COndrel* object, LONG state) {
    if (m_selection) m_selection->SelectObject(object, state, false);
}

void CScore::Deselect(COndrel* object) {
    if (m_selection) m_selection->DeselectObject(object);
}

COndrelPtr* CScore::FindSelectedPtr(COndrel* object) const {
    return m_selection ? m_selection->FindPtrForObject(object) : nullptr;
}

COndrel* CScore::GetFirstSelected(POSITION& position, LONG* partIndex) const {
    position = nullptr;
    return m_selection ? m_selection->GetFirstSelected(position, partIndex) : nullptr;
}

COndrel* CScore::GetNextSelected(POSITION& position, LONG* partIndex) const {
    return m_selection ? m_selection->GetNextSelected(position, partIndex) : nullptr;
}

COndrelPtr* CScore::GetFirstSelectedPtr(POSITION& position) const {
    position = nullptr;
    return m_selection ? m_selection->GetFirstPtr(position) : nullptr;
}

COndrelPtr* CScore::GetNextSelectedPtr(POSITION& position) const {
    return m_selection ? m_selection->GetNextPtr(position) : nullptr;
}

LONG CScore::GetSelectionCount() const { return m_selection ? m_selection->GetSelectedCount() : 0; }

void CScore::SetSelectionFlags(LONG value) {
    if (m_selection) m_selection->SetFlags(value);
}

// Keeps the place of the first selected object that has both a track and a location, passing over
// those that lack either. The old place is cleared first, so a selection without such an object
// leaves none remembered.
void CScore::RememberSelectionLocation() {
    m_hasRememberedLocation = false;
    m_rememberedTrack = nullptr;
    m_rememberedLocation = CLocation();
    if (!m_selection) return;
    POSITION pos = nullptr;
    for (COndrel* o = m_selection->GetFirstSelected(pos); o; o = m_selection->GetNextSelected(pos)) {
        CTrack* track = o->GetTrack();
        CLocation location;
        if (track && o->GetLocation(location)) {
            m_rememberedLocation = location;
            m_rememberedTrack = track;
            m_hasRememberedLocation = true;
            return;
        }
    }
}

// On false the output arguments are left as they were.
bool CScore::GetRememberedSelectionLocation(CLocation& location, CTrack*& track) const {
    if (!m_hasRememberedLocation) return false;
    location = m_rememberedLocation;
    track = m_rememberedTrack;
    return true;
}

// ---- the view's query callback ----

LONG CScore::CallQuery(COndrel* object, CScoreQuery& query) { return m_query ? m_query(this, object, query) : 0; }

// The object field carries both question and answer: it goes in as the given object, and the
// callback may replace it. A zero result, which is also what a score without a callback gets,
// yields null.
COndrel* CScore::QueryViewRequest1(COndrel* object) {
    CScoreQuery query{CScoreRequest::ViewRequest1, {}, object};
    return CallQuery(object, query) ? query.object : nullptr;
}

COndrel* CScore::QueryViewRequest2(COndrel* object) {
    CScoreQuery query{CScoreRequest::ViewRequest2, {}, object};
    return CallQuery(object, query) ? query.object : nullptr;
}

// ---- re-pagination coordination ----

void CScore::Repaginate(std::unique_ptr<CPageLayouter> layouter, std::unique_ptr<COndrelDC> dc, HWND view,
                        LONG neededMeasure, int priority) {
    // While layout is suspended the request is dropped, not queued; the caller has to ask again
    // after resuming.
    if (m_suspend > 0) return;
    SetMinimumMeasureCount(neededMeasure);
    StopLayoutThread();
    // StopLayoutThread returns without joining when the running event is already reset, yet the
    // worker may still be about to set finished. Without this join that late signal could land
    // after the new job has reset the event and make the new run look ended.
    JoinWorker();
    MarkAllPagesForRelayout(true);
    if (m_song) {
        m_conductor = m_song->GetConductor();
        m_song->RegisterScore(this);
    }
    m_view = view;
    // The drawn objects that the handles cached go with the old layout.
    if (m_song) m_song->ClearHandleCaches(this);
    // The job's constructor sets the running event before the thread exists, so a stop requested
    // right after the start already finds a run to wait for. The worker's function shares
    // ownership of the job and keeps it alive after this method returns.
    auto job = std::make_shared<CRepaginationJob>(this, std::move(layouter), std::move(dc), view, neededMeasure);
    // Must precede the start: a signal left from the previous run would let the wait at the end
    // pass before any page is built.
    m_sync->m_firstPagesReady.ResetEvent();
    if (!m_worker) m_worker = std::make_unique<CThread>();
    bool started = m_worker->Start(
        [job]() mutable {
            RepaginationThreadProc(*job);
            job.reset();
        },
        priority);
    if (!started) {
        // No worker: leave the events as a finished run would.
        m_sync->m_firstPagesReady.SetEvent();
        m_sync->m_running.ResetEvent();
        m_sync->m_finished.SetEvent();
        KE_INTERNAL_ERROR();
    }
    // Blocks until the page with the needed measure is done or the run has ended, also by failure;
    // the rest is laid out in the background. The caller must not hold the page lock or keep a
    // page in use here, because the worker needs both freed to get this far.
    m_sync->m_firstPagesReady.Lock();
}

// Runs on the worker thread. The old pages move out before the layout begins, so the pages
// appended here start again at index 0.
void CScore::RunRepagination(CRepaginationJob& job) {
    m_sync->m_firstPagesReady.ResetEvent();
    job.TakeOldPages();
    // The loop itself is the layout's, which lies above the score.
    if (CPageLayouter* layouter = job.GetLayouter()) layouter->LayOutPages(job);
}

// Both ends are included. A measure marked as changed keeps that state, or the request to lay it
// out again would be lost; the others count as attached once they are rebound.
void CScore::RebindMeasuresOfSystem(LONG first, LONG last, const std::function<void(LONG measure)>& rebind) {
    for (LONG m = first; m <= last; ++m) {
        rebind(m);
        CConductorMeasure* cm = m_conductor ? m_conductor->GetMeasureAt(m) : nullptr;
        if (cm && cm->GetLayoutState() != kLayoutChanged) cm->SetLayoutAttached();
    }
}

// Returns only after the worker has freed its layout copy, so the song may then be changed. The
// job heeds the request after a completed page and not before the first pages are ready, so the
// wait can last that long. It must not be called on the worker, which would wait for itself, nor
// with the page lock held.
int CScore::StopLayoutThread() {
    if (!m_sync->m_running.IsSignalled()) return 1;
    m_sync->m_stopRequested.SetEvent();
    m_sync->m_finished.Lock();
    // Cleared only after the run has finished; clearing it earlier could hide the request from a
    // worker that had not yet looked.
    m_sync->m_stopRequested.ResetEvent();
    JoinWorker();
    return 1;
}

void CScore::WaitForLayout() {
    // Waits for the end of the run that was started last, also when it has
    // just reset its running event. A score that never started a run, pages
    // or not, has nothing to wait for.
    if (m_sync->m_runStarted) m_sync->m_finished.Lock();
    JoinWorker();
}

bool CScore::IsLayoutThreadRunning() const { return m_sync->m_running.IsSignalled(); }

// Calls nest: layout resumes when each suspension has been taken back. A surplus resume is
// ignored, so the count does not fall below zero.
void CScore::SuspendLayout(bool on) {
    if (on)
        ++m_suspend;
    else if (m_suspend > 0)
        --m_suspend;
}

void CScore::EnterPageLock() const { m_sync->m_pageLock.lock(); }

void CScore::LeavePageLock() const { m_sync->m_pageLock.unlock(); }

// One event stands for all pages, while the busy flag belongs to a single page. It may therefore
// be set again only when the last page in use has been released.
void CScore::SetPageInUseEvent(bool inUse) {
    if (inUse)
        m_sync->m_noPageInUse.ResetEvent();
    else
        m_sync->m_noPageInUse.SetEvent();
}

// Returns at once when this page is idle, even if others are in use. Otherwise it waits until no
// page is in use at all. The lock is dropped before the wait, since the user interface needs it to
// clear the flag and set the event.
void CScore::WaitUntilPageNotBusy(CScorePage* page) {
    EnterPageLock();
    if (!m_sync->m_noPageInUse.IsSignalled() && page->IsBusy()) {
        LeavePageLock();
        m_sync->m_noPageInUse.Lock();
        return;
    }
    LeavePageLock();
}

void CScore::WithNoPageInUse(const std::function<void()>& change) {
    std::unique_lock lock(m_sync->m_pageLock);
    // The event is tested again after each relock, because a page may be taken into use between
    // the signal and the lock. The change then runs under the lock, so no page can be flagged
    // during it. The caller must not hold the lock already: one unlock would not release a lock
    // taken twice, and the wait would never end.
    while (!m_sync->m_noPageInUse.IsSignalled()) {
        lock.unlock();
        m_sync->m_noPageInUse.Lock();
        lock.lock();
    }
    change();
}

CScorePage* CScore::TryReusePage(LONG firstMeasure, CScore& oldPages, const CPageReuseCheck& check,
                                 bool& rebuildSystems) {
    rebuildSystems = false;
    CScorePage* page = oldPages.FindPageOfMeasure(firstMeasure);
    // The old page must start exactly at the wanted measure and must not have been handed over
    // before. A page that merely contains the measure would bring along measures already laid out.
    if (!page || page->m_reused || page->GetFirstMeasure() != firstMeasure) return nullptr;
    // The check sees the page only after the user interface has let go of it. A page that passes
    // is returned but not yet moved; ReuseOldPage marks and appends it.
    WaitUntilPageNotBusy(page);
    CPageReuse verdict = check ? check(*page) : CPageReuse::No;
    if (verdict == CPageReuse::No) return nullptr;
    rebuildSystems = verdict == CPageReuse::RebuildSystems;
    return page;
}

// After a stopped run, completes the score with the old pages beyond its last new measure, so that
// the view still has the end of the song. Old pages already reused, or lying wholly within the new
// measures, are skipped, and the pages that carry on their systems with them.
void CScore::MergeBackOldPages(CScore& oldPages) {
    LONG last = GetLastMeasureIndex();
    const CScorePage* merged = nullptr;
    for (LONG i = 0; CScorePage* page = oldPages.GetPage(i); ++i) {
        // A page that carries on a tall system goes with the page of that system.
        if (page->GetPagePiece() > 0) {
            if (merged && !page->m_reused) {
                WaitUntilPageNotBusy(page);
                page->SetMeasures(merged->GetFirstMeasure(), merged->GetMeasureCount());
                page->m_reused = true;
                AppendPage(page);
            }
            continue;
        }
        merged = nullptr;
        if (page->m_reused || page->GetLastMeasure() <= last) continue;
        WaitUntilPageNotBusy(page);
        // A page may straddle the stop. With new pages up to measure 10 and an old page for 8 to
        // 15, 10 + 1 - 8 = 3 measures are removed, those being 8, 9 and 10. A page with nothing
        // left is not taken over.
        if (page->GetFirstMeasure() <= last) {
            page->RemoveRepaginatedMeasures(last + 1 - page->GetFirstMeasure());
            if (page->GetMeasureCount() <= 0) continue;
        }
        // Another score owns it now: the old layout's end leaves it alive.
        page->m_reused = true;
        AppendPage(page);
        last = page->GetLastMeasure();
        merged = page;
    }
    EnterPageLock();
    // Repaginate marked the old pages for relayout; those taken back are to stand as they are
    // until the next run, so the mark is removed.
    for (CScorePage* page : m_pages) page->m_needsLayout = false;
    LeavePageLock();
}

void CScore::JoinWorker() {
    if (m_worker) m_worker->Join();
}

// ---- finders over the laid-out time columns ----

namespace {

bool IsRest(CScoreServices* s, COndrel* chord) { return chord->IsKindOf(s->RestClass()); }

// Any other number gives null, which lets callers fill unused places of a voice order with -1.
COndrel* ChordOfVoice(LONG voice, COndrel* single, COndrel* upper, COndrel* lower) {
    switch (voice) {
    case 0:
        return single;
    case 1:
        return upper;
    case 2:
        return lower;
    default:
        return nullptr;
    }
}

}  // namespace

// Steps through a track in the order upper, lower, next column: from the upper chord forward comes
// the lower chord of the same column, then the upper of the next, and backward the reverse. It
// starts only from a note head or a rest; anything else gives null. The step within the column
// returns the other voice even if it is a rest or fully tied.
COndrel* CScore::FindNeighbourChord(COndrel* object, bool forward, bool skipRests) {
    CScoreServices* s = CScoreServices::Get();
    if (!s || !object) return nullptr;
    if (!object->IsExactly(s->NoteHeadClass()) && !object->IsKindOf(s->RestClass())) return nullptr;
    CLocation location;
    if (!object->GetLocation(location)) return nullptr;
    LONG voice = s->GetVoice(object);
    CTrack* track = object->GetTrack();
    COndrel* vm = s->GetVerticalMeasure(this, location.m_measure);
    if (!vm) return nullptr;
    COndrel* column = s->GetVerticalSlice(vm, location.m_slice, false);
    if (!column) return nullptr;

    // The other voice of the same time column comes first.
    if (COndrel* cell = s->FindChordCell(column, track)) {
        COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
        s->GetVoiceChords(cell, single, upper, lower, true);
        if (forward && voice == 1 && lower) return lower;
        if (!forward && voice == 2 && upper) return upper;
    }
    for (COndrel* c = forward ? s->GetNextVerticalSlice(column, true) : s->GetPreviousVerticalSlice(column, true); c;
         c = forward ? s->GetNextVerticalSlice(c, true) : s->GetPreviousVerticalSlice(c, true)) {
        COndrel* cell = s->FindChordCell(c, track);
        if (!cell) continue;
        COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
        s->GetVoiceChords(cell, single, upper, lower, true);
        // One chord stands for the column: the single one, else the voice that comes first in the
        // walking direction. If it is a rest to be skipped, or has no untied note, the walk goes
        // on to the next column.
        COndrel* chord = single;
        if (!chord) chord = forward ? (upper ? upper : lower) : (lower ? lower : upper);
        if (!chord) continue;
        if (IsRest(s, chord)) {
            if (!skipRests) return chord;
            continue;
        }
        if (s->HasUntiedNote(chord)) return chord;
    }
    return nullptr;
}

// Starts from a location rather than an object, so nothing needs to stand there, and looks
// strictly after or before it. Unlike FindNeighbourChord it tries several voices in each column.
COndrel* CScore::FindAdjacentChord(const CLocation& location, CTrack* track, bool forward, LONG voice,
                                   bool voiceFallback, bool skipRests) {
    CScoreServices* s = CScoreServices::Get();
    if (!s) return nullptr;
    COndrel* vm = s->GetVerticalMeasure(this, location.m_measure);
    if (!vm) return nullptr;
    // Without fallback a valid voice stands alone: voice 1 gives 1, -1, -1, and only upper chords
    // count. With fallback voice 2 gives 2, 1, 0. A voice outside 0 to 2 is treated as 0 with
    // fallback.
    LONG order[3] = {voice, -1, -1};
    if (voiceFallback || voice < 0 || voice > 2) {
        switch (voice) {
        case 1:
            order[0] = 1, order[1] = 2, order[2] = 0;
            break;
        case 2:
            order[0] = 2, order[1] = 1, order[2] = 0;
            break;
        default:
            order[0] = 0, order[1] = 1, order[2] = 2;
            break;
        }
    }
    for (COndrel* c = forward ? s->FindSliceAfter(vm, location.m_slice, true)
                              : s->FindSliceBefore(vm, location.m_slice, true);
         c; c = forward ? s->GetNextVerticalSlice(c, true) : s->GetPreviousVerticalSlice(c, true)) {
        COndrel* cell = s->FindChordCell(c, track);
        if (!cell) continue;
        COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
        s->GetVoiceChords(cell, single, upper, lower, true);
        // The first acceptable chord in the voice order.
        for (LONG v : order) {
            COndrel* chord = ChordOfVoice(v, single, upper, lower);
            if (!chord) continue;
            // A rest counts unless rests are skipped; a chord of notes counts only if at least one
            // note is not tied, so a held chord is passed over.
            if (IsRest(s, chord) ? !skipRests : s->HasUntiedNote(chord)) return chord;
        }
    }
    return nullptr;
}

// ---- MusicXML ----

namespace {

// One writer serves all scores and is null until it is set. It is atomic so that setting it on one
// thread and reading it on another do not conflict.
std::atomic<CScore::CMusicXmlWriter> g_musicXmlWriter{nullptr};

}  // namespace

void CScore::SetMusicXmlWriter(CMusicXmlWriter writer) { g_musicXmlWriter = writer; }

CEngineResult CScore::WriteMusicXml(tinyxml2::XMLDocument& document, COndrelDC* dc) {
    // The pointer is read once, so the writer tested for null is the same one that is called, even
    // if another is set in between.
    CMusicXmlWriter writer = g_musicXmlWriter;
    if (!writer) return CEngineResult::Failure(17240, "MusicXML export is not available in this program.");
    return writer(*this, document, dc);
}

}  // namespace KE
