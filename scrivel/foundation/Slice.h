#pragma once
// CSlice: an exact position or length inside a measure, as a fraction of a
// whole note plus a played-time displacement in ticks. Normalised slices have
// the denominator 1920, so their numerator counts ticks (480 per quarter);
// triplet and quintuplet positions stay exact because every fraction whose
// reduced denominator divides 1920 is representable.
#include <cstdint>

#include "platform/core/Types.h"

namespace KE {

class CMeterDef;

constexpr LONG kSliceDenominator = 1920;
// Sentinel numerators. For before-start and after-end the denominator is an
// order value among slices of the same kind, not a divisor.
constexpr LONG kSliceBeforeStart = 30001;
constexpr LONG kSliceAfterEnd = 30002;
constexpr LONG kSliceUndefined = 30003;

// Stored tick offsets below this stand for the offset plus 5000.
constexpr LONG kTickOffsetFoldLimit = -3080;
constexpr LONG kTickOffsetFold = 5000;

enum class SliceValidity { Loose, Strict };

class CSlice {
public:
    LONG m_num = kSliceUndefined;
    LONG m_den = 0;
    LONG m_offset = 0;

    CSlice() = default;
    CSlice(LONG num, LONG den, LONG offset = 0) : m_num(num), m_den(den), m_offset(offset) {}

    CSlice& Set(LONG num, LONG den, LONG offset, bool normalise);
    void Assign(LONG num, LONG den, LONG offset, bool normalise) { Set(num, den, offset, normalise); }
    void InitFromTicks(LONG ticks) {
        m_num = ticks;
        m_den = kSliceDenominator;
        m_offset = 0;
    }
    void SetZero() { InitFromTicks(0); }
    void CopyFrom(const CSlice& o) { *this = o; }
    static CSlice FromTicks(LONG ticks) { return CSlice(ticks, kSliceDenominator, 0); }

    void Normalise();
    bool IsValid(SliceValidity strength = SliceValidity::Strict) const;

    // Arithmetic: the left operand keeps its tick offset, the right one's is ignored.
    CSlice& operator+=(const CSlice& b);
    CSlice& operator-=(const CSlice& b);
    CSlice& operator*=(LONG k);
    CSlice& operator/=(LONG k);
    CSlice& operator%=(const CSlice& b);
    LONG Quotient(const CSlice& b) const;
    CSlice operator*(LONG k) const {
        CSlice r(*this);
        r *= k;
        return r;
    }
    CSlice operator/(LONG k) const {
        CSlice r(*this);
        r /= k;
        return r;
    }
    CSlice PlusTicks(LONG n) const;
    CSlice MinusTicks(LONG n) const;

    // Comparisons; both operands must be loosely valid.
    bool operator==(const CSlice& o) const;
    bool operator!=(const CSlice& o) const { return !(*this == o); }
    bool operator>(const CSlice& o) const;
    bool operator>=(const CSlice& o) const;
    bool operator<(const CSlice& o) const;
    bool operator<=(const CSlice& o) const;

    bool IsDefined() const { return m_num != kSliceUndefined; }
    bool IsNormal() const { return m_num != kSliceBeforeStart && m_num != kSliceAfterEnd && m_num != kSliceUndefined; }
    bool IsBeforeStart() const { return m_num == kSliceBeforeStart; }
    bool IsAfterEnd() const { return m_num == kSliceAfterEnd; }
    bool IsBeforeStartOfKind(LONG order) const { return m_num == kSliceBeforeStart && m_den == order; }
    bool IsZero() const { return m_num == 0; }
    bool IsOnGridOf15() const;
    bool NeedsTuplet() const;

    LONG ToTicks() const;
    LONG ToTicksFast() const { return m_den == kSliceDenominator ? m_num : ToTicks(); }
    // The played displacement in ticks, with the stored fold undone.
    LONG GetEffectiveOffset() const { return m_offset < kTickOffsetFoldLimit ? m_offset + kTickOffsetFold : m_offset; }
    double AsDouble() const;
    double DifferenceAsDouble(const CSlice& b) const { return AsDouble() - b.AsDouble(); }
    LONG Interpolate(LONG a, const CSlice& start, LONG b, const CSlice& end) const;
    LONG InterpolateBetween(const CSlice& start, LONG c, const CSlice& end, LONG f) const;

    CSlice GetLargestAlignedUnit(const CSlice& origin, const CSlice& unit, LONG divisor) const;
    LONG GetMetricWeight(const CSlice& beat, const CSlice& subBeat, LONG count) const;

    // Against a meter.
    void InitFromMeasureLength(const CMeterDef& meter);
    static CSlice FromMeasureLength(const CMeterDef& meter);
    void SplitByBeats(LONG main, LONG counting, LONG& mainIndex, LONG& countingIndex, LONG& remainder) const;
    void SplitByMeter(const CMeterDef& meter, LONG& mainIndex, LONG& countingIndex, LONG& remainder) const;
    bool IsOnMeterGrid(const CMeterDef& meter, LONG unit) const;
    bool CanStartDuration(const CMeterDef& meter, LONG length);
    CSlice FindBeatGroup(const CMeterDef& meter, LONG& groupStart, LONG& groupLength) const;
    int CompareMetricLevel(const CSlice& other, const CMeterDef& meter) const;
};

CSlice AddSlices(const CSlice& a, const CSlice& b);
CSlice SubtractSlices(const CSlice& a, const CSlice& b);
CSlice ModuloSlices(const CSlice& a, const CSlice& b);
inline CSlice operator+(const CSlice& a, const CSlice& b) { return AddSlices(a, b); }
inline CSlice operator-(const CSlice& a, const CSlice& b) { return SubtractSlices(a, b); }

// Shared constants.
extern const CSlice g_sliceZero;
extern const CSlice g_sliceFar;
extern const CSlice g_sliceBeforeStart5;
extern const CSlice g_sliceBeforeStart50;
extern const CSlice g_sliceAfterEnd90;

}  // namespace KE
