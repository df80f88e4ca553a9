#include "scrivel/engravedraw/DrawnEngravingPass.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/OrnamentSpans.h"
#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/engravedraw/DrawnFreeTexts.h"
#include "scrivel/engravedraw/DrawnOrnaments.h"
#include "scrivel/engravedraw/DrawnSliceObjects.h"
#include "scrivel/engravedraw/MeasureRestRuns.h"
#include "scrivel/engravedraw/WaitingRests.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/EngravingSystem.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/SpaceObject.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/StandardSpace.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemStaves.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/DrawnObjectBuilder.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {

// The shown staff description of the track in the current part.
const CStaffDescription* StaffOf(CSong& song, const CTrack* track) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    return part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
}

// Measures no page holds yet get their systems; returns the one made.
// On demand, page output lets go of the staves its systems hide; a window keeps them.
CSystem* AddMeasuresToLayout(CSong& song, CScore& score, bool measuresOnDemand = false, bool dropHiddenStaves = false,
                             LONG last = -1) {
    CConductor* conductor = song.GetConductor();
    if (!conductor) return nullptr;
    const LONG first = score.GetLastMeasureIndex() + 1;
    LONG count = conductor->GetMeasureCount() - first;
    if (last >= 0) count = std::min(count, last + 1 - first);
    if (count <= 0) return nullptr;
    CSystem* system = CreateEngravingSystem(score, song.GetCurrentStaffArrangement(), first, count, measuresOnDemand);
    system->SetDropsHiddenStaves(measuresOnDemand && dropHiddenStaves);
    for (LONG m = first; m < first + count; ++m) {
        CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        vm->AddLeadingSpace();
        vm->AddTrailingSpace();
    }
    return system;
}

// Every staff measure of a slice, for what the slice builds in them (a staff
// may hold another track's objects).
void MakeSliceMeasures(CSystem& system, LONG first, LONG last) {
    for (CStaff* staff : system.GetStaves())
        for (LONG j = first; j <= last; ++j) staff->MakeMeasure(j);
}

// A staff measure whose rests wait, with nothing else on it, is made again
// only where a system needs it (to show its signs or its staff).
void DropWaitingMeasures(CScore& score, const CWaitingRests& waiting, LONG first, LONG last) {
    auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(first));
    if (!system || !system->MakesMeasuresOnDemand()) return;
    last = std::min(last, system->GetLastMeasure());
    for (CStaff* staff : system->GetStaves())
        for (LONG j = first; j <= last; ++j)
            if (CMeasure* measure = staff->GetMeasure(j); measure && measure->IsBare() && waiting.IsWaiting(*measure))
                staff->TakeMeasure(j)->DeleteHierarchy(false, true, 0, 0);
}

// A new measure in which no staff shows anything is spaced by its length.
void SpaceEmptyMeasures(CSystem& system) {
    for (LONG m = system.GetFirstMeasure(); m <= system.GetLastMeasure(); ++m) {
        CVerticalMeasure* vm = system.GetVerticalMeasure(m);
        if (!vm || vm->GetFirstRealSlice()) continue;
        const LONG length = vm->GetMeasureEndPosition().ToTicks();
        new CSpaceObject(vm->GetVerticalSlice(CSlice::FromTicks(0), true), StandardSpaceForDuration(length, 100));
    }
}

// FindStaffMeasure for one track's measures in order: the score is searched
// once per system, and the staff it names answers for the system's measures.
class CStaffMeasureFinder {
public:
    CStaffMeasureFinder(CScore& score, CTrack& track) : m_score(score), m_track(track) {}

    CMeasure* Find(LONG measure) {
        if (m_staff && m_staff->GetSystem() == m_system && m_system && m_system->HoldsMeasure(measure))
            return m_staff->GetMeasure(measure);
        COndrel* staff = nullptr;
        COndrel* staffMeasure = nullptr;
        m_staff = nullptr;
        m_system = nullptr;
        if (!m_score.FindTrackMeasure(measure, &m_track, staff, staffMeasure)) return nullptr;
        if (!staff || !staffMeasure) KE_INTERNAL_ERROR();
        if ((m_staff = dynamic_cast<CStaff*>(staff))) m_system = m_staff->GetSystem();
        return dynamic_cast<CMeasure*>(staffMeasure);
    }

    // The same, made where a system makes its measures on demand and has not made it yet.
    CMeasure* Make(LONG measure) {
        if (CMeasure* found = Find(measure)) return found;
        if (!m_staff || m_staff->GetSystem() != m_system || !m_system || !m_system->HoldsMeasure(measure)) {
            COndrel* staff = nullptr;
            COndrel* staffMeasure = nullptr;
            m_score.FindTrackMeasure(measure, &m_track, staff, staffMeasure);
            m_staff = dynamic_cast<CStaff*>(staff);
            m_system = m_staff ? m_staff->GetSystem() : nullptr;
        }
        if (!m_staff || !m_system || !m_system->MakesMeasuresOnDemand()) return nullptr;
        return m_staff->MakeMeasure(measure);
    }

private:
    CScore& m_score;
    CTrack& m_track;
    CStaff* m_staff = nullptr;
    const CSystem* m_system = nullptr;
};

// The part's hidden object types steer what the pass leaves out.
CEngravingFilter PartFilter(CSong& song) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    return part ? CEngravingFilter::FromHiddenTypes(part->GetHiddenTypes()) : CEngravingFilter();
}

}  // namespace

CDrawnEngravingPass::CDrawnEngravingPass(SEngravingPassOptions options) : CMeasureEngravingPass(options) {}

CDrawnEngravingPass::~CDrawnEngravingPass() = default;

SEngravingPassResult CDrawnEngravingPass::EngraveUpTo(CSong& song, CScore& score, LONG first, LONG last) {
    const CEngravingFilter filter = PartFilter(song);
    CConductor* conductor = song.GetConductor();
    const LONG count = conductor ? conductor->GetMeasureCount() : 0;
    LONG viewLast = song.GetViewRangeEnd();
    if (viewLast < 0 || viewLast >= count) viewLast = count - 1;
    if (last < 0 || last > viewLast) last = viewLast;
    first = std::max<LONG>(first, song.GetViewRangeStart());
    // An empty range (first past last) still runs: the pass keeps its
    // bookkeeping of the song as a whole run does.
    const SEngravingPassResult result = EngraveMeasureRange(song, &score, int(std::min<LONG>(first, INT_MAX)),
                                                            int(std::min<LONG>(last, INT_MAX)), &filter);
    // Where an unlimited run leaves the score's end: past the viewed range.
    if (count > 0) score.SetCurrentLocation(m_filter.m_bHasEnd ? m_filter.m_end : CLocation(viewLast + 1, g_sliceZero));
    return result;
}

int CDrawnEngravingPass::EngraveMore(CSong& song, CScore& score, LONG first, LONG last) {
    return EngraveUpTo(song, score, std::max<LONG>(first, 0), last).engraved;
}

void CDrawnEngravingPass::EngraveMeasures(CSong& song, CScore& score, CLayoutDC& dc) {
    // Engraving and drawing alike look back for ornaments at every measure.
    COrnamentScanScope ornamentScan;
    if (m_options.noteHeadWidth <= 0)
        if (CScrivelDC* drawing = FindScrivelDC(&dc)) m_options.noteHeadWidth = drawing->Metrics().noteheadWidthLogical;
    SEngravingPassResult range;
    const LONG firstNew = score.GetLastMeasureIndex() + 1;
    CSystem* system = nullptr;
    bool laidOut = false;
    if (IsLimited()) {
        range = EngraveUpTo(song, score, 0, m_lastMeasure);
    } else if (m_options.sliceStaffMeasures > 0 && score.GetPageCount() == 0) {
        // Drawn a slice at a time, the results of a slice go before the next
        // is engraved. The measures of the layout hold no results: they are
        // made for the whole song before the first slice is drawn. Where
        // rests may wait, a slice's staff measures are made as it is drawn
        // instead, and those left holding nothing go again.
        const CEngravingFilter filter = PartFilter(song);
        const bool onDemand = RestsMayWait(song);
        range = EngraveInSlices(song, &score, int(song.GetViewRangeStart()), int(song.GetViewRangeEnd()), &filter,
                                m_options.sliceStaffMeasures, [&](int first, int last) {
                                    if (!laidOut) system = AddMeasuresToLayout(song, score, onDemand, true);
                                    laidOut = true;
                                    if (system && onDemand) MakeSliceMeasures(*system, first, last);
                                    m_drawFirst = first;
                                    m_drawLast = last;
                                    BuildDrawnMeasures(song, score, &dc, firstNew);
                                    m_drawFirst = 0;
                                    m_drawLast = std::numeric_limits<LONG>::max();
                                });
    } else {
        const CEngravingFilter filter = PartFilter(song);
        range = EngraveViewRange(song, &score, &filter);
    }
    if (!laidOut) {
        system = AddMeasuresToLayout(song, score, m_measuresOnDemand, false, IsLimited() ? m_lastMeasure : -1);
        BuildDrawnMeasures(song, score, &dc, firstNew);
    }
    CUndoManager* undo = song.GetActiveUndoManager();
    if (undo && !undo->IsTransactionOpen()) undo = nullptr;
    // A measure that ended a run before asks for its results again: never
    // one of a fresh score, so never one whose results were dropped.
    UpdateMeasureRestRuns(song, score, range.first, range.last, undo, [&](LONG index) {
        // What a run's end does not show: the measure's own meter and texts.
        CStaffArrangement* shown = song.GetCurrentStaffArrangement();
        POSITION pos = nullptr;
        for (CStaffDescription* staff = shown ? shown->GetFirstStaffDescription(pos, 0) : nullptr; staff;
             staff = shown->GetNextStaffDescription(pos, 0)) {
            CTrack* track = staff->GetTrack();
            CMeasure* measure = staff->IsShown() && track ? FindStaffMeasure(score, track, index) : nullptr;
            CTrackMeasure* trackMeasure = measure ? track->GetMeasure(index, nullptr, CreateMissing::No) : nullptr;
            if (!trackMeasure) continue;
            // The conductor's staff keeps its meters: a run's end shows none there.
            if (!track->IsConductor()) {
                const std::vector<CCell*> cells = measure->GetCellsOfKind(kStaffRowKind);
                for (CCell* cell : cells)
                    if (cell->IsKindOf(RUNTIME_CLASS(CMeter))) cell->DeleteHierarchy(true, true, 0, 0);
                const SEngravedMeasure* engraved = FindMeasure(track, int(index));
                if (engraved && engraved->showMeter) new CMeter(measure, engraved->shownMeter);
            }
            ClearDrawnSliceObjects(score, *track, index);
            BuildDrawnSliceObjects(score, *track, *trackMeasure, staff, m_filter, undo);
            ClearDrawnFreeTexts(*measure);
            BuildDrawnFreeTexts(*measure, *trackMeasure);
        }
    });
    if (system) SpaceEmptyMeasures(*system);
}

void CDrawnEngravingPass::MakeConductorColumns(CSong& song, CScore& score, LONG firstNew) {
    CConductor* conductor = song.GetConductor();
    if (!conductor) return;
    const LONG count = std::min<LONG>(conductor->GetMeasureCount(), score.GetLastMeasureIndex() + 1);
    const LONG end = std::min<LONG>(count, m_drawLast < count ? m_drawLast + 1 : count);
    const std::vector<bool>* again = m_engravedNow.FindTrack(conductor);
    for (LONG j = std::max<LONG>(m_drawFirst, 0); j < end; ++j) {
        if (j < firstNew && !(again && size_t(j) < again->size() && (*again)[size_t(j)])) continue;
        CTrackMeasure* measure = conductor->GetMeasure(j, nullptr, CreateMissing::No);
        bool holds = false;
        for (CTrackMeasureSlice* slice = measure ? measure->GetFirstSlice() : nullptr; slice && !holds;
             slice = slice->GetNext())
            holds = !slice->GetAttachedObjects().empty();
        if (!holds) continue;
        // The conductor's marks stand on the other tracks' staves.
        if (auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(j));
            system && system->MakesMeasuresOnDemand())
            for (CStaff* staff : system->GetStaves()) staff->MakeMeasure(j);
    }
}

namespace {

// The pass's drawn-object step for one run, as the song's tracks ask for it.
class CPassDrawnObjectBuilder : public CDrawnObjectBuilder {
public:
    CPassDrawnObjectBuilder(CDrawnEngravingPass& pass, CSong& song, CScore& score, COndrelDC* dc, LONG firstNew)
        : m_pass(pass), m_song(song), m_score(score), m_dc(dc), m_firstNew(firstNew) {}
    int BuildDrawnObjectsOfTrack(CTrack& track) override {
        return m_pass.BuildDrawnObjects(track, m_song, m_score, m_dc, m_firstNew);
    }

private:
    CDrawnEngravingPass& m_pass;
    CSong& m_song;
    CScore& m_score;
    COndrelDC* m_dc;
    LONG m_firstNew;
};

}  // namespace

bool CDrawnEngravingPass::RestsMayWait(CSong& song) const {
    CUndoManager* undo = song.GetActiveUndoManager();
    return m_waitingRests && m_options.keepBlankMeasuresAsState && !(undo && undo->IsTransactionOpen());
}

int CDrawnEngravingPass::BuildDrawnMeasures(CSong& song, CScore& score, COndrelDC* dc, LONG firstNew) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    int built = 0;
    if (m_measuresOnDemand) {
        m_columnRests = std::make_unique<CWaitingRests>();
        MakeConductorColumns(song, score, firstNew);
    }
    m_twinlessColumns.clear();
    if (part && song.GetConductor()) {
        CPassDrawnObjectBuilder builder(*this, song, score, dc, firstNew);
        built = BuildDrawnObjectsOfPart(*part, builder);
    }
    m_twinlessColumns.clear();
    m_columnRests.reset();
    if (m_waitingRests) DropWaitingMeasures(score, *m_waitingRests, std::max(m_drawFirst, firstNew), m_drawLast);
    m_engravedNow.clear();
    // Rebuilt measures free what handles of this score had cached.
    song.ClearHandleCaches(&score);
    return built;
}

int CDrawnEngravingPass::BuildDrawnObjects(CTrack& track, CSong& song, CScore& score, COndrelDC* dc, LONG firstNew) {
    CConductor* conductor = song.GetConductor();
    if (!conductor) return 0;
    const LONG count = std::min<LONG>(conductor->GetMeasureCount(), score.GetLastMeasureIndex() + 1);
    const LONG begin = std::max<LONG>(m_drawFirst, 0);
    const LONG end = std::min<LONG>(count, m_drawLast < count ? m_drawLast + 1 : count);
    CUndoManager* undo = song.GetActiveUndoManager();
    if (undo && !undo->IsTransactionOpen()) undo = nullptr;
    int built = 0;
    std::vector<CMeasure*> staffMeasures(size_t(std::max<LONG>(end - begin, 0)), nullptr);
    std::vector<bool> rebuilt(staffMeasures.size(), false);
    const auto at = [begin](LONG j) { return size_t(j - begin); };
    // What the loop asks of the track for every measure, found once.
    const CStaffDescription* description = StaffOf(song, &track);
    const std::vector<bool>* engravedAgain = m_engravedNow.FindTrack(&track);
    const STrackResults* results = FindTrackResults(&track);
    CStaffMeasureFinder finder(score, track);
    const bool restsMayWait = !track.IsConductor() && RestsMayWait(song);
    const CTrackMeasureArray* measures = undo ? nullptr : track.GetMeasureArray();
    for (LONG j = begin; j < end; ++j) {
        const bool again = engravedAgain && size_t(j) < engravedAgain->size() && (*engravedAgain)[size_t(j)];
        if (j < firstNew && !again) continue;
        CMeasure* measure = finder.Find(j);
        // A measure of nothing kept as its state whose rests wait is not made again.
        const bool kept = measures && measures->GetState(int(j));
        CTrackMeasure* trackMeasure = kept ? nullptr : track.GetMeasure(j, nullptr, CreateMissing::No);
        const SEngravedMeasure* engraved = results ? results->Find(int(j)) : nullptr;
        if ((!kept && !trackMeasure) || !engraved) continue;
        if (!measure && m_measuresOnDemand) {
            // A new measure of nothing whose column has its rests already
            // is made by the system that shows its staff.
            if (kept && j >= firstNew && !track.IsConductor() && m_columnRests &&
                m_columnRests->RepeatsInColumn(j, *engraved))
                continue;
            measure = finder.Make(j);
        }
        if (!measure) continue;
        SBlankMeasureState blank;
        if (j >= firstNew && restsMayWait && (kept || trackMeasure->GetBlankState(blank)) &&
            m_waitingRests->Wait(*measure, *engraved)) {
            // Nothing of the track to draw there but the rests.
            engraved->written.ReleaseOrder();
            staffMeasures[at(j)] = measure;
            rebuilt[at(j)] = true;
            ++built;
            continue;
        }
        if (j < firstNew) {
            ClearDrawnSliceObjects(score, track, j, &m_twinlessColumns);
            ClearDrawnFreeTexts(*measure);
            ClearDrawnMeasure(*measure);
            if (CConductorMeasure* cm = conductor->GetMeasureAt(j)) cm->MarkLayoutChanged(undo);
        }
        if (kept) {
            // A measure of nothing holds no slice, text or ornament: it is
            // drawn from what was decided for it, and its track keeps it as
            // its state rather than make it again (a song of many resting
            // tracks would hold every one of them).
            BuildDrawnRests(*measure, *engraved, dc);
            engraved->written.ReleaseOrder();
            staffMeasures[at(j)] = measure;
            rebuilt[at(j)] = true;
            ++built;
            continue;
        }
        BuildDrawnMeasure(*measure, *trackMeasure, *engraved, dc);
        BuildDrawnOrnaments(*measure, *trackMeasure, *engraved, dc);
        engraved->written.ReleaseOrder();
        const bool twins = BuildDrawnSliceObjects(score, track, *trackMeasure, description, m_filter, undo) > 0;
        BuildDrawnFreeTexts(*measure, *trackMeasure);
        if ((twins || HoldsSliceObjectTwin(*measure)) && size_t(j) < m_twinlessColumns.size())
            m_twinlessColumns[size_t(j)] = false;
        staffMeasures[at(j)] = measure;
        rebuilt[at(j)] = true;
        ++built;
    }
    // Ties over the barlines around every measure built.
    for (LONG j = begin; j < end; ++j) {
        if (!rebuilt[at(j)]) continue;
        if (j > 0)
            if (CMeasure* before = finder.Find(j - 1)) TieAcrossBarline(*before, *staffMeasures[at(j)]);
        if (j + 1 < count && (j + 1 >= end || !rebuilt[at(j + 1)]))
            if (CMeasure* after = finder.Find(j + 1)) TieAcrossBarline(*staffMeasures[at(j)], *after);
    }
    // Drawn, the measures of nothing go back to their state (with the one
    // before, which this slice's first may have read again); their staff
    // measures read them from there.
    if (m_options.keepBlankMeasuresAsState && !undo && end > begin)
        if (CTrackMeasureArray* measures = track.GetMeasureArray()) {
            const LONG from = std::max<LONG>(begin - 1, 0);
            measures->StandInBlankMeasures(int(from), int(end - 1));
            for (LONG j = from; j < end; ++j)
                if (!measures->GetHeldMeasure(int(j)))
                    if (CMeasure* measure = finder.Find(j)) measure->ForgetTrackMeasure();
        }
    return built;
}

}  // namespace KE
