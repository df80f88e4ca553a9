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

#include "platform/core/Types.h"

namespace KE {

class CMeasure;
class COndrelDC;
class CStaff;
class CSystem;
class CStaffDescription;
struct SEngravedMeasure;

class CWaitingRests {
public:
    CWaitingRests();
    ~CWaitingRests();
    CWaitingRests(const CWaitingRests&) = delete;
    CWaitingRests& operator=(const CWaitingRests&) = delete;

    // Whether the staff measure's rests wait; false when it must be built
    // now, as the first of its kind in its column or as more than rests.
    // Its track measure holds nothing (a measure of nothing).
    bool Wait(const CMeasure& measure, const SEngravedMeasure& engraved);
    bool IsWaiting(const CMeasure& measure) const;
    // Whether rests like these were noted in the column `index` before, so
    // that another staff measure of them adds nothing to its spacing; the
    // first of a kind is noted. False for more than rests.
    bool RepeatsInColumn(LONG index, const SEngravedMeasure& engraved);
    // Builds the waiting rests of the staves the system shows.
    void BuildShown(CSystem& system, COndrelDC* dc);

private:
    // A measure index's column: the rests built first there, one of a kind,
    // and a mark by staff number: 0, or which of them the staff measure's
    // rests wait for. A byte a staff measure, not a word more in every staff
    // measure of the score.
    struct SColumn {
        std::vector<std::unique_ptr<SEngravedMeasure>> patterns;
        std::vector<std::uint8_t> marks;
    };
    // The kind's number (from 1) among the column's rests noted before, or
    // 0 when it is new there (then noted, while there is room).
    size_t patternOf(LONG index, const SEngravedMeasure& engraved);
    // The staff's number in the columns' marks (by its description, which
    // the engraving system's staff and the pages' share); -1 when it has none.
    std::int64_t numberOf(const CStaff& staff) const;
    // The same, given one if it has none.
    std::uint32_t numberFor(const CStaffDescription* description);

    std::vector<SColumn> m_columns;
    std::unordered_map<const CStaffDescription*, std::uint32_t> m_staffNumbers;
    // The last staff asked for: callers go through one staff's measures in turn.
    mutable const CStaffDescription* m_lastStaff = nullptr;
    mutable std::uint32_t m_lastNumber = 0;
};

}  // namespace KE
