/*
 * Gives the entries of a re-barlining plan their new ticks and carries an event stream over to
 * them. ComputeNewTicks must run before anything is mapped, since the spans are differences of new
 * ticks. StartMapping then creates the state of one walk, and MapTick moves that state forward as
 * the ticks ascend. CopyRebarred drives such a walk over a source stream and pairs the copied
 * notes in a second pass.
 */
#include "scrivel/song/RebarlinePlan.h"

#include <unordered_map>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

void CRebarlinePlan::ComputeNewTicks() {
    LONG start = 0;
    LONG end = 1920;
    LONG unit = 480;
    bool first = true;
    for (SRebarlineEntry& e : m_entries) {
        if (e.startsMeasure) {
            // A later measure starts where the full meter length of the previous one ends, however
            // few beat entries that one had. With a length of 1920 and a unit of 480, the entries
            // start, beat, beat, start get 0, 480, 960 and 1920.
            if (!first) start = end;
            end = start + e.meter.GetMeasureTicks();
            unit = e.meter.GetBeatUnitTicks();
            first = false;
        } else {
            start += unit;
        }
        e.newTick = start;
    }
}

SRebarlineMapping CRebarlinePlan::StartMapping() const {
    SRebarlineMapping mapping;
    // Entries at one old tick make an empty segment; the first one that is not empty sets the spans.
    for (size_t k = 0; k + 1 < m_entries.size(); ++k) {
        const LONG oldSpan = m_entries[k + 1].oldTick - m_entries[k].oldTick;
        if (oldSpan == 0) continue;
        mapping.oldSpan = oldSpan;
        mapping.newSpan = m_entries[k + 1].newTick - m_entries[k].newTick;
        break;
    }
    return mapping;
}

LONG CRebarlinePlan::MapTick(LONG oldTick, SRebarlineMapping& mapping) const {
    const int count = GetCount();
    if (count == 0) return 0;
    // A single entry has no segment to scale by, so every old tick lands on it.
    if (count == 1) return m_entries[0].newTick;
    int& j = mapping.index;
    // Stops at the first entry at or after the old tick, or at the last entry. The index does not
    // move back, so a lower tick after a higher one would be scaled with the wrong segment; a new
    // walk needs a new mapping.
    while (j < count - 1 && m_entries[static_cast<size_t>(j)].oldTick < oldTick) {
        ++j;
        const SRebarlineEntry& at = m_entries[static_cast<size_t>(j)];
        const SRebarlineEntry& before = m_entries[static_cast<size_t>(j - 1)];
        // An empty segment (two entries at one old tick) keeps the spans before it.
        if (at.oldTick == before.oldTick) continue;
        mapping.oldSpan = at.oldTick - before.oldTick;
        mapping.newSpan = at.newTick - before.newTick;
    }
    const SRebarlineEntry& e = m_entries[static_cast<size_t>(j)];
    // StartMapping and the loop above store no zero span; this keeps the divisions below sound for
    // a mapping filled in some other way.
    if (mapping.oldSpan == 0) return e.newTick;
    const std::int64_t d = e.oldTick;
    const std::int64_t n = e.newTick;
    const std::int64_t t = oldTick;
    // Reached only past the last entry, where the last non-empty segment is extended. The 64-bit
    // operands keep the product from overflowing.
    if (t > d) return static_cast<LONG>(n + (t - d) * mapping.newSpan / mapping.oldSpan);
    // Counts back from the entry at the segment's end. With old ticks 0 and 500 and new ticks 0
    // and 480, old tick 250 gives 480 - 250 * 480 / 500 = 240. A tick before the first entry can
    // come out negative.
    return static_cast<LONG>(n - (d - t) * mapping.newSpan / mapping.oldSpan);
}

const SRebarlineEntry* CRebarlinePlan::FindEntryAt(int& index, const CLocation& location) const {
    // A failed search leaves the index at the entry count, so a caller that wants to keep its
    // place passes a copy.
    for (; index < GetCount(); ++index)
        if (m_entries.at(static_cast<size_t>(index)).newLocation == location)
            return &m_entries[static_cast<size_t>(index)];
    return nullptr;
}

int CRebarlinePlan::GetLastMeasureIndex() const { return m_entries.at(m_entries.size() - 1).newLocation.m_measure; }

void CopyRebarred(CUndoManager* undo, CEventStream& destination, const CEventStream& source,
                  const CRebarlinePlan& plan) {
    destination.Clear(undo, true);
    if (plan.IsEmpty()) return;
    std::unordered_map<CMidiEvent*, CMidiEvent*> copies;
    copies.reserve(4096);
    SRebarlineMapping mapping = plan.StartMapping();
    CMidiEvent* hint = nullptr;
    for (CMidiEvent* e = source.GetHead(); e; e = e->GetNext()) {
        const LONG tick = plan.MapTick(e->GetTick(), mapping);
        bool replaced = false;
        CMidiEvent* copy = e->CopyInto(undo, &destination, tick - e->GetTick(), hint, &replaced);
        // An event without a copy stays out of the map, which is how the second pass notices a
        // missing note-off.
        if (!copy) continue;
        hint = copy;
        if (e->IsNote()) copies[e] = copy;
    }
    // Pairing waits for a second pass because a note-off's copy does not exist yet when its
    // note-on is copied.
    for (CMidiEvent* e = source.GetHead(); e; e = e->GetNext()) {
        if (!e->IsNoteOn()) continue;
        auto on = copies.find(e);
        if (on == copies.end()) continue;
        if (!on->second->IsNoteOn()) RaiseInternalError(1133, "SCRIVEL/ReBarlne");
        auto* copyOn = static_cast<CEventNoteOn*>(on->second);
        CEventNoteOff* off = static_cast<CEventNoteOn*>(e)->GetNoteOff();
        auto found = off ? copies.find(off) : copies.end();
        if (found == copies.end()) {
            copyOn->Delete(undo);
            continue;
        }
        if (!found->second->IsNoteOff()) RaiseInternalError(1142, "SCRIVEL/ReBarlne");
        auto* copyOff = static_cast<CEventNoteOff*>(found->second);
        copyOn->PrepareModify(undo);
        copyOff->PrepareModify(undo);
        copyOn->Pair(copyOff);
    }
}

}  // namespace KE
