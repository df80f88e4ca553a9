#pragma once
// CLocation: a song position, a measure index and a slice inside that measure.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

class CMeterDef;

class CLocation {
public:
    LONG m_measure = 0;
    CSlice m_slice = CSlice(0, kSliceDenominator);

    CLocation() = default;
    CLocation(LONG measure, const CSlice& slice) : m_measure(measure), m_slice(slice) {}

    void InitValidated(LONG measure, const CSlice& slice);
    void InitFromTicks(LONG measure, LONG ticks);
    void InitAtMeasureStart(LONG measure);
    // With `normalise` the meter must be given; the location is then brought inside its measure.
    void Set(LONG measure, const CSlice& slice, bool normalise, const CMeterDef* meter);
    void Clear();
    bool IsValid(SliceValidity strength = SliceValidity::Strict) const { return m_slice.IsValid(strength); }

    // Brings the slice into 0 <= slice < measure length, moving across measures
    // of that same meter.
    void NormaliseByMeter(const CMeterDef& meter);
    void AddTicks(LONG n, const CMeterDef& meter);
    void SubtractTicks(LONG n, const CMeterDef& meter);

    bool operator==(const CLocation& o) const { return m_slice == o.m_slice && m_measure == o.m_measure; }
    bool operator!=(const CLocation& o) const { return !(*this == o); }
    bool operator>(const CLocation& o) const;
    bool operator>=(const CLocation& o) const;
    bool operator<(const CLocation& o) const;
    bool operator<=(const CLocation& o) const;

    // "%i:%i": the measure (plus 1 when oneBased) and the slice numerator.
    std::string Format(bool oneBased) const;
};

extern const CLocation g_locationStart;
extern const CLocation g_locationEnd;

}  // namespace KE
