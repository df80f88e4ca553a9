#pragma once
// The written notes of the quantised clusters: every played note of a cluster
// gets a first piece at the cluster's position. A second note of one pitch at
// one position merges into the first (which keeps the later release).
namespace KE {

class CNoteClusterArray;
class CWrittenTrack;

void CreateWrittenNotes(CNoteClusterArray& clusters, CWrittenTrack& written);

}  // namespace KE
