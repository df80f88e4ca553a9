#pragma once
// Finding the beat of a performance without a tempo map: every cluster gets
// a pulse quality (how accented it is); clusters are linked into duration
// chains (runs of about equal inter-onset intervals); chains that move in
// step reinforce each other through role links; the strongest path of links
// through the song becomes the beat path, whose links get lengths in ticks,
// and every cluster gets its time in ticks from it.
#include <cstdint>
#include <map>
#include <vector>

namespace KE {

class CNoteClusterArray;

class CPulseAnalysis {
public:
    // A run of clusters (indices, oldest first) with about equal onset steps.
    struct SChain {
        std::vector<int> clusters;
    };
    struct SRoleLink {
        int from;
        int chain;
        int strength;
    };
    struct SClusterData {
        std::vector<int> chainsStarting;  // chains that start at the cluster
        std::vector<int> chainsLastLink;  // chains whose last link starts here
        std::vector<int> chainsThrough;   // chains passing through (their last cluster excepted)
        std::vector<SRoleLink> incoming;
        std::int64_t score = 0;
        int chosen = -1;  // index into incoming
        int next = -1;    // next cluster on the beat path
        std::int32_t linkLength = 0;
        std::int32_t durationAccent = 0, lowNoteAccent = 0, velocityAccent = 0, chordSizeAccent = 0;
    };

    explicit CPulseAnalysis(CNoteClusterArray& clusters);

    // Pulse qualities into the clusters (the quantiser's search prefers them).
    void ComputePulseQualities();
    void BuildDurationChains();
    void BuildRoleLinks();
    void ChooseBestLinks();
    // The beat path and every cluster's time in ticks.
    void BuildBeatPath();

    const std::vector<SChain>& GetChains() const { return m_chains; }
    const std::vector<SClusterData>& GetData() const { return m_data; }
    // The stored link length of a chain, or -1.
    std::int32_t GetChainLength(int chain) const;

    // Tolerance in ms of a candidate interval of b ms.
    static std::int32_t GetTolerance(std::int32_t b);
    // 15 × 2^k or 20 × 2^k.
    static bool IsValidLength(std::int64_t length);

private:
    int positionIn(int chain, int cluster) const;
    int clusterAfter(int chain, int cluster) const;
    void link(int f, int j, int e);
    void handleStretch(int first, int last, std::int32_t& tempo);
    std::int32_t chainLinkLength(int chain, int from, int to);
    std::int32_t deriveLength(int target, int source, std::int32_t a, int x, int y) const;
    std::int32_t lengthBetween(int a, int b, std::int32_t tempo) const;
    void setLink(int from, int to, std::int32_t length);

    CNoteClusterArray& m_clusters;
    std::vector<SChain> m_chains;
    std::vector<SClusterData> m_data;
    std::map<int, std::int32_t> m_lengths;  // chain -> link length in ticks
};

}  // namespace KE
