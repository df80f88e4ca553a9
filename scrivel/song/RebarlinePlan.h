#pragma once
// The plan of a re-barlining: one entry per step of the new layout (a new
// measure start or a beat), each with where it lies in the new layout, its
// tick before and after, and the meter of the new measure that holds it.
// Old ticks map to new ones piecewise linearly between the entries.
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "undo/UndoManager.h"

namespace KE {

class CEventStream;

struct SRebarlineEntry {
    CLocation newLocation;
    LONG oldTick = 0;
    LONG newTick = 0;
    int startsMeasure = 0;
    CMeterDef meter;
};

// Where a walk of MapTick stands: the entry index and the spans of its segment.
struct SRebarlineMapping {
    int index = 0;
    LONG oldSpan = 480;
    LONG newSpan = 480;
};

class CRebarlinePlan {
public:
    std::vector<SRebarlineEntry>& Entries() { return m_entries; }
    const std::vector<SRebarlineEntry>& Entries() const { return m_entries; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }

    // New measures follow each other from tick 0; beats a beat unit apart.
    void ComputeNewTicks();
    // A walk from the start: the spans of the first segment that has any.
    SRebarlineMapping StartMapping() const;
    // The new tick of an old one; calls of one walk come in ascending order.
    LONG MapTick(LONG oldTick, SRebarlineMapping& mapping) const;
    // The first entry at or after the index whose new location is the
    // location, the index left at it; null when there is none.
    const SRebarlineEntry* FindEntryAt(int& index, const CLocation& location) const;
    // The measure index of the last entry's new location.
    int GetLastMeasureIndex() const;

private:
    std::vector<SRebarlineEntry> m_entries;
};

// The destination becomes a copy of the source's events at the plan's new
// ticks; copied notes are paired again, a note-on whose note-off was not
// copied goes.
void CopyRebarred(CUndoManager* undo, CEventStream& destination, const CEventStream& source,
                  const CRebarlinePlan& plan);

}  // namespace KE
