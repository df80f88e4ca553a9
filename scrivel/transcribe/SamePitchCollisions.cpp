#include "scrivel/transcribe/SamePitchCollisions.h"

#include <cstdlib>

#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/NoteClusterArray.h"

namespace KE {

namespace {

bool sharePitch(const CNoteClusterArray& clusters, const CNoteCluster& a, const CNoteCluster& b) {
    for (int i = 0; i < a.noteCount; ++i)
        for (int k = 0; k < b.noteCount; ++k)
            if (clusters.GetNotes()[a.firstNote + i].pitch == clusters.GetNotes()[b.firstNote + k].pitch) return true;
    return false;
}

// The shortest written value: a note between two of its grid points leaves
// a gap before it that no value fills, and the measure would not add up.
constexpr std::int64_t kShortestValue = 30;

// A point of the 64th grid inside (from, to), the one nearest the middle, or
// -1 without room.
std::int64_t middle(std::int64_t from, std::int64_t to) {
    const std::int64_t m = (from + to) / 2 / kShortestValue * kShortestValue;
    if (m > from && m < to) return m;
    return m + kShortestValue > from && m + kShortestValue < to ? m + kShortestValue : -1;
}

}  // namespace

void SeparateSamePitchCollisions(CNoteClusterArray& clusters, const CMeasureGrid& grid) {
    const int n = clusters.GetSize();
    for (int i = 0; i + 1 < n; ++i) {
        CNoteCluster& a = clusters[i];
        CNoteCluster& b = clusters[i + 1];
        if (a.location != b.location || !sharePitch(clusters, a, b)) continue;
        const std::int64_t at = grid.GetTickOfPos(a.location);
        const bool moveEarlier = std::llabs(a.time - at) > std::llabs(b.time - at);
        std::int64_t to = -1;
        if (moveEarlier) {
            const std::int64_t from = i > 0 ? grid.GetTickOfPos(clusters[i - 1].location) : 0;
            to = middle(from, at);
        } else if (i + 2 < n) {
            to = middle(at, grid.GetTickOfPos(clusters[i + 2].location));
        } else {
            to = middle(at, at + 480);
        }
        if (to < 0) continue;
        CNoteCluster& moved = moveEarlier ? a : b;
        moved.location = grid.GetPosOfTick(static_cast<std::int32_t>(to));
        moved.tupletKind = 0;
        moved.tupletPosition = 0;
        moved.tupletSpan = 0;
    }
}

}  // namespace KE
