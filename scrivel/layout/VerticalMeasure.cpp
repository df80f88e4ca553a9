/*
 * Keeps the time columns (slices) of one measure sorted by position and answers questions about
 * them: which slice stands at or near a position, what x a position or tick has, which barline the
 * measure starts at. Searches can go on into neighbouring measures, first through the own system
 * and then through the score. Positions are relative to the measure's left edge and mean something
 * only once spacing has set the slices' x and the measure's left and right. Edits to endings,
 * breaks and adjustment marks go to the conductor's measure with the song's undo manager, not into
 * the drawn objects here. Slices, adjustment barlines and layout marks are held as raw pointers,
 * which DeleteHierarchy frees.
 */
#include "scrivel/layout/VerticalMeasure.h"

#include <algorithm>
#include <utility>

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/MeasureWidth.h"
#include "scrivel/layout/SpaceObject.h"
#include "scrivel/layout/StandardSpace.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/Song.h"

namespace KE {

IMPLEMENT_DYNAMIC(CVerticalMeasure, COndrel)

CVerticalMeasure::CVerticalMeasure(CSystem* system, LONG measureIndex, const CMeterDef& meter)
    : m_index(measureIndex), m_system(system), m_meter(meter) {}

// Frees none of the raw pointers the measure holds; that happens in DeleteHierarchy, which ends by
// deleting the measure.
CVerticalMeasure::~CVerticalMeasure() = default;

// Only the first member of a rest stores its length. For a rest of 4 from measure 10 the states
// are 4, -1, -1, -2, so measure 12 reads first = 10 and takes count = 4 from measure 10. Outside a
// rest both outputs stay untouched.
bool CVerticalMeasure::GetMeasureNumber(LONG& first, LONG& count) const {
    if (m_multiRest == 0) return false;
    first = m_multiRest > 0 ? m_index : m_multiRestFirst;
    if (m_multiRest > 0) {
        count = m_multiRest;
        return true;
    }
    // Count stays 0 when the measure has no system or the first member is not in this one, though
    // the result is still true.
    count = 0;
    if (m_system)
        if (CVerticalMeasure* head = m_system->GetVerticalMeasure(first)) count = head->m_multiRest;
    return true;
}

// ---- slices ----

size_t CVerticalMeasure::lowerBound(const CSlice& position) const {
    // The binary search needs the slices in ascending order of position; GetVerticalSlice, the one
    // place that inserts, keeps them so.
    auto it = std::lower_bound(m_slices.begin(), m_slices.end(), position,
                               [](const CVerticalSlice* s, const CSlice& p) { return s->GetPosition() < p; });
    return static_cast<size_t>(it - m_slices.begin());
}

// The index from lowerBound serves both as the place to test for a match and as the insertion
// point, so a new slice keeps the order and a position that is already there gets no second slice.
CVerticalSlice* CVerticalMeasure::GetVerticalSlice(const CSlice& position, bool create) {
    size_t i = lowerBound(position);
    if (i < m_slices.size() && m_slices[i]->GetPosition() == position) return m_slices[i];
    if (!create) return nullptr;
    auto* slice = new CVerticalSlice(this, position);
    m_slices.insert(m_slices.begin() + static_cast<std::ptrdiff_t>(i), slice);
    return slice;
}

// A slice that is not in this measure is an internal error; null means that the given slice is the
// last.
CVerticalSlice* CVerticalMeasure::GetNextSlice(const CVerticalSlice* slice) const {
    auto it = std::find(m_slices.begin(), m_slices.end(), slice);
    if (it == m_slices.end()) KE_INTERNAL_ERROR();
    ++it;
    return it == m_slices.end() ? nullptr : *it;
}

CVerticalSlice* CVerticalMeasure::GetPreviousSlice(const CVerticalSlice* slice) const {
    auto it = std::find(m_slices.begin(), m_slices.end(), slice);
    if (it == m_slices.end()) KE_INTERNAL_ERROR();
    return it == m_slices.begin() ? nullptr : *(it - 1);
}

CVerticalSlice* CVerticalMeasure::GetFirstRealSlice() const {
    for (CVerticalSlice* s : m_slices)
        if (s->IsRealPosition()) return s;
    return nullptr;
}

// Strictly after: a slice at the position itself is passed over.
CVerticalSlice* CVerticalMeasure::FindSliceAfter(const CSlice& position, bool realOnly) const {
    for (CVerticalSlice* s : m_slices)
        if (s->GetPosition() > position && (!realOnly || s->IsRealPosition())) return s;
    return nullptr;
}

CVerticalSlice* CVerticalMeasure::FindSliceBefore(const CSlice& position, bool realOnly) const {
    for (auto it = m_slices.rbegin(); it != m_slices.rend(); ++it)
        if ((*it)->GetPosition() < position && (!realOnly || (*it)->IsRealPosition())) return *it;
    return nullptr;
}

// On an exact hit both results are the same slice. With slices at 0, 1/4 and 1/2, position 1/4
// gives 1/4 twice, while 3/8 gives 1/4 and 1/2. Either is null when nothing lies on its side.
void CVerticalMeasure::FindSlicesAround(const CSlice& position, CVerticalSlice*& before, CVerticalSlice*& after) const {
    before = after = nullptr;
    for (CVerticalSlice* s : m_slices) {
        if (s->GetPosition() <= position) before = s;
        if (!after && s->GetPosition() >= position) after = s;
    }
}

namespace {

// The vertical measure of the neighbouring measure index, in this system or
// another of the score; null past either end or when it is not laid out.
CVerticalMeasure* NeighbourMeasure(const CVerticalMeasure& measure, LONG step) {
    // The own system is asked first, and the score only when the index lies outside it. The across
    // searches end at the first null, so a measure that is not laid out stops them even if later
    // ones are.
    const LONG index = measure.GetMeasureIndex() + step;
    if (index < 0) return nullptr;
    if (CSystem* system = measure.GetSystem())
        if (CVerticalMeasure* found = system->GetVerticalMeasure(index)) return found;
    CScore* score = measure.FindScore();
    auto* system = score ? dynamic_cast<CSystem*>(score->FindSystemOfMeasure(index)) : nullptr;
    return system ? system->GetVerticalMeasure(index) : nullptr;
}

// An object filter that is not set accepts a slice whatever it holds, even an empty one.
bool Accepts(const CVerticalSlice& slice, const CSliceSearch& search) {
    if (search.realOnly && !slice.IsRealPosition()) return false;
    return !search.filter || slice.HasMatchingObject(*search.filter);
}

}  // namespace

CVerticalSlice* CVerticalMeasure::FindSliceFrom(const CSlice& position, const CSliceSearch& search) const {
    for (CVerticalSlice* s : m_slices) {
        const CSlice& at = s->GetPosition();
        if ((at > position || (search.includeEqual && at == position)) && Accepts(*s, search)) return s;
    }
    if (!search.across) return nullptr;
    // The position counts only in the starting measure; in the following ones the first accepted
    // slice wins, wherever it stands.
    for (CVerticalMeasure* next = NeighbourMeasure(*this, 1); next; next = NeighbourMeasure(*next, 1))
        for (CVerticalSlice* s : next->m_slices)
            if (Accepts(*s, search)) return s;
    return nullptr;
}

// Mirror of FindSliceFrom: slices run from last to first, and the preceding measures are entered
// from their last slice.
CVerticalSlice* CVerticalMeasure::FindSliceBackFrom(const CSlice& position, const CSliceSearch& search) const {
    for (auto it = m_slices.rbegin(); it != m_slices.rend(); ++it) {
        const CSlice& at = (*it)->GetPosition();
        if ((at < position || (search.includeEqual && at == position)) && Accepts(**it, search)) return *it;
    }
    if (!search.across) return nullptr;
    for (CVerticalMeasure* previous = NeighbourMeasure(*this, -1); previous; previous = NeighbourMeasure(*previous, -1))
        for (auto it = previous->m_slices.rbegin(); it != previous->m_slices.rend(); ++it)
            if (Accepts(**it, search)) return *it;
    return nullptr;
}

LONG CVerticalMeasure::GetSlicePosition(const CVerticalSlice& slice) const {
    if (slice.GetVerticalMeasure() != this) KE_INTERNAL_ERROR();
    return slice.GetX();
}

void CVerticalMeasure::UnlinkSlice(CVerticalSlice* slice) {
    auto it = std::find(m_slices.begin(), m_slices.end(), slice);
    if (it == m_slices.end()) KE_INTERNAL_ERROR();
    m_slices.erase(it);
}

void CVerticalMeasure::DeleteEmptySlices() {
    // The empty slices are gathered first because a slice deleted with detach takes itself out of
    // m_slices, which would upset a loop running over it.
    std::vector<CVerticalSlice*> empty;
    for (CVerticalSlice* s : m_slices)
        if (!s->GetFirstObject()) empty.push_back(s);
    for (CVerticalSlice* s : empty) s->DeleteHierarchy(true, true, 0, 0);
}

// ---- positions ----

LONG CVerticalMeasure::interpolate(const CSlice& position, bool chordsOnly) const {
    // Finds the nearest usable slice on each side and draws a straight line between them. With 1/4
    // at x 100 and 1/2 at x 180, position 3/8 is halfway and gives 100 + 0.5 * 80 = 140. A slice
    // exactly at the position gives its own x.
    const CVerticalSlice* before = nullptr;
    const CVerticalSlice* after = nullptr;
    for (const CVerticalSlice* s : m_slices) {
        if (!s->IsRealPosition()) continue;
        // Looks for one object that holds notes; slices without any are skipped as if they were
        // not there, so the line runs between chords.
        if (chordsOnly) {
            bool chords = false;
            for (CVerticalObject* o = s->GetFirstObject(); o && !chords; o = o->GetNextInSlice())
                chords = o->HoldsNotes();
            if (!chords) continue;
        }
        if (s->GetPosition() == position) return s->GetX();
        if (s->GetPosition() < position)
            before = s;
        else if (!after)
            after = s;
    }
    // A missing neighbour is replaced by the measure's edge: position 0 at x 0 on the left, and on
    // the right the end position, or the meter's full length while no end is set, at the measure's
    // width.
    CSlice p1 = before ? before->GetPosition() : CSlice(0, kSliceDenominator);
    LONG x1 = before ? before->GetX() : 0;
    CSlice p2 = after ? after->GetPosition() : (HasMeasureEndPosition() ? m_end : CSlice::FromMeasureLength(m_meter));
    LONG x2 = after ? after->GetX() : GetWidthInSystem();
    double span = p2.AsDouble() - p1.AsDouble();
    // Guards the division when both ends fall on one position or are reversed, for instance when
    // the last usable slice stands at the measure's end.
    if (span <= 0) return x1;
    return x1 + static_cast<LONG>((position.AsDouble() - p1.AsDouble()) / span * (x2 - x1));
}

LONG CVerticalMeasure::GetXOfPosition(const CSlice& position) const { return interpolate(position, false); }

LONG CVerticalMeasure::GetXOfPositionByChords(const CSlice& position) const { return interpolate(position, true); }

// The flags come from the tick as given, the x from the tick clamped to the measure. With a length
// of 1920, tick 2000 sets afterEnd and gives the x of 1920; tick 1920 itself sets neither flag.
LONG CVerticalMeasure::GetXOfTick(LONG tick, bool& beforeStart, bool& afterEnd) const {
    LONG length = HasMeasureEndPosition() ? m_end.ToTicks() : m_meter.GetMeasureTicks();
    beforeStart = tick < 0;
    afterEnd = tick > length;
    return GetXOfPosition(CSlice::FromTicks(std::clamp<LONG>(tick, 0, length)));
}

LONG CVerticalMeasure::GetAbsoluteLeft() const { return GetAbsoluteOrigin().x; }

LONG CVerticalMeasure::GetAbsoluteRight() const { return GetAbsoluteOrigin().x + GetWidthInSystem(); }

// ---- barlines ----

CBarline* CVerticalMeasure::FindBarlineAtSlice(const CSlice& position) const {
    CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get();
    if (!symbols) return nullptr;
    // Barlines stand at the ends: the search starts from the last slice.
    for (auto it = m_slices.rbegin(); it != m_slices.rend(); ++it) {
        if ((*it)->GetPosition() != position) continue;
        for (CVerticalObject* o = (*it)->GetFirstObject(); o; o = o->GetNextInSlice())
            if (CBarline* barline = symbols->AsBarline(o)) return barline;
        // No other slice has this position, so the search can end here even without a barline.
        return nullptr;
    }
    return nullptr;
}

// The system's first measure, or one without a system, has its line in its own before-start
// column. Any other measure shares the line in the after-end column of the measure before it.
CBarline* CVerticalMeasure::GetStartBarline() const {
    if (!m_system || m_system->GetFirstMeasure() == m_index)
        return FindBarlineAtSlice(CSlice(kSliceBeforeStart, kOrderStartBarline));
    CVerticalMeasure* previous = m_system->GetVerticalMeasure(m_index - 1);
    return previous ? previous->FindBarlineAtSlice(CSlice(kSliceAfterEnd, kOrderEndBarline)) : nullptr;
}

// ---- space objects ----

CSpaceObject* CVerticalMeasure::AddLeadingSpace() {
    // The slice is created when it is not there yet, so the space object has a column to stand in.
    CSlice at(kSliceBeforeStart, kOrderLeadingSpace);
    return new CSpaceObject(GetVerticalSlice(at, true), StandardSpaceForSentinel(at, 100));
}

CSpaceObject* CVerticalMeasure::AddTrailingSpace() {
    // Trailing refers to the symbols ahead of the music, not to the measure's end: order 60 puts
    // this column behind clef (20), key signature (30), meter (40) and start repeat (50), still
    // before the start.
    CSlice at(kSliceBeforeStart, kOrderTrailingSpace);
    return new CSpaceObject(GetVerticalSlice(at, true), StandardSpaceForSentinel(at, 100));
}

namespace {
CSpaceObject* SpaceAt(const CVerticalMeasure& measure, LONG order) {
    // The const_cast changes nothing in the measure, since a lookup with create false never
    // inserts.
    auto* self = const_cast<CVerticalMeasure*>(&measure);
    CVerticalSlice* slice = self->GetVerticalSlice(CSlice(kSliceBeforeStart, order), false);
    if (!slice || !slice->GetFirstObject()) return nullptr;
    for (CVerticalObject* o = slice->GetFirstObject(); o; o = o->GetNextInSlice())
        if (o->IsKindOf(RUNTIME_CLASS(CSpaceObject))) return static_cast<CSpaceObject*>(o);
    // These columns are meant for space objects, so one that holds objects but no space object is
    // an internal error, while a missing or empty column just gives null.
    KE_INTERNAL_ERROR();
    return nullptr;
}
}  // namespace

CSpaceObject* CVerticalMeasure::GetLeadingSpace() const { return SpaceAt(*this, kOrderLeadingSpace); }

CSpaceObject* CVerticalMeasure::GetTrailingSpace() const { return SpaceAt(*this, kOrderTrailingSpace); }

// Asking before the end is set is an internal error; test HasMeasureEndPosition first, as
// interpolate does.
const CSlice& CVerticalMeasure::GetMeasureEndPosition() const {
    if (!m_end.IsDefined()) KE_INTERNAL_ERROR();
    return m_end;
}

LONG CVerticalMeasure::ComputeWidth(const CMeasureSpacing& spacing) { return ComputeMeasureWidth(*this, spacing); }

// ---- the conductor measure ----

namespace {
// Null when the measure reaches no score or the score has no conductor; the edits below then do
// nothing.
CConductorMeasure* ConductorMeasureOf(const CVerticalMeasure& measure) {
    CScore* score = measure.FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    return conductor ? conductor->GetMeasureAt(measure.GetMeasureIndex()) : nullptr;
}
}  // namespace

// The three setters share one undo manager, and the column is marked dirty only after all the
// values are in place.
void CVerticalMeasure::SetRepeatValues(int endingMask, int endingLength, bool openEnding) {
    CConductorMeasure* measure = ConductorMeasureOf(*this);
    if (!measure) return;
    CUndoManager* undo = GetSongUndoManager();
    measure->SetEndingMask(undo, endingMask, false);
    measure->SetEndingLength(undo, endingLength);
    measure->SetOpenEnding(undo, openEnding);
    measure->MarkColumnDirty(true);
}

void CVerticalMeasure::SetLayoutItems(bool pageBreak, bool systemBreak) {
    CConductorMeasure* measure = ConductorMeasureOf(*this);
    CSong* song = measure ? measure->GetSong() : nullptr;
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    // A part is found only by way of the conductor measure, so this one test also covers a null
    // measure below.
    if (!part) return;
    CUndoManager* undo = GetSongUndoManager();
    measure->SetPageBreak(undo, part, pageBreak, false);
    measure->SetSystemBreak(undo, part, systemBreak, false);
}

std::string CVerticalMeasure::DescribeForTrace() const { return " measure # " + std::to_string(m_index) + "; "; }

// ---- COndrel ----

COndrel* CVerticalMeasure::GetParent() const { return m_system; }

bool CVerticalMeasure::GetLocation(CLocation& location) const {
    location.InitAtMeasureStart(m_index);
    return true;
}

void CVerticalMeasure::GetOffset(CPoint& offset) const { offset = CPoint(m_leftX, 0); }

// The rectangle is relative to the measure's own origin, with y 0 at the system's baseline. A top
// extent of 30 and a height of 200 give y from -30 to 170; without a system the height is 0.
void CVerticalMeasure::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    LONG top = m_system ? m_system->GetTopExtent() : 0;
    LONG height = m_system ? m_system->GetHeight() : 0;
    bounds = CRect(0, -top, GetWidthInSystem(), height - top);
}

// A result of true means the walk goes on and false that a visit stopped it, so a skipped folded
// measure must answer true.
bool CVerticalMeasure::ForEachChild(CListDescendentInfo& walk) {
    // A folded member of a multi-measure rest is not drawn.
    if (walk.GetKind() == COndrelWalkKind::Draw && IsFolded()) return true;
    // Working on a copy keeps the loops valid if a visit changes the measure's own lists. The
    // order is slices, adjustment barlines, marks, and a backward walk reverses all of it.
    std::vector<COndrel*> children(m_slices.begin(), m_slices.end());
    children.insert(children.end(), m_adjustmentBarlines.begin(), m_adjustmentBarlines.end());
    for (COndrel* mark : {m_layoutMark, m_keepSystemMark})
        if (mark) children.push_back(mark);
    if (walk.m_forward) {
        for (COndrel* child : children)
            if (!walk.Visit(child)) return false;
    } else {
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!walk.Visit(*it)) return false;
    }
    return true;
}

// Asking for detach is an internal error, as the system has to drop the measure itself. The object
// is gone when this returns.
void CVerticalMeasure::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) KE_INTERNAL_ERROR();
    std::vector<CVerticalSlice*> slices;
    // Each list is emptied before its children are deleted, so nothing reached during a deletion
    // can find a half-deleted child here.
    slices.swap(m_slices);
    for (CVerticalSlice* s : slices) s->DeleteHierarchy(false, true, 0, 0);
    std::vector<COndrel*> barlines;
    barlines.swap(m_adjustmentBarlines);
    for (COndrel* b : barlines) b->DeleteHierarchy(false, true, 0, 0);
    for (COndrel** slot : {&m_layoutMark, &m_keepSystemMark})
        if (COndrel* mark = std::exchange(*slot, nullptr)) mark->DeleteHierarchy(false, true, 0, 0);
    delete this;
}

// ---- layout marks ----

void CVerticalMeasure::SetLayoutMark(bool keepSystem, COndrel* mark) {
    COndrel*& slot = keepSystem ? m_keepSystemMark : m_layoutMark;
    // Setting the mark that is already in the slot must not delete it.
    if (slot == mark) return;
    // The slot is cleared before the old mark is deleted, so it never points at a dying object. A
    // null mark simply empties the slot.
    if (COndrel* old = std::exchange(slot, nullptr)) old->DeleteHierarchy(false, true, 0, 0);
    slot = mark;
}

// Clears the pointer without deleting, as the mark is already on its way out; a mark in neither
// slot changes nothing.
void CVerticalMeasure::ForgetLayoutMark(const COndrel* mark) {
    if (m_layoutMark == mark) m_layoutMark = nullptr;
    if (m_keepSystemMark == mark) m_keepSystemMark = nullptr;
}

// ---- adjustment barlines ----

namespace {
// A barline that can't tell its location sorts by a default slice.
CSlice AdjustmentSlice(const COndrel* barline) {
    CLocation location;
    return barline->GetOwnLocation(location) ? location.m_slice : CSlice();
}
}  // namespace

// Inserts before the first barline with a greater slice, so a new one at 1/2 goes behind those
// already at 1/2. The place is worked out once, on arrival, so the barline must know its location
// by then.
void CVerticalMeasure::AddAdjustmentBarline(COndrel* barline) {
    if (!barline) KE_INTERNAL_ERROR();
    const CSlice slice = AdjustmentSlice(barline);
    auto it = std::find_if(m_adjustmentBarlines.begin(), m_adjustmentBarlines.end(),
                           [&](const COndrel* b) { return slice < AdjustmentSlice(b); });
    m_adjustmentBarlines.insert(it, barline);
}

// Unlike UnlinkSlice, this accepts a barline that is not in the list, which is the case while
// DeleteHierarchy runs with the list already emptied.
void CVerticalMeasure::RemoveAdjustmentBarline(COndrel* barline) {
    auto it = std::find(m_adjustmentBarlines.begin(), m_adjustmentBarlines.end(), barline);
    if (it != m_adjustmentBarlines.end()) m_adjustmentBarlines.erase(it);
}

// Barlines without a location are passed over rather than compared by a default slice.
COndrel* CVerticalMeasure::FindAdjustmentBarline(const CSlice& slice) const {
    for (COndrel* b : m_adjustmentBarlines) {
        CLocation location;
        if (b->GetOwnLocation(location) && location.m_slice == slice) return b;
    }
    return nullptr;
}

// Makes the conductor measure's record only; the list of drawn barlines is not touched. Null also
// comes back when there is no conductor measure.
CEngraveAdjustmentBarline* CVerticalMeasure::AddAdjustmentRecord(const CSlice& slice, int active, int tapped) {
    CConductorMeasure* measure = ConductorMeasureOf(*this);
    if (!measure) return nullptr;
    for (CEngraveAdjustmentBarline* m = measure->GetFirstAdjustmentBarline(); m; m = m->GetNext())
        if (m->GetPosition() == slice) return nullptr;
    return new CEngraveAdjustmentBarline(GetSongUndoManager(), measure, slice, active, tapped);
}

// ---- handle ----

COndrelPtr* CVerticalMeasure::CreatePtr() { return new CVerticalMeasurePtr(this); }

// Keeps the measure's index instead of relying on its address, so the handle can find whichever
// object stands for that measure later.
CVerticalMeasurePtr::CVerticalMeasurePtr(CVerticalMeasure* measure)
    : COndrelPtr(measure), m_measure(measure->GetMeasureIndex()) {}

CVerticalMeasurePtr::CVerticalMeasurePtr(CScore* score, LONG measure) : COndrelPtr(score), m_measure(measure) {}

const CRuntimeClass* CVerticalMeasurePtr::GetTargetClass() const { return RUNTIME_CLASS(CVerticalMeasure); }

// Compares target class and measure index; the scores of the two handles are not compared.
bool CVerticalMeasurePtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CVerticalMeasurePtr*>(&other);
    return o && o->m_measure == m_measure;
}

// Finds the measure afresh through the score, and gives null when there is no score or no system
// holds the measure.
COndrel* CVerticalMeasurePtr::LookUp() const {
    auto* system = GetScore() ? dynamic_cast<CSystem*>(GetScore()->FindSystemOfMeasure(m_measure)) : nullptr;
    return system ? system->GetVerticalMeasure(m_measure) : nullptr;
}

}  // namespace KE
