/*
 * Keeps a measure's slices sorted by tick, one per tick, and its zones as an ordered cover of the
 * measure without gaps. Slice lookups are binary searches that depend on that order. Zone changes
 * first cut at both ends of the range, so that whole zones can then be replaced or flagged; they
 * do not join the pieces again, which is left to NormaliseZones.
 */
#include "scrivel/transcribe/WrittenMeasure.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/transcribe/WrittenSegment.h"

namespace KE {

CWrittenMeasure::CWrittenMeasure(CWrittenTrack* track, int index, std::int32_t startTick, std::int32_t length,
                                 const CMeterDef& meter)
    : m_track(track), m_index(index), m_startTick(startTick), m_length(length), m_meter(meter) {
    // The cover starts as one plain, unsplit zone; later changes cut or join zones but leave no
    // gap.
    m_zones.push_back(CWrittenZone{0, length, false, 0});
}

CWrittenSlice* CWrittenMeasure::FindSlice(std::int32_t tick) const {
    auto it = std::lower_bound(
        m_slices.begin(), m_slices.end(), tick,
        [](const std::unique_ptr<CWrittenSlice>& s, std::int32_t t) { return s->GetTick() < t; });
    return it != m_slices.end() && (*it)->GetTick() == tick ? it->get() : nullptr;
}

CWrittenSlice* CWrittenMeasure::FindOrCreateSlice(std::int32_t tick) {
    auto it = std::lower_bound(
        m_slices.begin(), m_slices.end(), tick,
        [](const std::unique_ptr<CWrittenSlice>& s, std::int32_t t) { return s->GetTick() < t; });
    if (it != m_slices.end() && (*it)->GetTick() == tick) return it->get();
    // Checked only when a slice must be made: the measure's end tick belongs to no slice here.
    KE_CHECK(tick >= 0 && tick < m_length);
    // Room for a few slices costs no more than for one.
    if (m_slices.capacity() == 0) {
        m_slices.reserve(3);
        // Reserving invalidates the iterator found above, so it is taken again.
        it = m_slices.begin();
    }
    // The vector holds owning pointers, so slices handed out earlier stay where they are when an
    // insertion shifts the entries.
    return m_slices.insert(it, std::make_unique<CWrittenSlice>(this, tick))->get();
}

// The slice must belong to this measure; one from elsewhere fails the check even if its tick
// matches.
int CWrittenMeasure::findSliceIndex(const CWrittenSlice* slice) const {
    auto it = std::lower_bound(
        m_slices.begin(), m_slices.end(), slice->GetTick(),
        [](const std::unique_ptr<CWrittenSlice>& s, std::int32_t t) { return s->GetTick() < t; });
    KE_CHECK(it != m_slices.end() && it->get() == slice);
    return static_cast<int>(it - m_slices.begin());
}

CWrittenSlice* CWrittenMeasure::GetNextSlice(const CWrittenSlice* slice) const {
    const int i = findSliceIndex(slice) + 1;
    return i < static_cast<int>(m_slices.size()) ? m_slices[i].get() : nullptr;
}

CWrittenSlice* CWrittenMeasure::GetPrevSlice(const CWrittenSlice* slice) const {
    const int i = findSliceIndex(slice);
    return i > 0 ? m_slices[i - 1].get() : nullptr;
}

// Removed slices are destroyed, so pointers to them must not be kept across this call.
void CWrittenMeasure::RemoveEmptySlices() {
    m_slices.erase(std::remove_if(m_slices.begin(), m_slices.end(),
                                  [](const std::unique_ptr<CWrittenSlice>& s) {
                                      return s->IsEmpty() && s->endMarks == 0 && s->restMarks == 0;
                                  }),
                   m_slices.end());
}

const CWrittenZone& CWrittenMeasure::GetZoneAt(std::int32_t tick) const {
    for (const CWrittenZone& z : m_zones)
        if (tick >= z.start && tick < z.end) return z;
    return m_zones.back();
}

// Cutting the zone from 0 to 1920 at 480 gives 0 to 480 and 480 to 1920, both of the same kind. A
// tick on an existing boundary changes nothing.
void CWrittenMeasure::cutZonesAt(std::int32_t tick) {
    if (tick <= 0 || tick >= m_length) return;
    for (size_t i = 0; i < m_zones.size(); ++i) {
        CWrittenZone& z = m_zones[i];
        if (tick > z.start && tick < z.end) {
            CWrittenZone tail = z;
            tail.start = tick;
            z.end = tick;
            // The insertion may move the zones and leave z dangling, hence the copied tail and the
            // return straight after.
            m_zones.insert(m_zones.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return;
        }
    }
}

void CWrittenMeasure::SetTupletZone(std::int32_t from, std::int32_t to, int tuplet) {
    from = std::clamp(from, 0, m_length);
    to = std::clamp(to, 0, m_length);
    if (from >= to) return;
    cutZonesAt(from);
    cutZonesAt(to);
    bool split = false;
    auto first = m_zones.end();
    for (auto it = m_zones.begin(); it != m_zones.end();) {
        if (it->start >= from && it->end <= to) {
            if (first == m_zones.end()) {
                // The first zone covered decides for the whole: a split 0 to 480 and an unsplit
                // 480 to 960 become one split tuplet zone.
                split = it->split;
                first = it;
                ++it;
            } else {
                it = m_zones.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (first == m_zones.end()) return;
    *first = CWrittenZone{from, to, split, tuplet};
}

void CWrittenMeasure::SetSplitRegion(std::int32_t from, std::int32_t to, bool split) {
    from = std::clamp(from, 0, m_length);
    to = std::clamp(to, 0, m_length);
    if (from >= to) return;
    cutZonesAt(from);
    cutZonesAt(to);
    for (CWrittenZone& z : m_zones)
        if (z.start >= from && z.end <= to) z.split = split;
}

void CWrittenMeasure::NormaliseZones() {
    for (size_t i = 1; i < m_zones.size();) {
        CWrittenZone& a = m_zones[i - 1];
        const CWrittenZone& b = m_zones[i];
        // Tuplet zones are never joined, even with a neighbour of the same kind, so each group
        // keeps its own bounds.
        if (a.tuplet == 0 && b.tuplet == 0 && a.split == b.split) {
            // The end is read before the erase, which destroys the zone b refers to. The index
            // then stays put, so the widened zone meets its next neighbour.
            a.end = b.end;
            m_zones.erase(m_zones.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace KE
