/*
 * Does exact arithmetic on musical positions kept as fractions, normally over 1920, with a
 * separate tick offset. The operators are built on AddSigned, Quotient and Normalise, which brings
 * results back to the common denominator or raises the internal error. Comparisons first check
 * their operands and then apply the order of the before-start and after-end sentinels. The later
 * methods use these operations to interpolate values and to place a position within a meter's
 * measures, beats and beat groups.
 */
#include "scrivel/foundation/Slice.h"

#include <climits>
#include <cmath>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

const CSlice g_sliceZero(0, kSliceDenominator);
const CSlice g_sliceFar(0x3fffffff, kSliceDenominator);
// In a sentinel the second number is an order value and no divisor: CompareSlices puts the slice
// with 5 before the one with 50.
const CSlice g_sliceBeforeStart5(kSliceBeforeStart, 5);
const CSlice g_sliceBeforeStart50(kSliceBeforeStart, 50);
const CSlice g_sliceAfterEnd90(kSliceAfterEnd, 90);

namespace {
// Products are 32-bit as stored; computing in 64 bits and wrapping keeps the
// result defined where the song model's small ranges would never overflow.
inline LONG Wrap(std::int64_t v) { return static_cast<LONG>(static_cast<std::uint32_t>(v)); }
inline bool Divides1920(LONG d) { return d != 0 && kSliceDenominator % d == 0; }

// a + sign × b for a sign of 1 or -1; a keeps its tick offset.
CSlice& AddSigned(CSlice& a, const CSlice& b, int sign) {
    // Sentinels have no numeric value, so they cannot take part in sums.
    if (!a.IsNormal() || !b.IsNormal()) KE_INTERNAL_ERROR();
    if (a.m_den == kSliceDenominator && b.m_den == kSliceDenominator) {
        a.m_num = Wrap(std::int64_t(a.m_num) + std::int64_t(sign) * b.m_num);
        return a;
    }
    // Cross-multiplies and then reduces: 1/3 + 1/6, both left unnormalised, give 9/18, then 1/2,
    // which Normalise turns into 960/1920.
    LONG num = Wrap(std::int64_t(b.m_den) * a.m_num + std::int64_t(sign) * a.m_den * b.m_num);
    LONG den = Wrap(std::int64_t(a.m_den) * b.m_den);
    const LONG g = gcd(num, den);
    num /= g;
    den /= g;
    while (num == INT32_MAX || den == INT32_MAX) {
        num /= 2;
        den /= 2;
    }
    if (den == 0) den = kSliceDenominator;
    a.m_num = num;
    a.m_den = den;
    a.Normalise();
    return a;
}
}  // namespace

CSlice& CSlice::Set(LONG num, LONG den, LONG offset, bool normalise) {
    m_num = num;
    m_den = den;
    m_offset = offset;
    if (normalise) Normalise();
    return *this;
}

// Brings a fraction to the denominator 1920, and leaves sentinels alone because their denominator
// is an order value. 3/8 becomes 720/1920 directly.
void CSlice::Normalise() {
    if (m_den == kSliceDenominator || !IsNormal()) return;
    if (Divides1920(m_den)) {
        m_num = Wrap(std::int64_t(m_num) * (kSliceDenominator / m_den));
        m_den = kSliceDenominator;
        return;
    }
    // Reducing can uncover a usable denominator: 14 does not divide 1920, but 7/14 reduces to 1/2
    // and becomes 960/1920. A value such as 2/7 stays off the grid and fails the strict check
    // below.
    const LONG g = gcd(m_num, m_den);
    m_num /= g;
    m_den /= g;
    if (Divides1920(m_den)) {
        m_num = Wrap(std::int64_t(m_num) * (kSliceDenominator / m_den));
        m_den = kSliceDenominator;
    }
    if (!IsValid(SliceValidity::Strict)) KE_INTERNAL_ERROR();
}

bool CSlice::IsValid(SliceValidity strength) const {
    if (m_den == kSliceDenominator || !IsNormal()) return true;
    // The loose test also admits a fully reduced fraction off the grid: 2/7 passes, 2/14 does not.
    return strength == SliceValidity::Loose && gcd(m_num, m_den) == 1;
}

CSlice& CSlice::operator+=(const CSlice& b) { return AddSigned(*this, b, 1); }

CSlice& CSlice::operator-=(const CSlice& b) { return AddSigned(*this, b, -1); }

CSlice& CSlice::operator*=(LONG k) {
    m_num = Wrap(std::int64_t(m_num) * k);
    Normalise();
    return *this;
}

CSlice& CSlice::operator/=(LONG k) {
    if (k == 0) KE_INTERNAL_ERROR();
    // An even division keeps the denominator, so 480/1920 by 2 is 240/1920. Otherwise the
    // denominator grows: 15/1920 by 2 becomes 15/3840, reduces to 1/256 and raises the internal
    // error in Normalise.
    if (m_num % k == 0)
        m_num /= k;
    else
        m_den = Wrap(std::int64_t(m_den) * k);
    Normalise();
    return *this;
}

// Counts how many whole b fit into this slice, truncated toward zero: 1000/1920 by 480/1920 gives
// 2. The tick offsets play no part.
LONG CSlice::Quotient(const CSlice& b) const {
    if (!IsNormal() || !b.IsNormal() || b.m_num == 0) KE_INTERNAL_ERROR();
    const std::int64_t n = std::int64_t(b.m_den) * m_num;
    const std::int64_t d = std::int64_t(m_den) * b.m_num;
    if (d == 0) KE_INTERNAL_ERROR();
    return Wrap(n / d);
}

CSlice& CSlice::operator%=(const CSlice& b) {
    const LONG q = Quotient(b);
    // A quotient of zero or less changes nothing, so a negative slice stays negative instead of
    // wrapping into the range of b.
    if (q > 0) *this -= b * q;
    return *this;
}

CSlice CSlice::PlusTicks(LONG n) const {
    CSlice r(*this);
    r += FromTicks(n);
    return r;
}

CSlice CSlice::MinusTicks(LONG n) const {
    CSlice r(*this);
    r -= FromTicks(n);
    return r;
}

CSlice AddSlices(const CSlice& a, const CSlice& b) {
    CSlice r(a);
    r += b;
    return r;
}

CSlice SubtractSlices(const CSlice& a, const CSlice& b) {
    CSlice r(a);
    r -= b;
    return r;
}

CSlice ModuloSlices(const CSlice& a, const CSlice& b) {
    CSlice r(a);
    r %= b;
    return r;
}

// ----- comparisons -----

namespace {
void CheckComparable(const CSlice& a, const CSlice& b) {
    if (!a.IsValid(SliceValidity::Loose) || !b.IsValid(SliceValidity::Loose)) KE_INTERNAL_ERROR();
}

// -1, 0, 1 for two slices of which neither is a sentinel of the ordered kinds.
int CompareValues(const CSlice& a, const CSlice& b) {
    // Different denominators are compared by cross-multiplying, and the tick offset is then
    // ignored. It only breaks ties between equal fractions with the same denominator.
    if (a.m_den != b.m_den) {
        const std::int64_t l = std::int64_t(Wrap(std::int64_t(a.m_num) * b.m_den));
        const std::int64_t r = std::int64_t(Wrap(std::int64_t(b.m_num) * a.m_den));
        return l < r ? -1 : (l > r ? 1 : 0);
    }
    if (a.m_num != b.m_num) return a.m_num < b.m_num ? -1 : 1;
    if (a.m_offset != b.m_offset) return a.m_offset < b.m_offset ? -1 : 1;
    return 0;
}

// Full three-way order with the sentinel rules: before-start slices sort before
// everything else and among themselves by their order value; after-end slices
// sort after everything else, likewise.
int CompareSlices(const CSlice& a, const CSlice& b) {
    if (a.IsBeforeStart()) {
        if (!b.IsBeforeStart()) return -1;
        return a.m_den < b.m_den ? -1 : (a.m_den > b.m_den ? 1 : 0);
    }
    if (a.IsAfterEnd()) {
        if (!b.IsAfterEnd()) return 1;
        return a.m_den < b.m_den ? -1 : (a.m_den > b.m_den ? 1 : 0);
    }
    if (b.IsBeforeStart()) return 1;
    if (b.IsAfterEnd()) return -1;
    return CompareValues(a, b);
}
}  // namespace

bool CSlice::operator==(const CSlice& o) const {
    CheckComparable(*this, o);
    // Compares the stored fields, not the value: an unnormalised 1/2 is not equal to 960/1920,
    // although neither is less than the other.
    return m_num == o.m_num && m_den == o.m_den && m_offset == o.m_offset;
}

bool CSlice::operator>(const CSlice& o) const {
    CheckComparable(*this, o);
    return CompareSlices(*this, o) > 0;
}

bool CSlice::operator>=(const CSlice& o) const {
    CheckComparable(*this, o);
    return CompareSlices(*this, o) >= 0;
}

bool CSlice::operator<(const CSlice& o) const {
    CheckComparable(*this, o);
    return CompareSlices(*this, o) < 0;
}

bool CSlice::operator<=(const CSlice& o) const {
    CheckComparable(*this, o);
    return CompareSlices(*this, o) <= 0;
}

// ----- tests and conversions -----

bool CSlice::IsOnGridOf15() const { return IsNormal() && m_den == kSliceDenominator && m_num % 15 == 0; }

// On the 1920 grid the gcd is a multiple of 15 exactly when the numerator is: 480 needs no tuplet,
// 640 does.
bool CSlice::NeedsTuplet() const { return IsNormal() && gcd(m_num, m_den) % 15 != 0; }

LONG CSlice::ToTicks() const {
    // Keeps a zero denominator away from the division: 0/0 counts as a full 1920 ticks, any other
    // numerator is returned as it is.
    if (m_den == 0) return m_num == 0 ? kSliceDenominator : m_num;
    return Wrap(std::int64_t(m_num) * kSliceDenominator / m_den);
}

double CSlice::AsDouble() const {
    if (!IsNormal() || m_den == 0) KE_INTERNAL_ERROR();
    return double(m_num) / double(m_den);
}

LONG CSlice::Interpolate(LONG a, const CSlice& start, LONG b, const CSlice& end) const {
    if (a >= b) KE_INTERNAL_ERROR();
    const double span = end.AsDouble() - start.AsDouble();
    if (span == 0.0) KE_INTERNAL_ERROR();
    // Linear, and truncated before a is added: a quarter of the way from 100 to 200 gives 125. A
    // position outside start and end extrapolates.
    const double v = (AsDouble() - start.AsDouble()) * double(std::int64_t(b) - a) / span;
    return Wrap(std::int64_t(a) + std::int64_t(std::trunc(v)));
}

LONG CSlice::InterpolateBetween(const CSlice& start, LONG c, const CSlice& end, LONG f) const {
    const std::int64_t n = m_num, d = m_den;
    const std::int64_t ns = start.m_num, ds = start.m_den;
    const std::int64_t ne = end.m_num, de = end.m_den;
    if (d == ds && d == de) {
        // An empty span has no slope. At its position the result is f; elsewhere c moves by the
        // distance itself, so 30 past it turns 100 into 130.
        if (ns == ne) return n == ns ? f : Wrap(c + (n - ns));
        return Wrap(c + (n - ns) * (std::int64_t(f) - c) / (ne - ns));
    }
    // (this - start) / (end - start) with every term over d * ds * de.
    const double top = double(n * ds - ns * d) * double(de);
    const double bottom = double(ne * ds - ns * de) * double(d);
    if (bottom == 0.0) return top == 0.0 ? f : c;
    const double v = top * double(std::int64_t(f) - c) / bottom;
    return Wrap(std::int64_t(std::trunc(v)) + c);
}

CSlice CSlice::GetLargestAlignedUnit(const CSlice& origin, const CSlice& unit, LONG divisor) const {
    CSlice u = unit / divisor;
    const CSlice p = SubtractSlices(*this, origin);
    if (p.m_num < 0) return u;
    // Each halving that leaves the 1920 grid raises the internal error, which bounds the loop.
    while (ModuloSlices(p, u).m_num > 0) u /= 2;
    return u;
}

// Grades a position by metric strength, a larger code being stronger. The start gets 448, beats
// get multiples of 64, sub-beats 32, and finer positions codes below that.
LONG CSlice::GetMetricWeight(const CSlice& beat, const CSlice& subBeat, LONG count) const {
    if (IsZero()) return 448;
    LONG q = Quotient(beat);
    CSlice r = SubtractSlices(*this, beat * q);
    if (r.IsZero()) {
        LONG level = 1;
        LONG n = count;
        if (n % 2 != 0) return 64;
        // Each common halving of the beat index and the beat count adds a level. With 4 beats,
        // beat index 2 reaches level 2 and gets 128, while 1 and 3 stay at 64. A count that turns
        // odd ends the climb.
        while (q % 2 != 1) {
            if (q == 0) break;  // only a negative position gets here
            q /= 2;
            n /= 2;
            ++level;
            if (n % 2 != 0) break;
        }
        return (level % 8) * 64;
    }
    r -= subBeat * r.Quotient(subBeat);
    if (r.IsZero()) return 32;
    if (r.m_den != kSliceDenominator || r.m_num % 5 != 0) return 0;
    LONG m = r.m_num;
    LONG code;
    if (m % 3 == 0) {
        code = 16;
    } else {
        code = 8;
        m -= m % 3;
    }
    while (m != 0 && m % 2 == 0) {
        m /= 2;
        // The low three bits count the halvings and wrap among themselves, so the grade above them
        // is kept. A remainder of 120 halves three times to 15, which makes 16 into 19.
        code = (code & ~7) | ((code + 1) & 7);
    }
    return code;
}

// ----- against a meter -----

void CSlice::InitFromMeasureLength(const CMeterDef& meter) { InitFromTicks(meter.GetMeasureTicks()); }

CSlice CSlice::FromMeasureLength(const CMeterDef& meter) { return FromTicks(meter.GetMeasureTicks()); }

void CSlice::SplitByBeats(LONG main, LONG counting, LONG& mainIndex, LONG& countingIndex, LONG& remainder) const {
    // The divisions below treat the numerator as ticks, which holds only on the 1920 grid. With
    // main 480 and counting 240, position 1000 splits into 2, 0 and 40.
    if (!IsNormal() || !IsValid(SliceValidity::Strict) || main == 0 || counting == 0) KE_INTERNAL_ERROR();
    mainIndex = m_num / main;
    const LONG r = m_num % main;
    countingIndex = r / counting;
    remainder = r % counting;
}

void CSlice::SplitByMeter(const CMeterDef& meter, LONG& mainIndex, LONG& countingIndex, LONG& remainder) const {
    LONG main = 0, counting = 0;
    meter.GetBeatLengths(main, counting);
    SplitByBeats(main, counting, mainIndex, countingIndex, remainder);
}

bool CSlice::IsOnMeterGrid(const CMeterDef& meter, LONG u) const {
    if (IsZero()) return true;
    if (ToTicks() >= meter.GetMeasureTicks()) return false;
    if (!IsValid(SliceValidity::Strict)) KE_INTERNAL_ERROR();
    if (m_den != kSliceDenominator) return false;
    if (u <= 0) return false;
    LONG main = 0, counting = 0;
    meter.GetBeatLengths(main, counting);
    // A unit of a main beat or more is measured from the start of the measure, a shorter one from
    // the beat that contains it. With main 720, counting 240 and u 480, position 720 is on the
    // grid because it starts a new main beat.
    if (u >= main) return u % main == 0 && m_num % u == 0;
    if (u < counting) return counting % u == 0 && (m_num % main % counting) % u == 0;
    return u % counting == 0 && (m_num % main) % u == 0;
}

bool CSlice::CanStartDuration(const CMeterDef& meter, LONG l) {
    // Changes the slice itself, since the tests below need the numerator in ticks.
    Normalise();
    if (m_den != kSliceDenominator) return false;
    if (l <= 0 || std::int64_t(m_num) + l > meter.GetMeasureTicks()) return false;
    LONG main = 0, counting = 0;
    meter.GetBeatLengths(main, counting);
    if (l > counting) return meter.GetDenominator() <= 4 && l % main == 0 && m_num % l == 0;
    if (l == counting) return m_num % counting == 0;
    if (counting % l != 0) return false;
    const LONG ratio = counting / l;
    // Only power-of-two parts of a counting beat pass: 240 / 60 is 4 and is accepted, 240 / 80 is
    // 3 and is refused.
    if ((ratio & (ratio - 1)) != 0) return false;
    return (m_num % counting) % l == 0;
}

CSlice CSlice::FindBeatGroup(const CMeterDef& meter, LONG& groupStart, LONG& groupLength) const {
    const LONG unit = meter.GetBeatUnitTicks();
    CSlice pos(*this);
    LONG start = 0;
    LONG lastLength = 0;
    for (int i = 0; i < 4 && meter.m_groups[i] != 0; ++i) {
        const LONG len = LONG(meter.m_groups[i]) * unit;
        lastLength = len;
        const CSlice glen = FromTicks(len);
        // A position exactly on a border stays in the earlier group. With groups of 720 and 480
        // ticks, 720 returns 720 in the first group, and 960 returns 240 in the second, which
        // starts at 720.
        if (pos > glen) {
            pos -= glen;
            start += len;
            continue;
        }
        groupStart = start;
        groupLength = len;
        return pos;
    }
    // Past the last group, the start is the end of all groups and the length is that of the last
    // one.
    groupStart = start;
    groupLength = lastLength;
    return pos;
}

// For two different positions off zero, 1 means this one is metrically stronger, -1 that the other
// is, and 0 that they rank alike. Counting beats are tested first, then either subdivisions or
// main beats.
int CSlice::CompareMetricLevel(const CSlice& other, const CMeterDef& meter) const {
    if (!IsNormal() || !other.IsNormal()) KE_INTERNAL_ERROR();
    if (*this == other) return 0;
    if (other.IsZero()) return -1;
    if (IsZero()) return 0;
    LONG am = 0, ac = 0, ar = 0, bm = 0, bc = 0, br = 0;
    SplitByMeter(meter, am, ac, ar);
    other.SplitByMeter(meter, bm, bc, br);
    if ((ar == 0) != (br == 0)) return ar == 0 ? 1 : -1;
    if (ar != 0) {
        const bool a15 = ar % 15 == 0, b15 = br % 15 == 0;
        if (!a15) return b15 ? -1 : 0;
        if (!b15) return 1;
        // The lowest set bit shows how fine a subdivision the position needs, and the finer one is
        // weaker. Remainders 120 and 60 give 16 and 8; bit 3 is found first in the second, so the
        // result is 1.
        const LONG abits = 2 * ar / 15, bbits = 2 * br / 15;
        for (int bit = 0; bit <= 5; ++bit) {
            const bool ia = (abits >> bit) & 1, ib = (bbits >> bit) & 1;
            if (ia && ib) return 0;
            if (ia) return -1;
            if (ib) return 1;
        }
        return 0;
    }
    // Both lie on counting beats here, so the one that also starts a main beat wins.
    if ((ac == 0) != (bc == 0)) return ac == 0 ? 1 : -1;
    return 0;
}

}  // namespace KE
