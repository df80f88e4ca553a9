#pragma once
// Where each written note ends. Measure by measure, the played duration is
// turned into ticks with the local tempo of the performance; the note ends at
// the strongest position in a window around its release, or at the next onset
// or barline when the release lies close to one. Notes still sounding at a
// later onset or barline of the track get a tied piece there, so the notes of
// a chord share their length. Short held-over remainders are dropped and
// chords held over a barline end together.
#include <cstdint>

#include "scrivel/transcribe/IncompleteNoteList.h"
#include "scrivel/transcribe/MeasurePos.h"

namespace KE {

class CNoteClusterArray;
class CWrittenTrack;
struct CNoteCluster;

class CDurationAssigner {
public:
    // tempoAtStart: microseconds per quarter at tick 0; measureCount: the
    // track's measures when the pass starts (it runs at most six further).
    CDurationAssigner(CNoteClusterArray& clusters, CWrittenTrack& written, std::int32_t tempoAtStart, int measureCount);

    void AssignDurations();

    // Notes that sound past the last measure are continued into at most this many more.
    static constexpr int kExtraMeasures = 6;

private:
    void measureStep(int m, bool continueIntoNext);
    // Nothing is held into measure m, nothing starts in it and it holds no
    // piece: its step would change nothing.
    bool nothingIn(int m) const;
    void continueIncomplete(const SMeasurePos& at);
    void assignCluster(int index);
    SMeasurePos chooseEnd(const SMeasurePos& start, const CNoteCluster& cluster, const SMeasurePos& release,
                          std::int64_t ms, std::int64_t ticks, std::int64_t earliest, std::int64_t latest) const;
    SMeasurePos releaseEstimate(int index, std::int32_t workEnd) const;

    CNoteClusterArray& m_clusters;
    CWrittenTrack& m_written;
    std::int32_t m_tempoAtStart;
    int m_measureCount;
    CIncompleteNoteList m_list;
    int m_cursor = 0;
};

}  // namespace KE
