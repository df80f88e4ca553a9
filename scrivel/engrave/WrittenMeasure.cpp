/*
 * Keeps a written measure's chords in time order and its beams in step with its chords. TimeOrder
 * and Cells both go through UpdateOrder, which rebuilds the cached lists only when a chord's
 * position or voice has changed; ReleaseOrder hands those lists to a small pool for reuse. Beams
 * and chords refer to each other by index, so the beam methods change both sides together. Emptied
 * beams keep their place until CompactBeams renumbers the rest.
 */
#include "scrivel/engrave/WrittenMeasure.h"

#include <algorithm>
#include <numeric>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

// AddToBeam never sets an inner count above the outer one on the same side, so the outer counts
// are enough. A beam without nodes has 0 lines.
int SWrittenBeam::LineCount() const {
    int lines = 0;
    for (const SBeamNode& n : nodes) lines = std::max({lines, n.leftOuter, n.rightOuter});
    return lines;
}

namespace {

// Lists given back keep their capacity for the next measure engraved on the
// thread; a few are enough, as measures are engraved one after another.
constexpr size_t kPooledLists = 8;
// Larger lists are freed instead of pooled, so one huge measure does not tie up its memory on the
// thread.
constexpr size_t kPooledCapacity = 1024;

// A measure of no chord or one (a measure rest) has one order and one cell
// list; most staff measures of a large score are such, so they share these.
const std::vector<int>& OrderOfAtMostOne(size_t chords) {
    static const std::vector<int> none;
    static const std::vector<int> one{0};
    return chords == 0 ? none : one;
}

// The span points into the static list of OrderOfAtMostOne, which is never changed, so it stays
// valid between calls.
const std::vector<std::span<const int>>& CellsOfAtMostOne(size_t chords) {
    static const std::vector<std::span<const int>> none;
    static const std::vector<std::span<const int>> one{std::span<const int>(OrderOfAtMostOne(1))};
    return chords == 0 ? none : one;
}

}  // namespace

// One pool per thread, so taking and returning lists needs no lock.
std::vector<std::unique_ptr<CChordOrderCache::SLists>>& CChordOrderCache::Pool() {
    thread_local std::vector<std::unique_ptr<SLists>> pool;
    return pool;
}

// The lists leave m_order first, so the measure holds none whichever way this returns. References
// got earlier from TimeOrder or Cells must not be used afterwards, unless they are the shared
// lists for at most one chord.
void SWrittenMeasure::ReleaseOrder() const {
    std::unique_ptr<CChordOrderCache::SLists> lists = std::move(m_order.m_lists);
    if (!lists || lists->keys.capacity() > kPooledCapacity) return;
    std::vector<std::unique_ptr<CChordOrderCache::SLists>>& pool = CChordOrderCache::Pool();
    if (pool.size() >= kPooledLists) return;
    try {
        pool.push_back(std::move(lists));
    } catch (...) {
        // Without room to keep them the lists are simply freed.
    }
}

// Nobody has to report a change to the chords: the keys of the last build are compared with them
// on every call. For chords at (480, voice 0), (0, voice 1) and (0, voice 0) the order becomes 2,
// 1, 0 and the cells {2, 1} and {0}.
void SWrittenMeasure::UpdateOrder() const {
    if (!m_order.m_lists) {
        std::vector<std::unique_ptr<CChordOrderCache::SLists>>& pool = CChordOrderCache::Pool();
        if (pool.empty()) {
            m_order.m_lists = std::make_unique<CChordOrderCache::SLists>();
        } else {
            m_order.m_lists = std::move(pool.back());
            pool.pop_back();
            // Keys left from another measure must not pass for this one's.
            m_order.m_lists->keys.clear();
        }
    }
    CChordOrderCache::SLists& lists = *m_order.m_lists;
    std::vector<std::pair<LONG, int>>& keys = lists.keys;
    const auto same = [this, &keys] {
        if (keys.size() != chords.size()) return false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].first != chords[i].position || keys[i].second != chords[i].voice) return false;
        return true;
    };
    if (same()) return;
    keys.clear();
    keys.reserve(chords.size());
    for (const SWrittenChord& c : chords) keys.emplace_back(c.position, c.voice);
    std::vector<int>& order = lists.order;
    order.resize(chords.size());
    std::iota(order.begin(), order.end(), 0);
    // Compares position, then voice; chords equal in both keep their index order because neither
    // counts as before the other.
    const auto before = [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; };
    // Mostly a few chords: an insertion sort is as stable as std::stable_sort
    // and takes no buffer.
    constexpr size_t kInsertionSortMax = 32;
    if (order.size() > kInsertionSortMax) {
        std::stable_sort(order.begin(), order.end(), before);
    } else {
        for (size_t i = 1; i < order.size(); ++i) {
            const int chord = order[i];
            size_t j = i;
            for (; j > 0 && before(chord, order[j - 1]); --j) order[j] = order[j - 1];
            order[j] = chord;
        }
    }
    std::vector<std::span<const int>>& cells = lists.cells;
    cells.clear();
    cells.reserve(order.size());
    size_t start = 0;
    // The turn at order.size() closes the last cell, and testing it first keeps order[i] from
    // being read past the end. The cells are spans into `order`, so they have to be rebuilt
    // whenever it is.
    for (size_t i = 1; i <= order.size(); ++i)
        if (i == order.size() || keys[size_t(order[i])].first != keys[size_t(order[start])].first) {
            cells.emplace_back(order.data() + start, i - start);
            start = i;
        }
}

const std::vector<int>& SWrittenMeasure::TimeOrder() const {
    if (chords.size() <= 1) return OrderOfAtMostOne(chords.size());
    UpdateOrder();
    return m_order.m_lists->order;
}

const std::vector<std::span<const int>>& SWrittenMeasure::Cells() const {
    if (chords.size() <= 1) return CellsOfAtMostOne(chords.size());
    UpdateOrder();
    return m_order.m_lists->cells;
}

int SWrittenMeasure::NewBeam() {
    beams.emplace_back();
    return int(beams.size()) - 1;
}

// Between neighbours the inner counts become the smaller of the two facing counts, while the outer
// ones keep what was asked. After a node with b = 1, one with a = 2 gives both facing inner counts
// 1 and a leftOuter of 2. A chord already in another beam must leave it first, as its old node is
// not removed here.
void SWrittenMeasure::AddToBeam(int beam, int chord, int a, int b) {
    SWrittenBeam& B = beams[size_t(beam)];
    SBeamNode node;
    node.chord = chord;
    if (B.nodes.empty()) a = 0;
    node.leftInner = node.leftOuter = a;
    node.rightInner = node.rightOuter = b;
    if (!B.nodes.empty()) {
        SBeamNode& previous = B.nodes.back();
        previous.rightInner = std::min(previous.rightInner, a);
        node.leftInner = std::min(a, previous.rightInner);
    }
    B.nodes.push_back(node);
    chords[size_t(chord)].beam = beam;
}

// A beam left without nodes stays in the list, so the beam indices held by other chords remain
// right.
void SWrittenMeasure::RemoveFromBeam(int chord) {
    const int beam = chords[size_t(chord)].beam;
    if (beam < 0) return;
    auto& nodes = beams[size_t(beam)].nodes;
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [chord](const SBeamNode& n) { return n.chord == chord; }),
                nodes.end());
    chords[size_t(chord)].beam = -1;
}

void SWrittenMeasure::DissolveBeam(int beam) {
    for (const SBeamNode& n : beams[size_t(beam)].nodes) chords[size_t(n.chord)].beam = -1;
    beams[size_t(beam)].nodes.clear();
}

// The pointer goes into the beam's node vector, so adding or removing nodes can invalidate it. A
// chord that names a beam without having a node there is an internal error.
SBeamNode* SWrittenMeasure::NodeOf(int chord) {
    const int beam = chords[size_t(chord)].beam;
    if (beam < 0) return nullptr;
    for (SBeamNode& n : beams[size_t(beam)].nodes)
        if (n.chord == chord) return &n;
    KE_INTERNAL_ERROR();
}

// Drops empty beams and closes the gaps: with beam 1 of three empty, beam 2 becomes 1 and its
// chords follow. Beam indices held outside the chords are stale afterwards.
void SWrittenMeasure::CompactBeams() {
    std::vector<SWrittenBeam> kept;
    for (SWrittenBeam& b : beams) {
        if (b.nodes.empty()) continue;
        // kept.size() is the index the beam is about to get, and the nodes must be read before the
        // move below empties them.
        for (const SBeamNode& n : b.nodes) chords[size_t(n.chord)].beam = int(kept.size());
        kept.push_back(std::move(b));
    }
    beams = std::move(kept);
}

int SWrittenMeasure::LastChordOf(int beam) const {
    const auto& nodes = beams[size_t(beam)].nodes;
    return nodes.empty() ? -1 : nodes.back().chord;
}

}  // namespace KE
