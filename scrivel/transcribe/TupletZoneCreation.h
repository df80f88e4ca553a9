#pragma once
// The tuplet zones of the quantised clusters: each tuplet the quantiser made
// becomes a single-voice zone of its kind over its span, from the position
// its first member implies.
namespace KE {

class CNoteClusterArray;
class CWrittenTrack;

void CreateTupletZones(const CNoteClusterArray& clusters, CWrittenTrack& written);

}  // namespace KE
