#include "scrivel/layout/Measure.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_DYNAMIC(CMeasure, COndrel)

namespace {

std::vector<CCell*>& KindList(std::array<std::vector<CCell*>, kCellKindCount>& kinds, LONG kind) {
    if (kind < 0 || kind >= kCellKindCount) KE_INTERNAL_ERROR();
    return kinds[static_cast<size_t>(kind)];
}

void RemoveFrom(std::vector<COndrel*>& list, COndrel* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) KE_INTERNAL_ERROR();
    list.erase(it);
}

// Sharps are added F C G D A E B, flats B E A D G C F (letter indices from C).
constexpr LONG kSharpLetters[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr LONG kFlatLetters[7] = {6, 2, 5, 1, 4, 0, 3};

}  // namespace

CMeasure::CMeasure(LONG measureIndex, CStaff* staff, CTrackMeasure* trackMeasure)
    : m_index(measureIndex), m_staff(staff), m_trackMeasure(trackMeasure) {}

CMeasure::~CMeasure() = default;

void CMeasure::Rebind(CStaff* staff, CTrackMeasure* trackMeasure) {
    m_staff = staff;
    if (trackMeasure) m_trackMeasure = trackMeasure;
}

CTrackMeasure* CMeasure::GetTrackMeasureCached() const {
    if (!m_trackMeasure) {
        CTrack* track = GetTrack();
        if (track) m_trackMeasure = track->GetMeasure(m_index, nullptr, CreateMissing::No);
    }
    return m_trackMeasure;
}

CVerticalMeasure* CMeasure::GetVerticalMeasure() const {
    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    return system ? system->GetVerticalMeasure(m_index) : nullptr;
}

bool CMeasure::IsFirstOfStaff() const {
    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    return system && system->GetFirstMeasure() == m_index;
}

// ---- kind lists ----

void CMeasure::InsertCell(CCell* cell) {
    std::vector<CCell*>& list = KindList(m_kinds, cell->GetKind());
    CSlice at = cell->GetSlice();
    auto it = std::find_if(list.begin(), list.end(), [&](const CCell* c) { return !(c->GetSlice() < at); });
    list.insert(it, cell);
    cell->SetMeasure(this);
}

void CMeasure::RemoveCell(CCell* cell) {
    std::vector<CCell*>& list = KindList(m_kinds, cell->GetKind());
    auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) KE_INTERNAL_ERROR();
    list.erase(it);
    cell->SetMeasure(nullptr);
}

const std::vector<CCell*>& CMeasure::GetCellsOfKind(LONG kind) const {
    return KindList(const_cast<CMeasure*>(this)->m_kinds, kind);
}

CCell* CMeasure::GetLastInLayer(LONG kind) const {
    const std::vector<CCell*>& list = GetCellsOfKind(kind);
    if (list.empty()) return nullptr;
    if (list.back()->GetKind() != kind) KE_INTERNAL_ERROR();
    return list.back();
}

CCell* CMeasure::GetPreviousInLayer(const CCell* cell) const {
    const std::vector<CCell*>& list = GetCellsOfKind(cell->GetKind());
    auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) KE_INTERNAL_ERROR();
    return it == list.begin() ? nullptr : *(it - 1);
}

CCell* CMeasure::GetNextInKind(const CCell* cell) const {
    const std::vector<CCell*>& list = GetCellsOfKind(cell->GetKind());
    auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) KE_INTERNAL_ERROR();
    ++it;
    return it == list.end() ? nullptr : *it;
}

CCell* CMeasure::FindVerticalObject(LONG firstKind, const CSlice& position, const CRuntimeClass* cls) const {
    LONG last = firstKind == 1 ? kCellKindCount - 1 : firstKind;
    for (LONG kind = firstKind; kind <= last; ++kind) {
        const std::vector<CCell*>& list = GetCellsOfKind(kind);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->GetSlice() != position) continue;
            if (cls) {
                if (list[i]->IsKindOf(cls)) return list[i];
                continue;
            }
            // Without a class the object must be the last of its position.
            if (i + 1 < list.size() && list[i + 1]->GetSlice() == position) KE_INTERNAL_ERROR();
            return list[i];
        }
    }
    return nullptr;
}

CCell* CMeasure::FindCellAtPosition(LONG numerator, LONG denominator) const {
    CSlice at(numerator, denominator);
    for (CCell* c : GetCellsOfKind(kStaffRowKind))
        if (c->GetSlice() == at) return c;
    return nullptr;
}

void CMeasure::RemoveBeam(COndrel* beam) { RemoveFrom(m_beams, beam); }
void CMeasure::RemoveTie(COndrel* tie) { RemoveFrom(m_ties, tie); }
void CMeasure::RemoveTuplet(COndrel* tuplet) { RemoveFrom(m_tuplets, tuplet); }
void CMeasure::RemoveFreeText(COndrel* text) { RemoveFrom(m_freeTexts, text); }

// ---- clef, key and pitch ----

LONG CMeasure::GetClef() const {
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetClef() : kClefTreble;
}

LONG CMeasure::GetClefAt(const CSlice& position) const {
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetClefAt(position, 1) : kClefTreble;
}

LONG CMeasure::GetEndClef() const {
    CTrackMeasure* tm = GetTrackMeasureCached();
    return tm ? tm->GetEndClef() : kClefTreble;
}

CKeySigDef CMeasure::GetKeySignature(bool concertPitch) const {
    CTrackMeasure* tm = GetTrackMeasureCached();
    if (!tm) return CKeySigDef();
    return concertPitch ? tm->GetSoundingKey() : tm->GetWrittenKey();
}

bool CMeasure::NeedsClef(bool firstInScore, bool firstInSystem, const CMeasure* previous) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    bool inner = vm && vm->GetMultiRestState() < 0;
    if (firstInScore) return !inner;
    if (firstInSystem) return true;
    return !previous || previous->GetEndClef() != GetClef();
}

bool CMeasure::NeedsKeySignature(bool firstInScore, bool firstInSystem, const CMeasure* previous) const {
    CTrack* track = GetTrack();
    if (track && track->IsDrumTrack()) return false;
    CKeySigDef key = GetKeySignature(false);
    if (firstInScore || firstInSystem) return key.m_count > 0;
    if (!previous) return key.m_count > 0;
    CKeySigDef before = previous->GetKeySignature(false);
    if (key.m_count == 0 && before.m_count == 0) return false;
    return !(key == before);
}

LONG CMeasure::PitchOfStaffPosition(LONG clef, LONG keyCount, LONG keyKind, LONG position, LONG& accidental) {
    accidental = 16;
    if (clef == kClefNone || clef == kClefPercussion) return 60;
    char letter = 'C';
    LONG octave = 4, semitone = 0;
    GetPitchAtStaffPosition(position, clef, letter, octave, semitone);
    LONG pitch = (octave + 1) * 12 + semitone;
    static const char kLetters[] = "CDEFGAB";
    LONG index = static_cast<LONG>(std::string_view(kLetters).find(letter));
    const LONG* order = keyKind == kKeySharps ? kSharpLetters : (keyKind == kKeyFlats ? kFlatLetters : nullptr);
    if (order) {
        for (LONG i = 0; i < std::min<LONG>(keyCount, 7); ++i) {
            if (order[i] != index) continue;
            accidental = keyKind;
            pitch += keyKind == kKeySharps ? 1 : -1;
            break;
        }
    }
    return std::clamp<LONG>(pitch, 0, 127);
}

LONG CMeasure::GetPitchAtPosition(const CSlice& position, LONG staffPosition, bool concertPitch) const {
    CKeySigDef key = GetKeySignature(false);
    LONG accidental = 16;
    LONG pitch = PitchOfStaffPosition(GetClefAt(position), key.m_count, key.m_kind, staffPosition, accidental);
    CTrack* track = GetTrack();
    LONG transposition = concertPitch && track ? track->GetTransposition() : 0;
    return std::clamp<LONG>(pitch + transposition, 0, 127);
}

// ---- geometry ----

LONG CMeasure::GetLeftX() const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    return vm ? vm->GetLeftX() : 0;
}

LONG CMeasure::GetRightX() const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    return vm ? vm->GetRightX() : 0;
}

LONG CMeasure::GetWidth() const { return GetRightX() - GetLeftX(); }

CVerticalSlice* CMeasure::FindSliceNearX(LONG x, bool realOnly) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    if (!vm) return nullptr;
    CVerticalSlice* before = nullptr;
    CVerticalSlice* after = nullptr;
    for (CVerticalSlice* s : vm->GetSlices()) {
        if (realOnly && !s->IsRealPosition()) continue;
        if (s->GetX() >= x) {
            after = s;
            break;
        }
        before = s;
    }
    if (!after) return before;
    if (!before) return after;
    // The later one only when strictly nearer.
    return after->GetX() - x < x - before->GetX() ? after : before;
}

bool CMeasure::HasNotes() const {
    for (CCell* c : GetCellsOfKind(kStaffRowKind))
        if (c->HoldsNotes()) return true;
    return false;
}

// ---- COndrel ----

COndrel* CMeasure::GetParent() const { return m_staff; }

CTrack* CMeasure::GetTrack() const { return m_staff ? m_staff->GetTrack() : nullptr; }

bool CMeasure::GetLocation(CLocation& location) const {
    location.InitAtMeasureStart(m_index);
    return true;
}

void CMeasure::GetOffset(CPoint& offset) const { offset = CPoint(GetLeftX(), 0); }

void CMeasure::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    LONG above = m_staff ? m_staff->GetExtentAbove() : 0;
    LONG below = m_staff ? m_staff->GetExtentBelow() : 0;
    bounds = CRect(0, -above, GetWidth(), below);
}

bool CMeasure::ForEachChild(CListDescendentInfo& walk) {
    std::vector<COndrel*> order;
    auto addAll = [&](const std::vector<COndrel*>& list, bool reverse) {
        if (reverse)
            order.insert(order.end(), list.rbegin(), list.rend());
        else
            order.insert(order.end(), list.begin(), list.end());
    };
    auto addCells = [&](bool reverse) {
        // Cells are handed out here only on the route through the staff measures.
        if (walk.m_route) return;
        for (LONG k = 0; k < kCellKindCount; ++k) {
            const auto& list = m_kinds[static_cast<size_t>(reverse ? kCellKindCount - 1 - k : k)];
            if (reverse)
                order.insert(order.end(), list.rbegin(), list.rend());
            else
                order.insert(order.end(), list.begin(), list.end());
        }
    };
    if (walk.m_forward) {
        addCells(false);
        addAll(m_beams, false);
        addAll(m_ties, false);
        addAll(m_tuplets, false);
        addAll(m_freeTexts, false);
    } else {
        addAll(m_tuplets, true);
        addAll(m_ties, true);
        addAll(m_beams, true);
        addAll(m_freeTexts, true);
        addCells(true);
    }
    try {
        for (COndrel* o : order)
            if (!walk.Visit(o)) return false;
    } catch (...) {
        return false;
    }
    return true;
}

void CMeasure::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach && m_staff) m_staff->DropMeasure(this);
    for (auto* list : {&m_beams, &m_ties, &m_tuplets, &m_freeTexts}) {
        std::vector<COndrel*> objects;
        objects.swap(*list);
        for (COndrel* o : objects) o->DeleteHierarchy(false, true, 0, 0);
    }
    for (auto& list : m_kinds) {
        std::vector<CCell*> cells;
        cells.swap(list);
        for (CCell* c : cells) {
            c->SetMeasure(nullptr);
            c->DeleteHierarchy(c->GetVerticalSlice() != nullptr, true, 0, 0);
        }
    }
    delete this;
}

void CMeasure::DrawSelf(COndrelDC* dc) {
    // The conductor's staff takes no height when staves are stacked, so lines
    // drawn for it would lie over the staff below.
    if (!m_staff || m_staff->IsLayoutExcluded() || m_staff->IsConductorStaff()) return;
    CVerticalMeasure* vm = GetVerticalMeasure();
    // A folded member of a multi-measure rest draws only when it is the first.
    if (vm && vm->GetMultiRestState() < 0) return;
    CLayoutDC* layout = AsLayoutDC(dc);
    // The next measure's lines start at its own rounded origin; this measure's
    // end must reach it rather than its own rounded width.
    const LONG width = GetWidth();
    const CPoint origin = GetAbsoluteOrigin();
    const LONG reach = dc->LogicalToDevice(CPoint(origin.x + width, origin.y)).x - dc->LogicalToDevice(origin).x;
    const LONG rounded = dc->LogicalToDevice(CPoint(width, 0)).x - dc->LogicalToDevice(CPoint(0, 0)).x;
    layout->DrawStaffLines(0, width, m_staff->GetLineCount(-1), m_state, reach - rounded);
}

// ---- handle ----

COndrelPtr* CMeasure::CreatePtr() { return new CMeasurePtr(this); }

CMeasurePtr::CMeasurePtr(CMeasure* measure)
    : COndrelPtr(measure), m_track(measure->GetTrack()), m_measure(measure->GetMeasureIndex()) {}

CMeasurePtr::CMeasurePtr(CScore* score, CTrack* track, LONG measure)
    : COndrelPtr(score), m_track(track), m_measure(measure) {}

const CRuntimeClass* CMeasurePtr::GetTargetClass() const { return RUNTIME_CLASS(CMeasure); }

bool CMeasurePtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CMeasurePtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure;
}

COndrel* CMeasurePtr::LookUp() const {
    COndrel* staff = nullptr;
    COndrel* measure = nullptr;
    if (GetScore()) GetScore()->FindTrackMeasure(m_measure, m_track, staff, measure);
    return measure;
}

}  // namespace KE
