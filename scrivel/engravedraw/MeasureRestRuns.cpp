/*
 * Marks stretches of measures that are empty in every staff, so that each vertical measure knows
 * its place in one. An update saves the old places, clears them, rebuilds them if the song wants
 * runs, then compares old with new to find what to lay out again. Building takes two passes: the
 * first writes lengths and inside marks, the second reads the lengths back to finish each run's
 * last measure. Clearing has to come first, because the second pass takes any positive state for a
 * run's length.
 */
#include "scrivel/engravedraw/MeasureRestRuns.h"

#include <optional>
#include <vector>

#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

bool HasRehearsalMark(const CConductorMeasure& measure) {
    for (CTrackMeasureSlice* s = measure.GetFirstSlice(); s; s = s->GetNext())
        if (s->FindEngraveObjectOfClass(RUNTIME_CLASS(CEngraveRehearsalMark))) return true;
    return false;
}

// No staff of the measure's system shows anything in it but rests.
bool IsEmptyInEveryStaff(const CVerticalMeasure& vm) {
    CSystem* system = vm.GetSystem();
    // A measure outside any system counts as not empty, so it breaks a run; a staff that has no
    // measure at this index does not.
    if (!system) return false;
    for (CStaff* staff : system->GetStaves())
        if (CMeasure* m = staff->GetMeasure(vm.GetMeasureIndex()); m && !m->IsEmpty()) return false;
    return true;
}

template <class T>
std::vector<T*> CellsOfClass(CMeasure& measure) {
    // The matches are gathered before anything is done with them, so a caller can delete each one
    // without disturbing the lists walked here.
    std::vector<T*> out;
    for (LONG kind = 0; kind < kCellKindCount; ++kind)
        for (CCell* cell : measure.GetCellsOfKind(kind))
            if (auto* t = dynamic_cast<T*>(cell)) out.push_back(t);
    return out;
}

// The run's last measure is the one drawn: it shows the meter the run begins.
void ShowMeterAtRunEnd(CVerticalMeasure& last, const CMeterDef& meter) {
    CSystem* system = last.GetSystem();
    if (!system) return;
    for (CStaff* staff : system->GetStaves()) {
        if (staff->IsConductorStaff()) continue;
        const LONG index = last.GetMeasureIndex();
        // A system that makes measures on demand gets one to hold the meter; elsewhere a staff
        // without a measure here is skipped.
        CMeasure* m = system->MakesMeasuresOnDemand() ? staff->MakeMeasure(index) : staff->GetMeasure(index);
        if (!m) continue;
        auto* shown = dynamic_cast<CMeter*>(m->FindMeter());
        if (shown && shown->GetMeter() == meter) continue;
        if (shown) shown->DeleteHierarchy(true, true, 0, 0);
        new CMeter(m, meter);
    }
}

// A run that begins the song or a new meter shows that meter.
void ShowRunMeter(CConductor& conductor, CVerticalMeasure& last, LONG start) {
    const CMeterDef meter = conductor.GetMeter(int(start));
    if (start == 0 || meter != conductor.GetMeter(int(start - 1))) ShowMeterAtRunEnd(last, meter);
}

void DeleteChordNames(CVerticalMeasure& vm) {
    CSystem* system = vm.GetSystem();
    if (!system) return;
    for (CStaff* staff : system->GetStaves())
        if (CMeasure* m = staff->GetMeasure(vm.GetMeasureIndex()))
            for (CChordName* name : CellsOfClass<CChordName>(*m)) name->DeleteHierarchy(true, true, 0, 0);
}

}  // namespace

void ClearMeasureRestRuns(CScore& score, LONG first, LONG last) {
    for (LONG i = first; i <= last; ++i)
        if (CVerticalMeasure* vm = FindVerticalMeasure(score, i)) vm->SetMultiRestState(0, 0);
}

void CollapseMeasureRests(CScore& score, LONG first, LONG last) {
    CConductor* conductor = score.GetConductor();
    if (!conductor) return;
    const CConductorMeasure* firstMeasure = conductor->GetMeasureAt(first);
    const bool rangeStartsRepeat = firstMeasure && firstMeasure->IsRepeatStart();
    LONG runStart = -1, runCount = 0;
    std::optional<CMeterDef> previousMeter;
    for (LONG i = first; i <= last; ++i) {
        bool marked = false;
        const CConductorMeasure* cm = conductor->GetMeasureAt(i);
        if (cm) {
            const bool meterChanges = previousMeter && cm->GetMeter() != *previousMeter;
            // These close the run before this measure, yet the measure itself may begin the next;
            // a rehearsal mark or any content, tested below, keeps it out altogether.
            if (runCount >= 1 && (cm->IsRepeatStart() || cm->GetEndingMask() != 0 || meterChanges)) runStart = -1;
            previousMeter = cm->GetMeter();
            marked = HasRehearsalMark(*cm);
        }
        CVerticalMeasure* vm = FindVerticalMeasure(score, i);
        if ((i == first + 1 && rangeStartsRepeat) || marked || !vm || !IsEmptyInEveryStaff(*vm)) {
            runStart = -1;
            continue;
        }
        if (runStart < 0) {
            // A measure alone is no run: nothing is written until a second joins.
            runStart = i;
            runCount = 1;
        } else {
            // The head's length is rewritten at each join, so it is right wherever the run breaks.
            // Four empty measures from 4 give 4, -1, -1, -1 here, and the second pass turns the
            // last into -2.
            ++runCount;
            if (CVerticalMeasure* head = FindVerticalMeasure(score, runStart))
                head->SetMultiRestState(runCount, runStart);
            vm->SetMultiRestState(-1, runStart);
        }
        // A repeat's last measure may close a run, but the next measure must start afresh.
        if (cm && cm->IsRepeatEnd()) runStart = -1;
    }

    for (LONG a = first; a <= last; ++a) {
        CVerticalMeasure* head = FindVerticalMeasure(score, a);
        const LONG n = head ? head->GetMultiRestState() : 0;
        if (n <= 0) continue;
        // A length of 3 at measure 4 puts the end at 6. The first pass wrote to that measure, so
        // it must still be found.
        const LONG z = a + n - 1;
        CVerticalMeasure* end = FindVerticalMeasure(score, z);
        if (!end) KE_INTERNAL_ERROR();
        ShowRunMeter(*conductor, *end, a);
        end->SetMultiRestState(-2, a);
        DeleteChordNames(*end);
        a = z;
    }
}

void UpdateMeasureRestRuns(CSong& song, CScore& score, LONG first, LONG last, CUndoManager* undo,
                           const std::function<void(LONG measure)>& restoreMeasure) {
    CConductor* conductor = song.GetConductor();
    if (last < first || !conductor) return;
    std::vector<std::pair<LONG, LONG>> before;
    for (LONG i = first; i <= last; ++i) {
        const CVerticalMeasure* vm = FindVerticalMeasure(score, i);
        before.emplace_back(vm ? vm->GetMultiRestState() : 0, vm ? vm->GetMultiRestFirst() : 0);
    }
    // Clearing happens even when the song wants no runs, which is how switching them off removes
    // the old ones.
    ClearMeasureRestRuns(score, first, last);
    if (song.GetCollapseMultiMeasureRests()) CollapseMeasureRests(score, first, last);
    for (LONG i = first; i <= last; ++i) {
        CVerticalMeasure* vm = FindVerticalMeasure(score, i);
        if (!vm) continue;
        const auto [state, start] = before[size_t(i - first)];
        if (vm->GetMultiRestState() == state && vm->GetMultiRestFirst() == start) continue;
        // Widths and barlines of a measure follow its place in a run.
        if (CConductorMeasure* cm = conductor->GetMeasureAt(i)) cm->MarkLayoutChanged(undo);
        if (state != -2) continue;
        restoreMeasure(i);
        // Still the end of a run, but of another one.
        if (vm->GetMultiRestState() == -2) {
            // Say 4..7 was a run and 5 gains a note: 7 still ends a run, now 6..7, so its state
            // stays -2 but its start moves from 4 to 6. Restoring it brings back what
            // CollapseMeasureRests had just changed, so the meter and chord names are dealt with
            // again.
            ShowRunMeter(*conductor, *vm, vm->GetMultiRestFirst());
            DeleteChordNames(*vm);
        }
    }
}

}  // namespace KE
