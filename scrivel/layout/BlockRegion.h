#pragma once
// CBlockRegion: a skyline profile, a piecewise-constant extent over an axis,
// kept as sorted, non-overlapping half-open segments [from, to). Vertically a
// staff's or system's outline (axis x, extent how far up or down it reaches);
// horizontally a measure's stacking profile (axis a banded y, extent the x
// reached). Placing one profile against another gives the smallest offset at
// which they do not collide.
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelGeometry.h"
#include "scrivel/score/SideProfile.h"

namespace KE {

// The axis a plain vertical object covers whole.
constexpr LONG kAxisLeast = -1073741824;
constexpr LONG kAxisGreatest = 1073741823;
// Bands of the horizontal stacking space: one per staff of a system and,
// inside it, one per kind row.
constexpr LONG kStaffBand = 10000000;
constexpr LONG kKindBand = 100000;
// The band of a system's staff. Past a hundred staves the bands repeat: a
// farther staff then only shares a band's spacing with a distant one, while
// every band stays inside the axis that plain vertical objects cover.
constexpr LONG kStaffBands = 100;
constexpr LONG StaffBandOffset(LONG staffIndex) { return (staffIndex % kStaffBands) * kStaffBand; }

class CBlockRegion : public CSideProfile {
public:
    struct Segment {
        LONG from;
        LONG to;
        LONG extent;
        bool operator==(const Segment& o) const { return from == o.from && to == o.to && extent == o.extent; }
    };

    CBlockRegion() = default;
    CBlockRegion(LONG from, LONG to, LONG extent) { InitSingle(from, to, extent); }

    void InitSingle(LONG from, LONG to, LONG extent) { SetSegment(from, to, extent); }
    // Makes the region the one segment (none for an empty span): the
    // temporary partner of a merge.
    void SetSegment(LONG from, LONG to, LONG extent);
    void SetSingleSegment(LONG from, LONG to, LONG extent) { SetSegment(from, to, extent); }
    void RemoveAll() { m_segments.clear(); }
    LONG Count() const { return static_cast<LONG>(m_segments.size()); }
    bool IsEmpty() const { return m_segments.empty(); }
    bool Equals(const CBlockRegion* other) const { return other && other->m_segments == m_segments; }
    const std::vector<Segment>& Segments() const { return m_segments; }

    // 0 when empty.
    LONG GetMaxExtent() const;
    // Over the segments that overlap [from, to], touching ones included.
    LONG GetMaxExtentIn(LONG from, LONG to) const;
    // The first segment with from <= x <= to, else 0.
    LONG GetExtentAt(LONG x) const;
    // From of the first and to of the last segment with a positive extent.
    bool GetPositiveRange(LONG& from, LONG& to) const;

    void AddToExtents(LONG n);
    void ShiftAxis(LONG n);

    // Into an empty target (an internal error otherwise).
    void CopyTo(CBlockRegion* target) const;
    void Assign(const CBlockRegion& source);
    // Into an empty target: every segment whose extent + n is positive, with extent + n.
    void CopyWithOffset(CBlockRegion* target, LONG n) const;

    // For every axis value the larger of the two extents.
    void Merge(const CBlockRegion& other);
    // Merges the other with n added to its extents, its non-positive ones dropped.
    void MergeWithOffset(const CBlockRegion& other, LONG n);
    void AddSegment(LONG from, LONG to, LONG extent) override;

    // The smallest offset by which the lower profile, moved down (or right),
    // clears the upper one.
    static LONG PlaceBelow(const CBlockRegion* upper, const CBlockRegion* lower);
    // Offset = the largest extent of `lower`'s own profile... see the staff
    // stacking: the profile being stacked on gives the offset, and the other
    // is merged in with that offset added.
    static void MergeBelow(CBlockRegion& lower, const CBlockRegion& upperProfile, LONG& offset);
    static void MergeAbove(CBlockRegion& upper, const CBlockRegion& lowerProfile, LONG& offset);

    // The union of (from, 0)-(to, extent), with axis values of the banded
    // stacking space folded back to their real values.
    CRect GetBoundingRect() const;

    // A neutral partner for merges.
    static const CBlockRegion& Empty();

private:
    void checkOrder() const;

    std::vector<Segment> m_segments;
};

}  // namespace KE
