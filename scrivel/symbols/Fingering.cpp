/*
 * Shows the finger numbers of one chord as a cell, above or below it. The numbers live on the note
 * heads, while the engraved link supplies only the side. Drawing and measuring both go through
 * Place, which picks the chord at this cell's slice, collects its numbers and takes the height
 * from the chord's extent. The handle at the end stores track, measure and slice, and finds the
 * fingering again from them.
 */
#include "scrivel/symbols/Fingering.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveFingeringLink.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CFingering, CCell)

CFingering::CFingering(CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                       CEngraveFingeringLink* engraved) {
    LinkEngrave(engraved);
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    CMeasure* target = score ? FindStaffMeasure(*score, track, measure) : nullptr;
    CVerticalMeasure* vm = target ? target->GetVerticalMeasure() : nullptr;
    // Without a laid-out measure the object stays linked to its engraved twin but joins no slice
    // and no cell list.
    if (!vm) return;
    vm->GetVerticalSlice(slice, true)->PushVerticalObject(this);
    target->InsertCell(this);
}

bool CFingering::IsAbove() const { return m_engraved && m_engraved->IsAbove(); }

// Packs the numbers without gaps and returns how many there are, at most five. Heads with no
// stored position or finger 0 are skipped, even if they hold a substitute: heads with 1, none and
// 3 give {1, 3, 0, 0, 0} and 2. A null cell gives 0 and cleared arrays.
LONG CFingering::CollectFingers(std::array<LONG, 5>& fingers, std::array<LONG, 5>& substitutes,
                                const CChordCell* cell) {
    fingers.fill(0);
    substitutes.fill(0);
    LONG count = 0;
    if (!cell) return 0;
    CChordCellNoteIterator it;
    for (CNoteHead* h = it.Begin(cell, false); h && count < 5; h = it.Next()) {
        LONG finger = 0, substitute = 0;
        if (!h->GetFingerPosition(finger, substitute) || finger == 0) continue;
        fingers[size_t(count)] = finger;
        substitutes[size_t(count)] = substitute;
        ++count;
    }
    return count;
}

// A single chord wins; with two voices the side decides, upper for above and lower for below. If
// that voice has no chord here, the other one is taken.
CChord* CFingering::GetFingeredChord() const {
    CMeasure* measure = GetMeasure();
    CChordCell* cell = measure ? FindChordCellAt(*measure, GetSlice()) : nullptr;
    if (!cell) return nullptr;
    CChord *single = nullptr, *upper = nullptr, *lower = nullptr;
    cell->GetVoiceChords(single, upper, lower, false);
    if (single) return single;
    CChord* preferred = IsAbove() ? upper : lower;
    return preferred ? preferred : (upper ? upper : lower);
}

// False means there is nothing to show, and y is then left unset, so callers must stop there.
bool CFingering::Place(COndrelDC* dc, std::array<LONG, 5>& fingers, std::array<LONG, 5>& substitutes, LONG& y) const {
    CChord* chord = GetFingeredChord();
    if (!chord || CollectFingers(fingers, substitutes, chord->GetChordCell()) == 0) return false;
    LONG top = 0, bottom = 0, a = 0, b = 0;
    chord->GetVerticalExtent(dc, false, false, false, top, bottom, a, b);
    y = IsAbove() ? top : bottom;
    return true;
}

COndrelPtr* CFingering::CreatePtr() { return new CFingeringPtr(this); }

// Null unlinks; a link of another type is an internal error, raised before m_engraved changes. The
// typed pointer and the base class's link must change together.
void CFingering::SetEngrave(CEngraveLink* engrave) {
    auto* fingering = dynamic_cast<CEngraveFingeringLink*>(engrave);
    if (engrave && !fingering) KE_INTERNAL_ERROR();
    m_engraved = fingering;
    CVerticalObject::SetEngrave(engrave);
}

void CFingering::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CollectedExtent(const_cast<CFingering*>(this), dc, kSideLeftRight);
}

void CFingering::DrawSelf(COndrelDC* odc) {
    const LONG font = PurposeFontIndex(this, 0);
    std::array<LONG, 5> fingers{}, substitutes{};
    LONG y = 0;
    if (font < 0 || !Place(odc, fingers, substitutes, y)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const DWORD state = m_state;
    dc.DrawFingering(font, fingers, substitutes, IsAbove(), y, &state);
}

// Applies the same font and Place tests as DrawSelf; keep the two alike, or the space reserved
// will not match what is drawn.
void CFingering::AccumulateSides(CAccumulateSide& info) {
    const LONG font = PurposeFontIndex(this, 0);
    std::array<LONG, 5> fingers{}, substitutes{};
    LONG y = 0;
    if (font < 0 || !Place(info.m_dc, fingers, substitutes, y)) return;
    const CRect r = GetScrivelDC(info.m_dc).GetFingeringBounds(font, fingers, substitutes, IsAbove(), y);
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

// ---- handle ----

CFingeringPtr::CFingeringPtr(CFingering* fingering) : COndrelPtr(fingering), m_track(fingering->GetTrack()) {
    CMeasure* measure = fingering->GetMeasure();
    m_measure = measure ? measure->GetMeasureIndex() : 0;
    m_slice = fingering->GetSlice();
}

CFingeringPtr::CFingeringPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice)
    : COndrelPtr(score), m_track(track), m_measure(measure), m_slice(slice) {}

const CRuntimeClass* CFingeringPtr::GetTargetClass() const { return RUNTIME_CLASS(CFingering); }

// The slice offset is compared in addition to the slices' own equality, so handles that differ
// only in offset are unequal.
bool CFingeringPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CFingeringPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice == m_slice &&
           o->m_slice.m_offset == m_slice.m_offset;
}

// Searches anew on each call and keeps no pointer to the fingering; null without a score.
COndrel* CFingeringPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindFingering(*score, m_track, m_measure, m_slice) : nullptr;
}

}  // namespace KE
