#pragma once
// The conductor's measures in song order, and the tick bookkeeping of the
// song's clock: measure 0 starts at tick 0 and every measure starts where the
// one before it ends; past the last measure, time goes on in measures of the
// last measure's length.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/song/TrackMeasureArray.h"

namespace KE {

class CConductor;
class CConductorMeasure;
class CMeterDef;

class CConductorMeasureArray : public CTrackMeasureArray {
    DECLARE_SERIAL(CConductorMeasureArray)
public:
    CConductorMeasureArray();
    CConductorMeasureArray(CUndoManager* undo, CConductor* conductor);
    ~CConductorMeasureArray() override;

    // The stored form is the track-measure array's.
    void Serialize(CArchive& ar) override;

    // The owning conductor; internal error when the owner is no conductor.
    CConductor* GetConductor() const;
    // Measure at the index; internal error outside 0..count - 1. While a
    // deletion runs, an index above the highest one still alive gives null.
    CConductorMeasure* GetAt(int index) const;
    CConductorMeasure* GetLast() const { return GetSize() ? GetAt(GetSize() - 1) : nullptr; }

    // Appends measures of the meter and grouping until there are `target`.
    void Append(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int target);
    // n new measures at the position; later measures move and are renumbered.
    void InsertMeasures(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int position, int n);
    // Removes n measures from the position; later measures move back.
    void DeleteMeasures(CUndoManager* undo, int position, int n);
    // Empties the array and appends a copy of each measure of the other
    // (index, start, meter, grouping and displayed meter).
    void CopyFrom(CUndoManager* undo, const CConductorMeasureArray* other);

    // ---- the clock ----
    LONG GetTickOfLocation(const CLocation& location) const;
    CLocation GetLocationOfTick(LONG tick) const;
    // Stored start below the count, extrapolated at or past it.
    LONG GetMeasureStartTick(int index) const;
    // End of the last measure; 0 without measures.
    LONG GetSongEndTick() const;

    int IsDeleting() const { return m_bDeleting; }

protected:
    const CRuntimeClass* GetElementClass() const override;

private:
    LONG lastLength() const;

    int m_bDeleting = 0;
    int m_nHighestAlive = -1;

private:
    // Undo records this array incrementally; the library's copy hook stays hidden.
    using CUndoObj::CopyFrom;
};

}  // namespace KE
