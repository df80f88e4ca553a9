#pragma once
// Pages of a song of many staves: most staff measures hold nothing, and the
// systems hide most of the staves that rest. A staff measure of a measure of
// nothing whose rests equal those already built for another in its column
// adds nothing to the column's spacing, so its rests wait: they are built
// only where a system shows its staff. The first of each kind in a column is
// built at once and stands for the rest.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace KE {

class CMeasure;
class COndrelDC;
class CSystem;
class CStaffDescription;
class CTrackMeasure;
struct SEngravedMeasure;

class CWaitingRests {
public:
    CWaitingRests();
    ~CWaitingRests();
    CWaitingRests(const CWaitingRests&) = delete;
    CWaitingRests& operator=(const CWaitingRests&) = delete;

    // Whether the staff measure's rests wait; false when it must be built
    // now, as the first of its kind in its column or as more than rests.
    bool Wait(const CMeasure& measure, const CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved);
    bool IsWaiting(const CMeasure& measure) const;
    // Builds the waiting rests of the staves the system shows.
    void BuildShown(CSystem& system, COndrelDC* dc);

private:
    // Where the measure's mark is (m_marks[column][number]): 0, or which
    // pattern its rests wait for. False when it has none.
    bool findMark(const CMeasure& measure, size_t& column, size_t& number) const;
    // The mark, made; null for a measure of no staff.
    std::uint8_t* makeMark(const CMeasure& measure);

    // By measure index: the rests built first in that column, one of a kind.
    std::vector<std::vector<std::unique_ptr<SEngravedMeasure>>> m_patterns;
    // By measure index, then by the staff's number here (its description,
    // which the engraving system's staff and the pages' share): a byte a
    // staff measure, not a word more in every staff measure of the score.
    std::vector<std::vector<std::uint8_t>> m_marks;
    std::unordered_map<const CStaffDescription*, std::uint32_t> m_staffNumbers;
};

}  // namespace KE
