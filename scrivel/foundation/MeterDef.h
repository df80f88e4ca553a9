#pragma once
// CMeterDef: a time signature of up to four additive numerator groups over one
// denominator, with the common/cut-time symbol flag. The conductor keeps two per
// measure: the meter and its beat grouping (the beam groups).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

constexpr std::int32_t kInvalidMeterNumeratorError = 11050;
constexpr std::int32_t kIrregularMeterDivisionError = 27172;

class CMeterDef {
public:
    BYTE m_groups[5] = {0, 0, 0, 0, 0};  // ended by the first 0; byte 4 is always 0
    BYTE m_den = 0;                      // note value of one unit: 1, 2, 4, 8, 16, 32 ...
    BYTE m_symbol = 0;                   // 1: drawn as the common-time or cut-time symbol

    CMeterDef() = default;
    // A single-group meter such as 3/4.
    CMeterDef(int numerator, int denominator, int symbol = 0);

    // Text and identity.
    void SetFromText(std::string_view numeratorText, int denominator);
    bool ParseNumerator(std::string_view text);
    std::string FormatNumerator() const;
    bool operator==(const CMeterDef& o) const;
    bool operator!=(const CMeterDef& o) const { return !(*this == o); }
    void Copy(const CMeterDef& o) { *this = o; }

    int GetDenominator() const { return m_den; }

    // Lengths and beats (ticks, 1920 to the whole note).
    LONG GetBeatUnitTicks() const;
    LONG GetMeasureTicks() const;
    LONG GetBeatsPerMeasure() const;
    int GetGroupCount() const;
    BYTE GetNumeratorSum() const;
    int GetEqualGroupCount() const;
    bool HasHalfNoteGroups() const;
    void GetBeatLengths(LONG& mainBeat, LONG& countingBeat) const;
    LONG GetMainBeatTicks() const;
    LONG GetBeatTicks() const;
    LONG GetPulseTicks() const;
    LONG GetCountBeatsPerMeasure() const;
    void SplitTicks(LONG ticks, LONG& beat, LONG& remainder) const;
    LONG BeatToTicks(LONG beat, LONG offset) const;
    LONG GetBeatUnitAt(LONG ticks, bool plain) const;
    LONG GetGridUnit() const;
    int GetBeatStrengthAt(LONG ticks) const;
    // Main-beat starts positive (the measure start as 0), other counting beats
    // negated. Returns how many were written (never more than capacity).
    int GetMetronomeBeats(LONG* values, int capacity, LONG& countingBeat) const;
    LONG GetTempoBeat(bool& dotted) const;

    // Groupings, splitting and joining.
    CMeterDef GetDefaultBeatGrouping() const;
    void MergeEqualGroups();
    void CollapseOnes();
    void Scale(int p, int q);
    void SplitAt(const CSlice& position, CMeterDef& meterBefore, CMeterDef& groupingBefore, CMeterDef& meterAfter,
                 CMeterDef& groupingAfter) const;
    static CMeterDef Combine(const CMeterDef& first, const CMeterDef& second, int preferredDenominator);

    // Texts.
    std::string FormatTempo(LONG quartersPerMinute) const;
    std::string FormatTempoMark(LONG microsecondsPerQuarter) const;

    bool IsIrregularTupletSpan(const CSlice& start, const CSlice& end) const;
    CSlice GetTupletUnit(LONG length) const;
};
static_assert(sizeof(CMeterDef) == 7, "CMeterDef is stored as its 7 bytes");

}  // namespace KE
