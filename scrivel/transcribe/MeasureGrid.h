#pragma once
// The song's measures as transcription reads them: start tick, meter and
// length of every measure of the conductor, continued past the last one with
// its meter (4/4 from tick 0 when the conductor has none). Reading never
// changes the conductor; a run that needs measures past its end reports how
// many (the driver appends them).
#include <cstdint>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/transcribe/MeasurePos.h"

namespace KE {

class CConductor;

class CMeasureGrid {
public:
    explicit CMeasureGrid(const CConductor* conductor);
    // Measures of the given meters one after the other from tick 0 (tests, inference).
    explicit CMeasureGrid(const std::vector<CMeterDef>& meters);

    // Measures the conductor holds.
    int GetStoredCount() const { return static_cast<int>(m_starts.size()); }
    std::int32_t GetStartTick(int measure) const;
    const CMeterDef& GetMeter(int measure) const;
    std::int32_t GetLength(int measure) const;
    // The measure holding the tick (the last one it starts in); tick < 0 gives measure 0.
    int GetMeasureOfTick(std::int32_t tick) const;
    SMeasurePos GetPosOfTick(std::int32_t tick) const;
    std::int64_t GetTickOfPos(const SMeasurePos& pos) const;
    // The first measure is a pickup to the second: shorter, of a meter the
    // song never comes back to (but for a closing bar that completes it), and
    // at most half as long or no whole number of the next meter's beats. A
    // bar of a meter of its own (one full bar of 6/8 before 9/8, whose meter
    // event at the second bar's start belongs to that bar) is none, and shows
    // its own meter.
    bool StartsWithPickup() const;
    // Brings a position whose offset lies outside its measure into the right one.
    SMeasurePos Normalise(const SMeasurePos& pos) const;
    // The position moved by a number of ticks (never before tick 0).
    SMeasurePos Offset(const SMeasurePos& pos, std::int32_t ticks) const;

    bool operator==(const CMeasureGrid& other) const = default;

private:
    std::vector<std::int32_t> m_starts;
    std::vector<CMeterDef> m_meters;
    std::vector<std::int32_t> m_lengths;
};

}  // namespace KE
