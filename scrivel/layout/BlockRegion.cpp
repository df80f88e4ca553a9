/*
 * Builds skyline profiles as sorted lists of non-overlapping half-open segments, and combines or
 * stacks them. Merge and PlaceBelow cut the axis at the boundaries of both lists, so that within
 * each piece either list has one extent or none, and walk the pieces in ascending order with one
 * Cursor per list. AddSegment does the same for just the few segments a new one affects. Append
 * joins touching pieces of equal extent on the way out, and checkOrder raises an internal error
 * when a merge leaves the list out of order.
 */
#include "scrivel/layout/BlockRegion.h"

#include <algorithm>
#include <climits>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

using Segment = CBlockRegion::Segment;

// The boundaries of both lists in order, each once.
std::vector<LONG> Boundaries(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    // Each flattened list is already ascending because its segments are sorted, which is what
    // std::merge requires. [0,10) with [5,10),[10,20) gives 0, 5, 10, 20.
    std::vector<LONG> pa, pb, all;
    pa.reserve(a.size() * 2);
    pb.reserve(b.size() * 2);
    for (const Segment& s : a) pa.push_back(s.from), pa.push_back(s.to);
    for (const Segment& s : b) pb.push_back(s.from), pb.push_back(s.to);
    all.resize(pa.size() + pb.size());
    std::merge(pa.begin(), pa.end(), pb.begin(), pb.end(), all.begin());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Walks a sorted segment list along increasing axis values.
class Cursor {
public:
    // The cursor only moves forward, so calls to At must pass ascending values. It points into the
    // vector's storage, so the list must not change while the cursor is in use.
    explicit Cursor(const std::vector<Segment>& s) : Cursor(s.data(), s.data() + s.size()) {}
    Cursor(const Segment* begin, const Segment* end) : m_at(begin), m_end(end) {}
    // The segment covering [p, next boundary), or null.
    const Segment* At(LONG p) {
        while (m_at != m_end && m_at->to <= p) ++m_at;
        if (m_at != m_end && m_at->from <= p) return m_at;
        return nullptr;
    }

private:
    const Segment* m_at;
    const Segment* m_end;
};

// Extends the last segment instead of adding one when the new piece touches it with the same
// extent. This undoes the cuts made at boundaries where the result does not change.
void Append(std::vector<Segment>& out, LONG from, LONG to, LONG extent) {
    if (!out.empty() && out.back().to == from && out.back().extent == extent)
        out.back().to = to;
    else
        out.push_back({from, to, extent});
}

// A value of the banded stacking space back to its real value (real values
// are assumed to lie within half a kind band of zero).
LONG Fold(LONG v) {
    // The two axis ends mark a span over the whole axis, not a banded position, and pass through
    // unchanged.
    if (v <= kAxisLeast || v >= kAxisGreatest) return v;
    if (v > -kKindBand / 2 && v < kKindBand / 2) return v;
    // The remainder takes the sign of v, so it can lie up to a whole band from zero and is brought
    // back by one band. For example 10299960 leaves 99960, which becomes -40.
    LONG r = v % kKindBand;
    if (r >= kKindBand / 2) r -= kKindBand;
    if (r < -kKindBand / 2) r += kKindBand;
    return r;
}

}  // namespace

void CBlockRegion::SetSegment(LONG from, LONG to, LONG extent) {
    m_segments.clear();
    if (from < to) m_segments.push_back({from, to, extent});
}

LONG CBlockRegion::GetMaxExtent() const {
    if (m_segments.empty()) return 0;
    // Starting from the first extent rather than 0 keeps the result negative when all extents are
    // negative.
    LONG m = m_segments.front().extent;
    for (const Segment& s : m_segments) m = std::max(m, s.extent);
    return m;
}

LONG CBlockRegion::GetMaxExtentIn(LONG from, LONG to) const {
    bool any = false;
    LONG m = 0;
    for (const Segment& s : m_segments) {
        if (s.from > to) break;
        if (s.to < from) continue;
        m = any ? std::max(m, s.extent) : s.extent;
        any = true;
    }
    return m;
}

// Both ends count here, so at a shared boundary the earlier segment wins: with [0,10) at 5 and
// [10,20) at 8, x = 10 gives 5.
LONG CBlockRegion::GetExtentAt(LONG x) const {
    for (const Segment& s : m_segments)
        if (s.from <= x && x <= s.to) return s.extent;
    return 0;
}

// Gaps and non-positive segments between the first and last positive one fall inside the reported
// range. When it returns false, from and to are left untouched.
bool CBlockRegion::GetPositiveRange(LONG& from, LONG& to) const {
    bool any = false;
    for (const Segment& s : m_segments) {
        if (s.extent <= 0) continue;
        if (!any) from = s.from;
        to = s.to;
        any = true;
    }
    return any;
}

void CBlockRegion::AddToExtents(LONG n) {
    for (Segment& s : m_segments) s.extent += n;
}

void CBlockRegion::ShiftAxis(LONG n) {
    for (Segment& s : m_segments) {
        s.from += n;
        s.to += n;
    }
}

void CBlockRegion::CopyTo(CBlockRegion* target) const {
    if (!target || !target->m_segments.empty()) KE_INTERNAL_ERROR();
    target->m_segments = m_segments;
}

void CBlockRegion::Assign(const CBlockRegion& source) {
    if (&source == this) return;
    m_segments = source.m_segments;
}

// With n equal to 0 the list is copied whole, non-positive extents included; the filter on the sum
// applies only to a real offset.
void CBlockRegion::CopyWithOffset(CBlockRegion* target, LONG n) const {
    if (!target || !target->m_segments.empty()) KE_INTERNAL_ERROR();
    if (n == 0) {
        target->m_segments = m_segments;
        return;
    }
    for (const Segment& s : m_segments)
        if (s.extent + n > 0) target->m_segments.push_back({s.from, s.to, s.extent + n});
}

// [0,10) at 5 merged with [5,15) at 8 gives [0,5) at 5 and [5,15) at 8. Stretches that neither
// list covers stay gaps. The result is built in a separate list because the cursors still read the
// old one.
void CBlockRegion::Merge(const CBlockRegion& other) {
    if (other.m_segments.empty()) return;
    if (m_segments.empty()) {
        m_segments = other.m_segments;
        return;
    }
    std::vector<LONG> points = Boundaries(m_segments, other.m_segments);
    std::vector<Segment> out;
    out.reserve(points.size());
    Cursor a(m_segments), b(other.m_segments);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        LONG p = points[i];
        const Segment* sa = a.At(p);
        const Segment* sb = b.At(p);
        if (!sa && !sb) continue;
        LONG e = sa && sb ? std::max(sa->extent, sb->extent) : (sa ? sa->extent : sb->extent);
        Append(out, p, points[i + 1], e);
    }
    m_segments.swap(out);
    checkOrder();
}

void CBlockRegion::MergeWithOffset(const CBlockRegion& other, LONG n) {
    if (n == 0) {
        Merge(other);
        return;
    }
    CBlockRegion moved;
    other.CopyWithOffset(&moved, n);
    Merge(moved);
}

void CBlockRegion::AddSegment(LONG from, LONG to, LONG extent) {
    if (from >= to) return;
    // Most additions land after the last segment (objects are added in x order).
    if (m_segments.empty() || m_segments.back().to <= from) {
        Append(m_segments, from, to, extent);
        return;
    }
    // The others change only the segments they overlap and the two they
    // touch: those are merged with the new one as Merge would, and put back
    // in their place. The list stays what a whole Merge would make of it, as
    // Merge leaves no two touching segments of one extent.
    std::vector<Segment>& all = m_segments;
    // The ends of sorted, non-overlapping segments ascend too, so both searches can be binary.
    // Together they bound the segments that overlap [from, to).
    const auto endsAfter = std::upper_bound(all.begin(), all.end(), from,
                                            [](LONG x, const Segment& seg) { return x < seg.to; });
    const auto startsAtOrAfter = std::lower_bound(endsAfter, all.end(), to,
                                                  [](const Segment& seg, LONG x) { return seg.from < x; });
    size_t lo = size_t(endsAfter - all.begin());
    size_t hi = size_t(startsAtOrAfter - all.begin());
    // Touching neighbours are taken in so that Append can join them. Adding [10,30) at 5 to [0,10)
    // at 5, [10,20) at 3, [30,40) at 4 rewrites all three as [0,30) at 5 and [30,40) at 4.
    if (lo > 0 && all[lo - 1].to == from) --lo;
    if (hi < all.size() && all[hi].from == to) ++hi;

    // Scratch lists kept between calls: the profiles of a page take this
    // path tens of thousands of times.
    // The list is only written after the walk, from the merged copy.
    thread_local std::vector<Segment> merged;
    thread_local std::vector<LONG> bounds;
    merged.clear();
    bounds.clear();
    for (size_t k = lo; k < hi; ++k) bounds.push_back(all[k].from), bounds.push_back(all[k].to);
    bounds.push_back(from);
    bounds.push_back(to);
    // The new ends were appended last and may belong anywhere among the others, so a sort is
    // needed before duplicates can be dropped.
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    Cursor a(all.data() + lo, all.data() + hi);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const LONG p = bounds[i];
        const Segment* sa = a.At(p);
        const bool inNew = p >= from && p < to;
        if (!sa && !inNew) continue;
        const LONG e = sa && inNew ? std::max(sa->extent, extent) : (sa ? sa->extent : extent);
        Append(merged, p, bounds[i + 1], e);
    }
    // The list is resized at the end of the replaced range, so the tail shifts once and the copy
    // then fills exactly merged.size() places from lo.
    const size_t replaced = hi - lo;
    if (merged.size() > replaced)
        all.insert(all.begin() + std::ptrdiff_t(hi), merged.size() - replaced, Segment{});
    else if (merged.size() < replaced)
        all.erase(all.begin() + std::ptrdiff_t(lo + merged.size()), all.begin() + std::ptrdiff_t(hi));
    std::copy(merged.begin(), merged.end(), all.begin() + std::ptrdiff_t(lo));
    checkOrder();
}

// Where both profiles cover a piece their extents add up; the upper one alone counts with its own
// extent; the lower one alone counts only past the upper one's end. Upper [0,10) at 5 and lower
// [5,20) at 3 give candidates 5, 8 and 3, so the offset is 8.
LONG CBlockRegion::PlaceBelow(const CBlockRegion* upper, const CBlockRegion* lower) {
    if (!upper || !lower) KE_INTERNAL_ERROR();
    if (lower->m_segments.empty()) return upper->GetMaxExtent();
    if (upper->m_segments.empty()) return lower->GetMaxExtent();
    LONG upperEnd = upper->m_segments.back().to;
    std::vector<LONG> points = Boundaries(upper->m_segments, lower->m_segments);
    Cursor a(upper->m_segments), b(lower->m_segments);
    bool any = false;
    LONG best = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        LONG p = points[i];
        const Segment* su = a.At(p);
        const Segment* sl = b.At(p);
        LONG candidate;
        if (su && sl)
            candidate = su->extent + sl->extent;
        else if (su)
            candidate = su->extent;
        else if (sl && p >= upperEnd)
            candidate = sl->extent;
        else
            continue;
        best = any ? std::max(best, candidate) : candidate;
        any = true;
    }
    return best;
}

// The offset must be read before the merge, which can raise the maximum. If lower reaches 30, an
// extent of 12 in upperProfile is merged in as 42.
void CBlockRegion::MergeBelow(CBlockRegion& lower, const CBlockRegion& upperProfile, LONG& offset) {
    offset = lower.GetMaxExtent();
    lower.MergeWithOffset(upperProfile, offset);
}

void CBlockRegion::MergeAbove(CBlockRegion& upper, const CBlockRegion& lowerProfile, LONG& offset) {
    offset = upper.GetMaxExtent();
    upper.MergeWithOffset(lowerProfile, offset);
}

CRect CBlockRegion::GetBoundingRect() const {
    CRect r;
    bool any = false;
    for (const Segment& s : m_segments) {
        LONG from = Fold(s.from), to = Fold(s.to);
        // Folding can reverse the ends of a segment that crosses the middle between two bands:
        // 49990 stays, while 50010 becomes -49990.
        if (to < from) std::swap(from, to);
        // The rectangle of each segment starts at the zero line, so a negative extent lies above
        // it and a positive one below.
        LONG top = std::min(0, s.extent), bottom = std::max(0, s.extent);
        if (!any) {
            r = CRect(from, top, to, bottom);
            any = true;
        } else {
            r.left = std::min(r.left, from);
            r.right = std::max(r.right, to);
            r.top = std::min(r.top, top);
            r.bottom = std::max(r.bottom, bottom);
        }
    }
    return r;
}

const CBlockRegion& CBlockRegion::Empty() {
    static const CBlockRegion empty;
    return empty;
}

// Touching segments are allowed; empty, reversed or overlapping ones are an internal error. The
// binary searches in AddSegment and the forward-only cursors depend on this order.
void CBlockRegion::checkOrder() const {
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].from >= m_segments[i].to) KE_INTERNAL_ERROR();
        if (i > 0 && m_segments[i - 1].to > m_segments[i].from) KE_INTERNAL_ERROR();
    }
}

}  // namespace KE
