/*
 * Places a position in a song as a measure index with a slice inside that measure, and moves and
 * compares such positions. Tick arithmetic changes the slice alone and then carries whole measures
 * into the index, using one meter for all the measures crossed. Comparisons look at the measure
 * first and at the slice only within the same measure.
 */
#include "scrivel/foundation/Location.h"

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

const CLocation g_locationStart(0, CSlice(0, kSliceDenominator));
// The measure index is far above those of ordinary positions, so they compare as smaller.
const CLocation g_locationEnd(0x3fffffff, CSlice(0, kSliceDenominator));

namespace {
// Locations compare only when both slices could be compared.
void CheckSlices(const CLocation& a, const CLocation& b) {
    if (!a.m_slice.IsValid(SliceValidity::Loose) || !b.m_slice.IsValid(SliceValidity::Loose)) KE_INTERNAL_ERROR();
}
}  // namespace

void CLocation::InitValidated(LONG measure, const CSlice& slice) {
    // Here the slice must pass the strict check, while Set stores what it is given.
    if (!slice.IsValid(SliceValidity::Strict)) KE_INTERNAL_ERROR();
    m_measure = measure;
    m_slice = slice;
}

void CLocation::InitFromTicks(LONG measure, LONG ticks) {
    m_measure = measure;
    m_slice.InitFromTicks(ticks);
}

void CLocation::InitAtMeasureStart(LONG measure) {
    m_measure = measure;
    m_slice.SetZero();
}

void CLocation::Set(LONG measure, const CSlice& slice, bool normalise, const CMeterDef* meter) {
    m_measure = measure;
    m_slice = slice;
    if (normalise) {
        if (!meter) KE_INTERNAL_ERROR();
        NormaliseByMeter(*meter);
    }
}

void CLocation::Clear() {
    m_measure = 0;
    m_slice.SetZero();
}

void CLocation::NormaliseByMeter(const CMeterDef& meter) {
    if (m_slice.IsBeforeStart()) return;
    const CSlice length = CSlice::FromMeasureLength(meter);
    // A length of zero or less would keep the loops below from ending.
    if (length.m_num <= 0) KE_INTERNAL_ERROR();
    // Jump by whole measures first, so that a slice of many measures costs no
    // more than one with a few; the result is the same as stepping one by one.
    if (m_slice.IsNormal() && m_slice.m_den == kSliceDenominator) {
        // One step is left to the loops. With a length of 1920, a slice of 9600 has q = 5: the
        // measure moves by 4, the slice drops to 1920, and the loop makes the fifth step.
        const LONG q = m_slice.m_num / length.m_num;
        if (q > 1) {
            m_measure += q - 1;
            m_slice.m_num -= (q - 1) * length.m_num;
        } else if (q < -1) {
            m_measure += q + 1;
            m_slice.m_num -= (q + 1) * length.m_num;
        }
    }
    while (m_slice >= length) {
        ++m_measure;
        m_slice -= length;
    }
    while (m_slice.m_num < 0) {
        --m_measure;
        m_slice += length;
    }
    m_slice.Normalise();
}

void CLocation::AddTicks(LONG n, const CMeterDef& meter) {
    m_slice += CSlice::FromTicks(n);
    NormaliseByMeter(meter);
}

void CLocation::SubtractTicks(LONG n, const CMeterDef& meter) {
    m_slice -= CSlice::FromTicks(n);
    NormaliseByMeter(meter);
}

bool CLocation::operator>(const CLocation& o) const {
    // Checked before the measures, so an invalid slice raises the error even when the measures
    // alone would decide.
    CheckSlices(*this, o);
    if (m_measure != o.m_measure) return m_measure > o.m_measure;
    return m_slice > o.m_slice;
}

bool CLocation::operator>=(const CLocation& o) const {
    CheckSlices(*this, o);
    if (m_measure != o.m_measure) return m_measure > o.m_measure;
    return m_slice >= o.m_slice;
}

bool CLocation::operator<(const CLocation& o) const {
    CheckSlices(*this, o);
    if (m_measure != o.m_measure) return m_measure < o.m_measure;
    return m_slice < o.m_slice;
}

bool CLocation::operator<=(const CLocation& o) const {
    CheckSlices(*this, o);
    if (m_measure != o.m_measure) return m_measure < o.m_measure;
    return m_slice <= o.m_slice;
}

std::string CLocation::Format(bool oneBased) const {
    return std::to_string(m_measure + (oneBased ? 1 : 0)) + ":" + std::to_string(m_slice.m_num);
}

}  // namespace KE
