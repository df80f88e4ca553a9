/*
 * Walks the clusters in array order and, where one is written no later than its predecessor was on
 * entry, tries to shift the one with the shorter played length 15 ticks earlier, in written
 * location and time alike.
 */
#include "scrivel/transcribe/SoloStagger.h"

#include <utility>
#include <vector>

#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/NoteClusterArray.h"

namespace KE {

namespace {
std::int32_t playedTicks(const CNoteClusterArray& clusters, const CNoteCluster& c) {
    const STranscribeNote& n = clusters.GetNotes()[c.firstNote];
    return n.endTick - n.tick;
}
}  // namespace

void StaggerSoloClusters(CNoteClusterArray& clusters, const CMeasureGrid& grid) {
    std::vector<CNoteCluster>& all = clusters.GetClusters();
    const int n = static_cast<int>(all.size());
    std::vector<SMeasurePos> original(n);
    // Keyed by index, which travels with a swapped cluster, so positions from before any shift
    // stay comparable.
    for (int i = 0; i < n; ++i) original[all[i].index] = all[i].location;
    for (int i = 1; i < n; ++i) {
        CNoteCluster& c = all[i];
        CNoteCluster& prev = all[i - 1];
        if (c.location > original[prev.index]) continue;
        const SMeasurePos b = grid.Offset(c.location, -15);
        if (playedTicks(clusters, prev) < playedTicks(clusters, c)) {
            if (i >= 2 && all[i - 2].location < b && all[i - 2].time < prev.time - 15) {
                prev.location = b;
                prev.time -= 15;
            }
        } else if (prev.location < b && prev.time < c.time - 15) {
            c.location = b;
            c.time -= 15;
            std::swap(all[i - 1], all[i]);
        }
    }
    // A swap carries the old indices along; renumbering makes them match array order again.
    for (int i = 0; i < n; ++i) all[i].index = i;
}

}  // namespace KE
