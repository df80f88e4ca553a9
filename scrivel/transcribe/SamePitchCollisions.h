#pragma once
// Two clusters that the quantiser writes on one position would merge their
// notes of one pitch into a single written note, losing a played note. Of
// such a pair, the cluster played further from the position moves to the
// middle of the free stretch on its side (towards the cluster before it, or
// the one after it), on the 64th grid, when that stretch leaves room. Of a
// pair struck within a cluster's spread (one pitch struck again at once) a
// note moves by a 64th only, the earlier one before the position unless it
// is part of a larger chord.
namespace KE {

class CMeasureGrid;
class CNoteClusterArray;

void SeparateSamePitchCollisions(CNoteClusterArray& clusters, const CMeasureGrid& grid);

}  // namespace KE
