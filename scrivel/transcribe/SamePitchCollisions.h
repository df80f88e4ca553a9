#pragma once
// Two clusters that the quantiser writes on one position would merge their
// notes of one pitch into a single written note, losing a played note. Of
// such a pair, the cluster played further from the position moves to the
// middle of the free stretch on its side (towards the cluster before it, or
// the one after it), on the 15-tick grid, when that stretch leaves room.
namespace KE {

class CMeasureGrid;
class CNoteClusterArray;

void SeparateSamePitchCollisions(CNoteClusterArray& clusters, const CMeasureGrid& grid);

}  // namespace KE
