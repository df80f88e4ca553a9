// Adjustment barlines and re-barlining: the marks where the barlines of a
// performance recorded without a click really fall, and the rebuilding of the
// song so that every measure starts at an active mark, with the music moved
// to the marks' times and the tempo rescaled so that it keeps its timing.
#include <algorithm>
#include <climits>
#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/RebarlinePlan.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackTranscriber.h"

namespace KE {

namespace {

void deleteMarks(CUndoManager* undo, CConductorMeasure* m, bool untappedOnly) {
    for (CEngraveAdjustmentBarline* b = m->GetFirstAdjustmentBarline(); b;) {
        // Read first, because the mark may not be usable after Delete.
        CEngraveAdjustmentBarline* next = b->GetNext();
        if (!untappedOnly || !b->IsTapped()) b->Delete(undo, 1);
        b = next;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The marks

void CConductor::ResetAdjustmentBarlines(CUndoManager* undo) {
    // Afterwards each measure has exactly one mark, at its start, whatever marks it had before.
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CConductorMeasure* m = GetMeasureAt(i);
        deleteMarks(undo, m, false);
        new CEngraveAdjustmentBarline(undo, m, CSlice(0, kSliceDenominator, 0), 1, 0);
    }
}

CEngraveAdjustmentBarline* CConductor::GetFirstAdjustmentBarline(bool activeOnly) const {
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CEngraveAdjustmentBarline* head = GetMeasureAt(i)->GetFirstAdjustmentBarline();
        if (head && (!activeOnly || head->IsActive())) return head;
    }
    return nullptr;
}

bool CConductor::GetFirstAdjustmentBarlineLocation(CLocation& location, bool activeOnly) const {
    CEngraveAdjustmentBarline* mark = GetFirstAdjustmentBarline(activeOnly);
    // The location is left as it was when there is no such mark.
    if (!mark) return false;
    location = mark->GetLocation();
    return true;
}

void CConductor::DeleteUntappedAdjustmentBarlines(CUndoManager* undo) {
    for (int i = 0; i < GetMeasureCount(); ++i) deleteMarks(undo, GetMeasureAt(i), true);
}

bool CConductor::GetLastAdjustmentBarlineLocation(CLocation& location) const {
    // Searches from the end, so the first measure found with marks is the last one that has some;
    // the tail of its list is the result.
    for (int i = GetMeasureCount() - 1; i >= 0; --i) {
        CEngraveAdjustmentBarline* mark = GetMeasureAt(i)->GetFirstAdjustmentBarline();
        if (!mark) continue;
        while (mark->GetNext()) mark = mark->GetNext();
        location = mark->GetLocation();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The plan

bool CConductor::BuildRebarlinePlan(CRebarlinePlan& plan) const {
    plan.Entries().clear();
    CLocation lastMark;
    // Without a mark the plan stays empty, and Rebarline stops before it rebuilds anything.
    if (!GetLastAdjustmentBarlineLocation(lastMark)) return false;
    const int last = lastMark.m_measure;
    CMeterDef meter = GetMeter(0);
    LONG length = meter.GetMeasureTicks();
    LONG beat = meter.GetBeatUnitTicks();
    // k is the index of the new measure and a the ticks into it. The lambda below reads both by
    // reference, so they must be up to date before each call; an entry with a == 0 starts a
    // measure. New ticks stay 0 until ComputeNewTicks.
    int k = -1;
    LONG a = 0;
    bool seen = false;
    auto add = [&](LONG oldTick, const CMeterDef& m) {
        plan.Entries().push_back(SRebarlineEntry{CLocation(k, CSlice::FromTicks(a)), oldTick, 0, a == 0 ? 1 : 0, m});
    };
    for (int m = 0; m <= last; ++m) {
        CConductorMeasure* cm = GetMeasureAt(m);
        if (CEngraveAdjustmentBarline* mark = cm->GetFirstAdjustmentBarline()) {
            for (; mark; mark = mark->GetNext()) {
                // An active mark opens a new measure, and so does the very first entry even if its
                // mark is inactive, since a beat needs a measure to lie in. Other inactive marks
                // are beats.
                if (mark->IsActive() || !seen) {
                    ++k;
                    a = 0;
                    seen = true;
                    // A mark with a zero denominator brings no meter of its own, so the meter in
                    // force carries on.
                    if (mark->GetMeter().m_den != 0) {
                        meter = mark->GetMeter();
                        length = meter.GetMeasureTicks();
                        beat = meter.GetBeatUnitTicks();
                    }
                } else {
                    a += beat;
                    // Beats that fill the measure open the next one without an active mark. With a
                    // length of 1920 and a beat of 480, three inactive marks after a start lie at
                    // 480, 960 and 1440, and a fourth starts a new measure.
                    if (a >= length) {
                        ++k;
                        a = 0;
                    }
                }
                add(GetTickOfLocation(CLocation(m, mark->GetPosition())), meter);
            }
        } else if (!seen) {
            // Measures before the first mark keep their own start and meter. Once a mark has been
            // seen, a measure without marks adds no entry, and its music is mapped between the
            // entries around it.
            ++k;
            a = 0;
            meter = cm->GetMeter();
            length = meter.GetMeasureTicks();
            beat = meter.GetBeatUnitTicks();
            add(cm->GetStartTick(), meter);
        }
    }
    // Measures after the last mark stay, each where it starts (one that starts
    // within a beat's worth of the last entry is the same measure).
    for (int m = last + 1; m < GetMeasureCount(); ++m) {
        CConductorMeasure* cm = GetMeasureAt(m);
        // The last mark has added an entry, so back() is valid here. With the last entry at 3840,
        // a measure starting at 4200 is only 360 away and is skipped, while one at 5760 gets an
        // entry.
        if (cm->GetStartTick() - plan.Entries().back().oldTick < 480) continue;
        ++k;
        a = 0;
        add(cm->GetStartTick(), cm->GetMeter());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rebuilding

void CConductor::RebarlineMeasures(CUndoManager* undo, const CRebarlinePlan& plan) {
    // The plan must not be empty: both this call and front() below need an entry.
    const int n = plan.GetLastMeasureIndex() + 1;
    LONG tick = 0;
    CMeterDef meter = plan.Entries().front().meter;
    int cursor = 0;
    for (int i = 0; i < n; ++i) {
        // The new layout can have more measures than the old one, so missing ones are created on
        // the way.
        CConductorMeasure* m = GetMeasure(i, undo, CreateMissing::Yes, FinalBarline::MovesToEnd);
        m->SetStartTick(undo, tick);
        // Searches with a copy, because a miss would run the index to the end and hide the entries
        // of all later measures. On a miss the previous meter and the cursor both stay.
        int from = cursor;
        if (const SRebarlineEntry* e = plan.FindEntryAt(from, CLocation(i, CSlice::FromTicks(0)))) {
            meter = e->meter;
            cursor = from;
        }
        m->SetMeterAndGrouping(undo, meter, meter.GetDefaultBeatGrouping());
        tick += meter.GetMeasureTicks();
    }
    // The old measures after the new last one follow on until they go.
    for (int i = n; i < GetMeasureCount(); ++i) {
        CConductorMeasure* m = GetMeasureAt(i);
        m->SetStartTick(undo, tick);
        tick += m->GetLengthTicks();
    }
}

void CConductor::RebarlineTracks(CUndoManager* undo, const CRebarlinePlan& plan, CTrackTranscriber& transcriber) {
    CTrackList* list = GetTrackList();
    CSong* song = GetSong();
    if (!list || !song) KE_INTERNAL_ERROR();
    const int n = plan.GetLastMeasureIndex() + 1;
    // The sources are collected before any track is added, so that the loop does not run over the
    // rebuilt tracks as well.
    std::vector<CTrack*> sources;
    list->CollectTracks(sources, 0);
    for (CTrack* source : sources) {
        CTrack* rebuilt = list->AddTrack(undo, Placement::After, nullptr, 0);
        if (!rebuilt) KE_INTERNAL_ERROR();
        rebuilt->CopyTrackSettings(undo, source, 1, 0);
        // The written key of the source's first measure is applied to all n new measures.
        if (CTrackMeasure* first = source->GetMeasure(0, nullptr, CreateMissing::No))
            rebuilt->SetKeySignatureForMeasures(0, n - 1, first->GetWrittenKey(), true, false);
        song->GetPartList()->AddTrackToAllParts(undo, rebuilt, source);
        // The events must be in the new stream before the track is retranscribed from them.
        CopyRebarred(undo, *rebuilt->GetEventStream(), *source->GetEventStream(), plan);
        transcriber.RetranscribeTrack(undo, rebuilt, CLocation(0, g_sliceZero), CLocation(n + 1, g_sliceZero));
        // The source goes last, since its settings, key, place in the parts and events are all
        // read above.
        list->DeleteTrack(undo, source);
    }
    song->EnsurePartsShowAllTracks(undo);
}

std::vector<std::pair<LONG, LONG>> CConductor::TakeTempoEvents(CUndoManager* undo) {
    std::vector<std::pair<LONG, LONG>> out;
    // Events are deleted only after the walk, because deleting one during it could break the step
    // to the next. The returned pairs of tick and tempo keep the stream's order.
    std::vector<CMidiEvent*> doomed;
    for (CMidiEvent* e = GetEventStream()->GetHead(); e; e = e->GetNext()) {
        if (!e->IsTempo()) continue;
        out.emplace_back(e->GetTick(), static_cast<CEventTempo*>(e)->GetTempo());
        doomed.push_back(e);
    }
    for (CMidiEvent* e : doomed) e->Delete(undo);
    return out;
}

// Every segment of the new layout keeps its real duration: the tempo in
// force at each point is scaled by the old over the new span of the segment
// that starts there. The points are the plan's entries up to the second-last
// and the old tempo changes at their new ticks.
void CConductor::RebarlineTempo(CUndoManager* undo, const CRebarlinePlan& plan) {
    // The old tempo events are taken out before new ones are inserted, so the two sets do not mix;
    // from here on the old values exist only in this list.
    const std::vector<std::pair<LONG, LONG>> tempos = TakeTempoEvents(undo);
    const std::vector<SRebarlineEntry>& entries = plan.Entries();
    const int count = plan.GetCount();
    auto tempoAt = [&](LONG old) {
        // Holds for ticks before the first tempo event. The early break below relies on the list
        // being in ascending tick order.
        LONG value = kDefaultTempo;
        for (const auto& [tick, v] : tempos) {
            if (tick > old) break;
            value = v;
        }
        return value;
    };
    auto oldSpan = [&](int e) { return entries[size_t(e + 1)].oldTick - entries[size_t(e)].oldTick; };
    auto newSpan = [&](int e) { return entries[size_t(e + 1)].newTick - entries[size_t(e)].newTick; };
    // The segment an old tick lies in (the first one before the plan, the last one after it).
    auto segmentOf = [&](LONG old) {
        int segment = -1;
        for (int e = 0; e + 1 < count; ++e) {
            // Segments without length on either side are passed over, since they give no usable
            // ratio. The result is -1 when no segment has one.
            if (oldSpan(e) <= 0 || newSpan(e) <= 0) continue;
            if (segment < 0 || entries[size_t(e)].oldTick <= old) segment = e;
            if (entries[size_t(e)].oldTick > old) break;
        }
        return segment;
    };
    struct SPoint {
        LONG newTick;
        LONG oldTick;
        int segment;
    };
    std::vector<SPoint> points;
    // Every usable segment gets a point even where the old tempo did not change, because its ratio
    // can differ from its neighbour's. The last entry starts no segment and adds none.
    for (int e = 0; e + 1 < count; ++e)
        if (oldSpan(e) > 0 && newSpan(e) > 0)
            points.push_back(SPoint{entries[size_t(e)].newTick, entries[size_t(e)].oldTick, e});
    SRebarlineMapping mapping = plan.StartMapping();
    for (const auto& [tick, value] : tempos)
        points.push_back(SPoint{std::max<LONG>(0, plan.MapTick(tick, mapping)), tick, segmentOf(tick)});
    // Among points at one new tick the one with the latest old tick comes last, and the loop below
    // keeps only that one. Each new tick thus gets a single tempo event, with the value in force
    // latest.
    std::stable_sort(points.begin(), points.end(), [](const SPoint& a, const SPoint& b) {
        return a.newTick != b.newTick ? a.newTick < b.newTick : a.oldTick < b.oldTick;
    });
    for (size_t i = 0; i < points.size(); ++i) {
        const SPoint& p = points[i];
        if (i + 1 < points.size() && points[i + 1].newTick == p.newTick) continue;
        double value = tempoAt(p.oldTick);
        // With a value of 500000, an old span of 600 and a new span of 480, the result is 625000:
        // fewer ticks fill the same time, so each lasts longer. Working in double keeps the
        // product from overflowing an integer.
        if (p.segment >= 0) value = value * oldSpan(p.segment) / newSpan(p.segment);
        // The upper bound is applied before the cast, since converting a double beyond the
        // integer's range is undefined. The lower bound keeps a strongly shrunk tempo from being
        // cut to 0.
        const LONG tempo = std::max<LONG>(1, static_cast<LONG>(std::min<double>(value, INT32_MAX)));
        new CEventTempo(undo, GetEventStream(), p.newTick, tempo, true);
    }
}

void CConductor::CreateAdjustmentBarlinesFromPlan(const CRebarlinePlan& plan) {
    CUndoManager* undo = songUndoManager();
    // The old marks go first, or they would remain among the new ones at positions that belonged
    // to the old layout.
    for (int i = 0; i < GetMeasureCount(); ++i) deleteMarks(undo, GetMeasureAt(i), false);
    for (const SRebarlineEntry& e : plan.Entries()) {
        // The new tick is rounded to a multiple of 15 before it is turned into a measure and a
        // slice, so marks lie on that grid.
        const CLocation at = GetLocationOfTick(RoundToMultipleOf15(e.newTick));
        if (CConductorMeasure* m = GetMeasureAt(at.m_measure))
            new CEngraveAdjustmentBarline(undo, m, at.m_slice, e.startsMeasure, 0);
    }
}

// The order matters. The plan reads the old measure starts, so it is complete before
// RebarlineMeasures overwrites them. The tracks follow, because they are transcribed into the new
// measures, and both they and the tempo map old ticks through the same plan.
void CConductor::Rebarline(CUndoManager* undo, CTrackTranscriber& transcriber, bool tappedOnly) {
    if (tappedOnly) DeleteUntappedAdjustmentBarlines(undo);
    CRebarlinePlan plan;
    if (!BuildRebarlinePlan(plan)) return;
    plan.ComputeNewTicks();
    RebarlineMeasures(undo, plan);
    RebarlineTracks(undo, plan, transcriber);
    RebarlineTempo(undo, plan);
    // Measures past the new last one go, so that every start stays in line.
    const int n = plan.GetLastMeasureIndex() + 1;
    // Surplus measures go only now, after the tracks have been rebuilt. With 10 measures and n =
    // 8, the two from index 8 are deleted.
    if (GetMeasureCount() > n) DeleteMeasures(undo, n, GetMeasureCount() - n, true, false, true);
    // Runs after the measures have their final starts, since it looks up each mark's location by
    // its new tick.
    CreateAdjustmentBarlinesFromPlan(plan);
    if (CSong* song = GetSong()) song->MarkAllMeasuresDirty(1);
}

}  // namespace KE
