/*
 * Keeps the objects of one time column in a doubly linked chain and answers searches, hit tests
 * and walks over it. The chain is the shared state: pushing and unchaining set the links and each
 * object's slice pointer together. Chord cells, chords and rests are recognised and made through
 * the registered CVerticalSliceSymbols, so that must be in place before anything is created.
 * Deleting the slice through DeleteHierarchy empties the chain first; the destructor itself
 * deletes no objects.
 */
#include "scrivel/layout/VerticalSlice.h"

#include <atomic>
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"

namespace KE {

IMPLEMENT_DYNAMIC(CVerticalSlice, COndrel)

namespace {
std::atomic<CVerticalSliceSymbols*> g_symbols{nullptr};
}  // namespace

// Only the pointer is swapped; the earlier object is not deleted, so ownership stays outside.
void CVerticalSliceSymbols::Register(CVerticalSliceSymbols* symbols) { g_symbols.store(symbols); }

CVerticalSliceSymbols* CVerticalSliceSymbols::Get() { return g_symbols.load(); }

CVerticalSlice::CVerticalSlice(CVerticalMeasure* measure, const CSlice& position)
    : m_position(position), m_measure(measure) {}

CVerticalSlice::~CVerticalSlice() = default;

bool CVerticalSlice::IsGraceColumn() const {
    LONG offset = m_position.GetEffectiveOffset();
    // Both limits are exclusive: an offset of -120 makes a grace column, while 0 and 10000 do not.
    return IsRealPosition() && offset != 0 && offset > -10000 && offset < 10000;
}

// The object's old links are overwritten unread, so it must not stand in a chain already: its
// former neighbours would go on pointing to it.
void CVerticalSlice::PushVerticalObject(CVerticalObject* object) {
    object->SetVerticalSlice(this);
    object->SetPreviousInSlice(nullptr);
    object->SetNextInSlice(m_objects);
    if (m_objects) m_objects->SetPreviousInSlice(object);
    m_objects = object;
}

// Takes constant time, since both neighbours are known from the object. Each branch checks that
// the chain really leads to the object before changing it.
void CVerticalSlice::UnchainVerticalObject(CVerticalObject* object) {
    if (object->GetVerticalSlice() != this) KE_INTERNAL_ERROR();
    CVerticalObject* previous = object->GetPreviousInSlice();
    CVerticalObject* next = object->GetNextInSlice();
    if (previous) {
        if (previous->GetNextInSlice() != object) KE_INTERNAL_ERROR();
        previous->SetNextInSlice(next);
    } else {
        if (m_objects != object) KE_INTERNAL_ERROR();
        m_objects = next;
    }
    if (next) next->SetPreviousInSlice(previous);
    object->SetNextInSlice(nullptr);
    object->SetPreviousInSlice(nullptr);
    // With the slice pointer cleared, the object has no parent, and unchaining it a second time
    // fails the first check.
    object->SetVerticalSlice(nullptr);
}

void CVerticalSlice::RemoveVerticalObject(CVerticalObject* object) {
    UnchainVerticalObject(object);
    // Detach is false because the object has just left the chain; the base DeleteHierarchy raises
    // an internal error when asked to detach without a slice.
    object->DeleteHierarchy(false, true, 0, 0);
}

CCell* CVerticalSlice::FindChordCell(CTrack* track) const {
    for (CVerticalObject* o = m_objects; o; o = o->GetNextInSlice())
        if (o->HoldsNotes() && o->GetTrack() == track) return static_cast<CCell*>(o);
    return nullptr;
}

// Matches on the staff measure, where FindChordCell matches on the track. An existing cell is
// returned before the column check, which guards only creation.
CChordCell* CVerticalSlice::FindOrCreateChordCell(CMeasure& measure, bool create) {
    CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get();
    // Nothing can be made before the symbols are registered.
    if (!symbols) {
        if (create) KE_INTERNAL_ERROR();
        return nullptr;
    }
    for (CVerticalObject* o = m_objects; o; o = o->GetNextInSlice())
        if (CChordCell* cell = symbols->AsChordCell(o); cell && static_cast<CCell*>(o)->GetMeasure() == &measure)
            return cell;
    if (!create) return nullptr;
    // A cell made for a measure of another column would stand elsewhere.
    if (!m_measure || measure.GetVerticalMeasure() != m_measure) KE_INTERNAL_ERROR();
    return symbols->CreateChordCell(measure, m_position);
}

CChord* CVerticalSlice::FindOrCreateChord(CMeasure& measure, LONG voice, bool create) {
    CChordCell* cell = FindOrCreateChordCell(measure, create);
    if (!cell) return nullptr;
    // Needs no null check: a cell is returned only when symbols are registered.
    CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get();
    if (CChord* chord = symbols->FindChord(*cell, voice)) return chord;
    return create ? symbols->CreateChord(*cell, voice) : nullptr;
}

CRest* CVerticalSlice::FindOrCreateRest(CMeasure& measure, LONG voice, bool create, bool wholeMeasure) {
    CChordCell* cell = FindOrCreateChordCell(measure, create);
    if (!cell) return nullptr;
    CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get();
    // A rest is looked up as the voice's chord and then narrowed with AsRest. One that exists is
    // returned as it is; wholeMeasure counts only for a new rest.
    if (CChord* chord = symbols->FindChord(*cell, voice)) {
        CRest* rest = symbols->AsRest(chord);
        if (!rest && create) KE_INTERNAL_ERROR();
        return rest;
    }
    return create ? symbols->CreateRest(*cell, voice, wholeMeasure) : nullptr;
}

// The wanted kinds are alternatives, and the first match ends the search. Without registered
// symbols only otherCells can match, because barlines and chord cells cannot be recognised.
bool CVerticalSlice::HasMatchingObject(const CSliceObjectFilter& filter) const {
    CVerticalSliceSymbols* symbols = CVerticalSliceSymbols::Get();
    for (CVerticalObject* o = m_objects; o; o = o->GetNextInSlice()) {
        if (!o->IsCell()) {
            if (filter.barlines && symbols && symbols->AsBarline(o)) return true;
            continue;
        }
        // Tested after the barline branch, so a track narrows cells only; a null track accepts
        // cells of every staff.
        if (filter.track && o->GetTrack() != filter.track) continue;
        if (!o->HoldsNotes()) {
            if (filter.otherCells) return true;
            continue;
        }
        CChordCell* cell = symbols ? symbols->AsChordCell(o) : nullptr;
        if (!cell) continue;
        if (filter.notes && symbols->HoldsChord(*cell, false)) return true;
        if (filter.rests && symbols->HoldsChord(*cell, true)) return true;
    }
    return false;
}

LONG CVerticalSlice::GetSystemX() const { return m_x + (m_measure ? m_measure->GetLeftX() : 0); }

COndrel* CVerticalSlice::GetParent() const { return m_measure; }

bool CVerticalSlice::GetLocation(CLocation& location) const {
    if (!m_measure) return false;
    location = CLocation(m_measure->GetMeasureIndex(), m_position);
    return true;
}

void CVerticalSlice::GetOffset(CPoint& offset) const { offset = CPoint(m_x, 0); }

void CVerticalSlice::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    CSystem* system = m_measure ? m_measure->GetSystem() : nullptr;
    LONG top = system ? system->GetTopExtent() : 0;
    LONG height = system ? system->GetHeight() : 0;
    // Relative to the slice's own origin, with the left extent stored as a positive distance.
    // Extents of 10 and 30, a top extent of 50 and a height of 400 give -10 to 30 across and -50
    // to 350 down.
    bounds = CRect(-m_leftExtent, -top, m_rightExtent, height - top);
}

// The measure decides first whether the point is inside at all; after that only x matters. Each
// gap between neighbouring columns is split at its middle, so a click between them still finds the
// nearer one.
bool CVerticalSlice::HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                             CPoint parentOrigin) {
    partIndex = 0;
    if (!m_measure || !m_measure->HitTest(x, y, inflateX, inflateY, dc, partIndex, kOriginSentinel)) return false;
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    LONG sx = parentOrigin.x + m_x;
    // The measure is the slice's parent, so the parent origin is its left edge and the m_x of
    // every slice counts from there.
    LONG measureLeft = parentOrigin.x;
    LONG measureRight = parentOrigin.x + m_measure->GetWidthInSystem();
    if (x < sx - m_leftExtent) {
        CVerticalSlice* previous = m_measure->GetPreviousSlice(this);
        if (!previous) return x >= measureLeft - inflateX;
        LONG previousRight = measureLeft + previous->m_x + previous->m_rightExtent;
        // With the previous column ending at 100 and this one starting at 140, the border is 120;
        // at exactly 120 both columns report a hit.
        return x >= (sx - m_leftExtent + previousRight) / 2;
    }
    if (x <= sx + m_rightExtent) return true;
    CVerticalSlice* next = m_measure->GetNextSlice(this);
    if (!next) return x <= measureRight + inflateX;
    LONG nextLeft = measureLeft + next->m_x - next->m_leftExtent;
    return x <= (sx + m_rightExtent + nextLeft) / 2;
}

bool CVerticalSlice::ForEachChild(CListDescendentInfo& walk) {
    // Cells are handed out here only on the route through the time columns.
    if (!walk.m_route) return true;
    if (walk.m_forward) {
        for (CVerticalObject* o = m_objects; o;) {
            // Read before the visit, so the visitor may delete the object it is given.
            CVerticalObject* next = o->GetNextInSlice();
            if (!walk.Visit(o)) return false;
            o = next;
        }
        return true;
    }
    // The reverse walk runs over a copy, oldest object first. The visitor may delete the object it
    // is given, but not one still to come.
    std::vector<CVerticalObject*> chain;
    for (CVerticalObject* o = m_objects; o; o = o->GetNextInSlice()) chain.push_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!walk.Visit(*it)) return false;
    return true;
}

void CVerticalSlice::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) {
        if (!m_measure) KE_INTERNAL_ERROR();
        m_measure->UnlinkSlice(this);
    }
    // Each pass takes the head out before deleting it, so the loop ends and no deleted object is
    // reached through the chain.
    while (CVerticalObject* o = m_objects) {
        UnchainVerticalObject(o);
        // A cell also leaves its measure's kind list.
        if (o->IsCell()) {
            auto* cell = static_cast<CCell*>(o);
            if (cell->GetMeasure())
                cell->DeleteHierarchy(true, true, 0, 0);
            else
                o->DeleteHierarchy(false, true, 0, 0);
        } else {
            o->DeleteHierarchy(false, true, 0, 0);
        }
    }
    delete this;
}

}  // namespace KE
