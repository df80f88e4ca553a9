/*
 * Turns the ending data of the conductor measures into brackets for one staff and one system.
 * BuildEndings discards the staff's old brackets and walks the system's measures, opening, cutting
 * and closing brackets as it meets ending starts and repeat ends. Drawing and side accumulation
 * then take the horizontal range from the first and last measure set there. The conductor remains
 * the source: removing a bracket clears the data at the ending's start, or the next build would
 * bring it back. Since brackets are replaced at each build, handles remember the first measure and
 * not the object.
 */
#include "scrivel/symbols/Ending.h"

#include <algorithm>
#include <vector>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LookBackIndex.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CEnding, COndrel)

namespace {

// The ending's line stands this far above its staff's top line.
constexpr LONG kEndingRow = -128;
// Taken off the last measure's right edge, so that the bracket stops short of it.
constexpr LONG kEndGap = 32;
// Extra room added below each measured piece and above the line.
constexpr LONG kPieceGrowth = 32;

CConductor* ConductorOf(const COndrel* object) {
    CScore* score = object->FindScore();
    return score ? score->GetConductor() : nullptr;
}

// The start of an ending begun before the measure that still runs at it, or -1.
LONG FindEndingStartBefore(CConductor* conductor, LONG measure) {
    // The nearest repeat end or ending start decides; a layout run asks at
    // every system, and its index keeps the walk short.
    const LONG i = CLookBackIndex::NearestBefore(conductor, 0, measure, [&](LONG m) {
        const CConductorMeasure* cm = conductor->GetMeasureAt(m);
        return cm && (cm->IsRepeatEnd() || cm->GetEndingMask() > 0);
    });
    if (i < 0) return -1;
    const CConductorMeasure* cm = conductor->GetMeasureAt(i);
    // A repeat end closes whatever ran up to it, even when the same measure also starts an ending,
    // so nothing carries over.
    if (!cm || cm->IsRepeatEnd()) return -1;
    // The length counts the start measure: a start at 5 with length 3 covers 5 to 7, so the answer
    // is 5 for measure 7 and -1 for measure 8.
    return i + cm->GetEndingLength() - 1 >= measure ? i : -1;
}

}  // namespace

// Sets the parent without entering the staff's list; BuildEndings does that with AddEnding.
CEnding::CEnding(CStaff* staff) : m_staff(staff) {}

bool CEnding::GetBracketRange(LONG& x0, LONG& x1) const {
    CSystem* system = m_staff ? m_staff->GetSystem() : nullptr;
    if (!system || !system->HoldsMeasure(m_first) || !system->HoldsMeasure(m_last)) return false;
    LONG left = 0, right = 0, lastLeft = 0, lastRight = 0;
    if (!system->GetMeasureEdges(m_first, left, right) || !system->GetMeasureEdges(m_last, lastLeft, lastRight))
        return false;
    // A bracket starting with the system's first measure reaches back to the system's left edge
    // instead of that measure's own edge.
    x0 = m_first == system->GetFirstMeasure() ? 0 : left;
    x1 = lastRight - kEndGap;
    return true;
}

LONG CEnding::GetLengthForEdit() {
    if (CScore* score = FindScore()) score->Deselect(this);
    CConductor* conductor = ConductorOf(this);
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(m_first) : nullptr;
    return cm ? cm->GetEndingLength() : 0;
}

void CEnding::BuildEndings(CStaff& staff) {
    CSystem* system = staff.GetSystem();
    CConductor* conductor = ConductorOf(&staff);
    // Walks a copy, because RemoveEnding changes the staff's own list. As the ending is already
    // out of the list, DeleteHierarchy is told not to detach it again.
    for (COndrel* old : std::vector<COndrel*>(staff.GetEndings())) {
        staff.RemoveEnding(old);
        old->DeleteHierarchy(false, true, 0, 0);
    }
    // Comes after the clearing, so a staff without a system, conductor or measures is left with no
    // endings rather than old ones.
    if (!system || !conductor || system->GetMeasureCount() == 0) return;
    const LONG c = system->GetFirstMeasure(), end = system->GetLastMeasure();
    CEnding* running = nullptr;
    LONG planned = -1, runningStart = -1;
    bool continuation = false;
    const LONG before = FindEndingStartBefore(conductor, c);
    // An ending begun in an earlier system goes on here. Its bracket starts at this system's first
    // measure and keeps pass mask 0, while planned and runningStart still count from the true
    // start: start 5, length 6 gives a planned end of 10.
    if (before >= 0) {
        running = new CEnding(&staff);
        running->m_first = c;
        planned = before + conductor->GetMeasureAt(before)->GetEndingLength() - 1;
        runningStart = before;
        continuation = true;
        staff.AddEnding(running);
    }
    for (LONG i = c; i <= end; ++i) {
        CConductorMeasure* cm = conductor->GetMeasureAt(i);
        if (!cm) continue;
        if (cm->GetEndingMask() > 0) {
            // A new ending at the very first measure leaves the continuation no measure to cover,
            // so it is dropped.
            if (running && continuation && i == c) {
                staff.RemoveEnding(running);
                running->DeleteHierarchy(false, true, 0, 0);
            } else if (running) {
                // Endings never overlap: one planned for 5 to 8 is cut to 5 to 6 when another
                // starts at 7, and it then counts as closed.
                running->m_last = i - 1;
                running->m_openEnd = false;
            }
            running = new CEnding(&staff);
            running->m_passMask = WORD(cm->GetEndingMask() & 0xFFFF);
            running->m_first = i;
            planned = i + cm->GetEndingLength() - 1;
            runningStart = i;
            continuation = false;
            staff.AddEnding(running);
        }
        // Whichever comes first ends the bracket, so a repeat end at 6 wins over a planned end at
        // 7. This follows the start test in the same pass, which lets an ending of one measure
        // open and close on the same i.
        if (running && (cm->IsRepeatEnd() || i == planned)) {
            running->m_last = i;
            // The open flag is stored with the start measure, which for a continuation lies in an
            // earlier system.
            CConductorMeasure* start = conductor->GetMeasureAt(runningStart);
            running->m_openEnd = start && start->IsOpenEnding();
            running = nullptr;
            continuation = false;
        }
    }
    // Still running at the system's edge: the bracket stops at the last measure and counts as
    // open, whatever the start measure says.
    if (running) {
        running->m_last = end;
        running->m_openEnd = true;
    }
}

// ---- COndrel ----

COndrelPtr* CEnding::CreatePtr() { return new CEndingPtr(this); }

COndrel* CEnding::GetParent() const { return m_staff; }

void CEnding::GetOffset(CPoint& offset) const { offset = CPoint(0, kEndingRow); }

void CEnding::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CollectedExtent(const_cast<CEnding*>(this), dc, kSideTopBottom);
    // A rectangle lacking width or height may still hold coordinates; callers get plain zeros
    // instead.
    if (bounds.IsRectEmpty()) bounds = CRect();
}

// Frees the object itself, so it must come from new and must not be touched afterwards. Pass
// detach as false when the staff's list no longer holds it.
void CEnding::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach && m_staff) m_staff->RemoveEnding(this);
    delete this;
}

void CEnding::OnRemoved() {
    COndrel::OnRemoved();
    CConductor* conductor = ConductorOf(this);
    if (!conductor) return;
    LONG start = m_first;
    CConductorMeasure* cm = conductor->GetMeasureAt(start);
    // No mask on the first measure means this is a continuation. The true start is looked up in
    // the earlier measures, so removing any piece removes the whole ending.
    if (!cm || cm->GetEndingMask() <= 0) {
        start = FindEndingStartBefore(conductor, m_first);
        cm = start >= 0 ? conductor->GetMeasureAt(start) : nullptr;
    }
    if (!cm) return;
    CUndoManager* undo = GetSongUndoManager();
    // Mask, length and open flag go together, each with the undo manager, and the start measure is
    // the one marked dirty, which need not be m_first.
    cm->SetEndingMask(undo, 0, 1);
    cm->SetEndingLength(undo, 0);
    cm->SetOpenEnding(undo, 0);
    if (CScoreSong* song = GetSong()) song->MarkConductorMeasureDirty(start);
}

void CEnding::DrawSelf(COndrelDC* odc) {
    LONG x0 = 0, x1 = 0;
    const LONG font = PurposeFontIndex(this, kFontSlotEndingNumbers);
    if (font < 0 || !GetBracketRange(x0, x1)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CRect bounds;
    GetBounds(bounds, odc, 0, false);
    const DWORD state = m_state;
    // The height comes from the collected bounds, while the x range is the one AccumulateSides
    // used, so line and reserved space match.
    dc.DrawEnding(font, bounds.top, x0, x1, m_passMask, m_openEnd, &state);
}

void CEnding::AccumulateSides(CAccumulateSide& info) {
    LONG x0 = 0, x1 = 0;
    const LONG font = PurposeFontIndex(this, kFontSlotEndingNumbers);
    if (font < 0 || !GetBracketRange(x0, x1)) return;
    // Here y 0 is the ending's own line. Downwards each piece reports its own depth, so a piece of
    // depth 60 reserves 0 to 92 and shallower pieces leave more room beneath; upwards one strip
    // spans the whole bracket.
    if (info.m_side & kSideBottom) {
        for (const CEndingSidePiece& p :
             GetScrivelDC(info.m_dc).AccumulateEndingSides(font, x0, x1, m_passMask, m_openEnd))
            info.AddRect(p.x0, 0, p.x1, p.depth + kPieceGrowth);
    }
    if (info.m_side & kSideTop) info.AddRect(x0, -kPieceGrowth, x1, 0);
}

// ---- handle ----

CEndingPtr::CEndingPtr(CEnding* ending) : COndrelPtr(ending), m_first(ending->m_first) {}

CEndingPtr::CEndingPtr(CScore* score, LONG firstMeasure) : COndrelPtr(score), m_first(firstMeasure) {}

const CRuntimeClass* CEndingPtr::GetTargetClass() const { return RUNTIME_CLASS(CEnding); }

bool CEndingPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CEndingPtr*>(&other);
    // The first measure alone identifies an ending. For a continuation that is the first measure
    // of its system, not the measure where the ending began.
    return o && o->m_first == m_first;
}

COndrel* CEndingPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindEnding(*score, m_first) : nullptr;
}

}  // namespace KE
