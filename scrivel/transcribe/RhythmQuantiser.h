#pragma once
// Places every cluster of a run on a written position. The quantiser walks
// each measure's beat grid; between two grid points it picks the rhythm
// pattern of the options' rhythm style that fits the clusters there best, or
// halves the interval and tries again. Triplet and quintuplet patterns make
// their clusters tuplet members. The results are the clusters' locations and
// tuplet fields; nothing in the song changes.
#include <cstdint>
#include <vector>

namespace KE {

class CMeasureGrid;
class CMeterDef;
class CNoteClusterArray;
class CTranscriptionOptions;

// An end anchor moves a grid point to a cluster at most this far from it.
constexpr std::int32_t kAnchorDistance = 32;

class CRhythmQuantiser {
public:
    CRhythmQuantiser(CNoteClusterArray& clusters, const CTranscriptionOptions& options, const CMeasureGrid& grid);

    void QuantiseRhythm();

    // The grid unit of a measure: the largest 240 × 2^k dividing quarter-based
    // measures, 120 when they do not divide by 240, the meter's note value for
    // eighths and shorter (240 for x/8, 120 for x/16).
    static std::int32_t GetGridUnit(const CMeterDef& meter, std::int32_t measureLength);

private:
    struct SInterval {
        std::int32_t startTick;
        int startAnchor;  // -1 none
        std::int32_t endTick;
        int endAnchor;  // -1 none
        int measure;
        std::int32_t offset;
        std::int32_t length;  // nominal length d
        int search;
    };

    std::int64_t quantiseInterval(const SInterval& iv);
    // No cluster from index `from` on has its time in [lo, hi].
    bool noClusterBetween(int from, std::int64_t lo, std::int64_t hi) const;
    std::int64_t splitInHalves(const SInterval& iv);
    std::int64_t placeOne(const SInterval& iv, int cluster);
    std::int64_t placeTwo(const SInterval& iv, int first, int second);
    template <class Row>
    std::int64_t bestTableRow(const SInterval& iv, const Row* rows, int count, const int* clusters, int n,
                              int& chosen) const;
    template <class Row>
    void placeRow(const SInterval& iv, const Row& row, const int* clusters, int n);
    std::int64_t error(const SInterval& iv, std::int32_t position, int cluster) const;
    // A row's weight where the performance has a say: see gatherTupletEvidence.
    std::int64_t weightOf(const SInterval& iv, const std::int32_t* positions, int n, std::int32_t weight,
                          int tuplet) const;
    void gatherTupletEvidence();
    void place(const SInterval& iv, int cluster, std::int32_t position, int tuplet);

    CNoteClusterArray& m_clusters;
    const CTranscriptionOptions& m_options;
    const CMeasureGrid& m_grid;
    // Played (not quantised) input, and per measure the onsets that sit
    // plainly nearer the eighth-triplet grid (+) or the sixteenth grid (-).
    bool m_played = false;
    bool m_onBeat = false;
    std::vector<int> m_tupletVotes;
};

}  // namespace KE
