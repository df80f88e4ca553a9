#pragma once
// In solo mode every note is its own cluster, so two notes struck together
// collide on one written position; the shorter one is moved 15 ticks earlier
// when there is room, so that the line reads as one note after another.
namespace KE {

class CMeasureGrid;
class CNoteClusterArray;

void StaggerSoloClusters(CNoteClusterArray& clusters, const CMeasureGrid& grid);

}  // namespace KE
