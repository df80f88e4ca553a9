#include "scrivel/transcribe/SamePitchCollisions.h"

#include <algorithm>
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

// A pitch struck again within a cluster's spread: a quick repeat, or a
// grace note before the note. It keeps as near to the position as a 64th
// allows: the single note before it (written as a grace note or a 64th
// note), or, without room there or when the earlier strike is a chord, the
// later one just after it.
std::int64_t nextTo(std::int64_t from, std::int64_t at, std::int64_t to, bool earlierFirst, bool& moveEarlier) {
    const std::int64_t before = at > 0 ? (at - 1) / kShortestValue * kShortestValue : -1;
    const std::int64_t after = at / kShortestValue * kShortestValue + kShortestValue;
    for (bool earlier : {earlierFirst, !earlierFirst}) {
        moveEarlier = earlier;
        if (earlier && before > from) return before;
        if (!earlier && after < to) return after;
    }
    return -1;
}

}  // namespace

void SeparateSamePitchCollisions(CNoteClusterArray& clusters, const CMeasureGrid& grid) {
    const int n = clusters.GetSize();
    for (int i = 0; i + 1 < n; ++i) {
        CNoteCluster& a = clusters[i];
        CNoteCluster& b = clusters[i + 1];
        if (a.location != b.location || !sharePitch(clusters, a, b)) continue;
        const std::int64_t at = grid.GetTickOfPos(a.location);
        const std::int64_t from = i > 0 ? grid.GetTickOfPos(clusters[i - 1].location) : -1;
        const std::int64_t until = i + 2 < n ? grid.GetTickOfPos(clusters[i + 2].location) : at + 480;
        bool moveEarlier = std::llabs(a.time - at) > std::llabs(b.time - at);
        std::int64_t to = -1;
        if (b.onset - a.onset <= kClusterSpread) to = nextTo(from, at, until, a.noteCount <= b.noteCount, moveEarlier);
        if (to < 0) {
            moveEarlier = std::llabs(a.time - at) > std::llabs(b.time - at);
            to = moveEarlier ? middle(std::max<std::int64_t>(from, 0), at) : middle(at, until);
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
