#pragma once
// The clusters of one transcription run over its gathered notes: building
// them from the work onsets, giving each a time in ticks, and the
// nearest-cluster search that the quantiser and the meter inference use.
#include <cstdint>
#include <vector>

#include "scrivel/transcribe/NoteCluster.h"
#include "scrivel/transcribe/TranscribeNoteArray.h"

namespace KE {

// Onsets at most this far apart (work time) belong to one cluster.
constexpr std::int32_t kClusterSpread = 30;
// A later group joins the previous cluster only when it starts less than this after it.
constexpr std::int32_t kArpeggioLimit = 150;
constexpr std::int32_t kMaxClusterSpan = 30000;
// A chord's notes struck this little apart (work time) are one attack even
// when they are short, as long as they sound together.
constexpr std::int32_t kChordJitter = 50;

class CNoteClusterArray {
public:
    CNoteClusterArray() = default;
    CNoteClusterArray(const CNoteClusterArray&) = delete;
    CNoteClusterArray& operator=(const CNoteClusterArray&) = delete;

    CTranscribeNoteArray& GetNotes() { return m_notes; }
    const CTranscribeNoteArray& GetNotes() const { return m_notes; }

    // Builds the clusters of the gathered notes (internal error when built
    // already), then their spans. In solo mode every note is its own cluster;
    // otherwise a pitch struck again starts a new one.
    void BuildClusters(bool soloMode);
    // The tick time of every cluster: the mean of its notes' ticks, at least
    // 15 after the previous one, rounded to the 15-tick grid unless it is a
    // multiple of 3 or 5.
    void ComputeTimes();
    // Of the clusters from `from` on whose time lies within the capture window
    // around the tick: the highest pulse quality, then the nearest, then the
    // earliest. -1 when there is none.
    int FindNearestCluster(std::int32_t tick, int from, std::int32_t window) const;

    int GetSize() const { return static_cast<int>(m_clusters.size()); }
    CNoteCluster& operator[](int i) { return m_clusters[i]; }
    const CNoteCluster& operator[](int i) const { return m_clusters[i]; }
    std::vector<CNoteCluster>& GetClusters() { return m_clusters; }
    const std::vector<CNoteCluster>& GetClusters() const { return m_clusters; }

private:
    void addCluster(int first, int last);
    void splitRun(int first, int last);
    // Whether notes first..last strike a pitch of the notes from clusterFirst up to first again.
    bool strikesAgain(int clusterFirst, int first, int last) const;
    void computeSpans();

    CTranscribeNoteArray m_notes;
    std::vector<CNoteCluster> m_clusters;
};

}  // namespace KE
