/*
 * Groups the gathered notes into clusters that are written at one position. BuildClusters divides
 * the notes into runs, splitRun cuts runs that spread too far, and addCluster either appends a
 * piece or merges it into the cluster before. Outside solo mode this relies on notes ordered by
 * workStart, and each cluster covers a contiguous range of them. Spans are computed once the
 * onsets are final; ComputeTimes separately derives the tick times that FindNearestCluster
 * searches.
 */
#include "scrivel/transcribe/NoteClusterArray.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <utility>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/engrave/ScratchVector.h"

namespace KE {

namespace {

// The mask keeps the index within the 128 bits of the sets used here.
size_t pitchBit(int pitch) { return static_cast<size_t>(pitch & 0x7f); }

}  // namespace

void CNoteClusterArray::BuildClusters(bool soloMode) {
    KE_CHECK(m_clusters.empty());
    const std::vector<STranscribeNote>& notes = m_notes.GetNotes();
    const int n = static_cast<int>(notes.size());
    // Solo mode makes each note a cluster, even notes that start together; no merging takes place.
    if (soloMode) {
        for (int i = 0; i < n; ++i) {
            CNoteCluster c;
            c.index = i;
            c.onset = notes[i].workStart;
            c.firstNote = i;
            c.noteCount = 1;
            m_clusters.push_back(c);
        }
    } else {
        // A pitch struck again is a note of its own, however soon: one
        // cluster would write both strikes as one note.
        std::bitset<128> struck;
        int runStart = 0;
        // The extra pass at i == n closes the last run. With no notes it does nothing.
        for (int i = 0; i <= n; ++i) {
            // Each note is compared with the one before, not with the start of the run, so a chain
            // of small gaps can grow wider than kClusterSpread; splitRun deals with that.
            if (i > 0 && i < n && notes[i].workStart - notes[i - 1].workStart <= kClusterSpread &&
                !struck.test(pitchBit(notes[i].pitch))) {
                struck.set(pitchBit(notes[i].pitch));
                continue;
            }
            if (i > 0) splitRun(runStart, i - 1);
            runStart = i;
            struck.reset();
            if (i < n) struck.set(pitchBit(notes[i].pitch));
        }
    }
    // Must follow the grouping, because a merge in addCluster moves the onset that a span is
    // measured from.
    computeSpans();
}

// A run whose onsets spread too far is cut at its largest gap, again and again;
// the pieces become clusters in note order.
void CNoteClusterArray::splitRun(int first, int last) {
    const std::vector<STranscribeNote>& notes = m_notes.GetNotes();
    // Most runs are one cluster already.
    if (notes[last].workStart - notes[first].workStart <= kClusterSpread) {
        addCluster(first, last);
        return;
    }
    CScratchVector<std::pair<int, int>> pendingStore;
    std::vector<std::pair<int, int>>& pending = *pendingStore;
    pending.push_back({first, last});
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        if (notes[b].workStart - notes[a].workStart <= kClusterSpread) {
            addCluster(a, b);
            continue;
        }
        int cut = -1;
        std::int32_t largest = 0;
        for (int i = a; i < b; ++i) {
            const std::int32_t gap = notes[i + 1].workStart - notes[i].workStart;
            // The first of equal gaps wins. Starts 0, 10, 40, 50 have gaps 10, 30, 10, so the cut
            // falls after the second note.
            if (gap > largest) {
                largest = gap;
                cut = i;
            }
        }
        KE_CHECK(cut >= 0);
        // The right piece is pushed first so that the left one is popped first. addCluster
        // compares with the last cluster only and needs the pieces in note order.
        pending.push_back({cut + 1, b});
        pending.push_back({a, cut});
    }
}

void CNoteClusterArray::addCluster(int first, int last) {
    const std::vector<STranscribeNote>& notes = m_notes.GetNotes();
    const std::int32_t onset = first == last ? notes[first].workStart
                                             : static_cast<std::int32_t>(
                                                   (std::int64_t(notes[first].workStart) + notes[last].workStart) / 2);
    if (!m_clusters.empty()) {
        CNoteCluster& prev = m_clusters.back();
        const std::int32_t d = onset - prev.onset;
        std::int32_t shortestEnd = notes[prev.firstNote].workEnd;
        // Takes in the notes of both the previous cluster and the new piece, so one short note on
        // either side can prevent the merge.
        for (int i = prev.firstNote; i <= last; ++i) shortestEnd = std::min(shortestEnd, notes[i].workEnd);
        // Rolled chords: the group starts soon after, well inside the shortest
        // note, and strikes no pitch of the cluster again. A chord struck
        // unevenly: within the jitter window, while every note struck before
        // still sounds at least as long again (a fast run's notes do not).
        const std::int32_t held = shortestEnd - prev.onset;
        // With the previous onset at 0 and the shortest end at 300, a rolled chord needs d below
        // 100 and an uneven one d up to 150, each also within its fixed limit.
        const bool rolled = d < kArpeggioLimit && d < held / 3;
        const bool uneven = d < kChordJitter && d <= held / 2;
        if ((rolled || uneven) && !strikesAgain(prev.firstNote, first, last)) {
            prev.noteCount = last - prev.firstNote + 1;
            // The merged onset is the midpoint of first and last start, so it moves later: notes
            // at 0 and 40 give 20, and a next note at 70 is then judged by d = 50.
            prev.onset = static_cast<std::int32_t>(
                (std::int64_t(notes[prev.firstNote].workStart) + notes[last].workStart) / 2);
            return;
        }
    }
    CNoteCluster c;
    c.index = static_cast<int>(m_clusters.size());
    c.onset = onset;
    c.firstNote = first;
    c.noteCount = last - first + 1;
    m_clusters.push_back(c);
}

bool CNoteClusterArray::strikesAgain(int clusterFirst, int first, int last) const {
    const std::vector<STranscribeNote>& notes = m_notes.GetNotes();
    // BuildClusters tests for repeated pitches only within a run. A run may have ended just
    // because a pitch came back, and merging would join the two strikes after all.
    std::bitset<128> held;
    for (int i = clusterFirst; i < first; ++i) held.set(pitchBit(notes[i].pitch));
    for (int i = first; i <= last; ++i)
        if (held.test(pitchBit(notes[i].pitch))) return true;
    return false;
}

void CNoteClusterArray::computeSpans() {
    const std::vector<STranscribeNote>& notes = m_notes.GetNotes();
    const int n = GetSize();
    for (int i = 0; i < n; ++i) {
        CNoteCluster& c = m_clusters[i];
        if (i + 1 < n) {
            c.span = std::min<std::int32_t>(m_clusters[i + 1].onset - c.onset, kMaxClusterSpan);
            continue;
        }
        KE_CHECK(c.noteCount > 0);
        std::int64_t sum = 0;
        for (int k = 0; k < c.noteCount; ++k) sum += notes[c.firstNote + k].workEnd;
        // The last cluster has no successor, so its span runs to the mean end of its notes: ends
        // 900 and 1000 with onset 500 give 450. The cap is not applied here.
        c.span = static_cast<std::int32_t>(sum / c.noteCount) - c.onset;
    }
}

void CNoteClusterArray::ComputeTimes() {
    const std::vector<STranscribeNote>& notes = m_notes.GetNotes();
    // Lets the first cluster stand at tick 0 and raises a negative mean to 0.
    std::int64_t previous = -15;
    for (CNoteCluster& c : m_clusters) {
        KE_CHECK(c.noteCount > 0);
        std::int64_t sum = 0;
        for (int k = 0; k < c.noteCount; ++k) sum += notes[c.firstNote + k].tick;
        std::int64_t t = sum / c.noteCount;
        t = std::max(t, previous + 15);
        previous = t;
        // A time divisible by neither 3 nor 5 goes to the nearest multiple of 15: 22 becomes 15
        // and 23 becomes 30. This moves it by at most 7, and the times were spaced 15 apart
        // beforehand, so the clusters keep their order and stay distinct below the cap.
        if (t % 3 != 0 && t % 5 != 0) t = t - (t + 7) % 15 + 7;
        c.time = static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX));
    }
}

int CNoteClusterArray::FindNearestCluster(std::int32_t tick, int from, std::int32_t window) const {
    const int n = GetSize();
    int i = std::max(from, 0);
    while (i < n && std::int64_t(m_clusters[i].time) < std::int64_t(tick) - window) ++i;
    int best = -1;
    std::int64_t bestDistance = 0;
    // The scan may stop at the first time past the window because cluster times ascend. If no
    // cluster lies inside, the result is -1.
    for (; i < n && std::int64_t(m_clusters[i].time) <= std::int64_t(tick) + window; ++i) {
        const std::int64_t distance = std::llabs(std::int64_t(m_clusters[i].time) - tick);
        // Accent outranks distance; distance decides between equal qualities, and at equal
        // distance the earlier cluster stays.
        if (best < 0 || m_clusters[i].pulseQuality > m_clusters[best].pulseQuality ||
            (m_clusters[i].pulseQuality == m_clusters[best].pulseQuality && distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace KE
