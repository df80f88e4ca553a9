#pragma once
// Runs of measures in which no staff has a note, drawn as one multi-measure
// rest. Each vertical measure keeps its place in a run (CVerticalMeasure::
// SetMultiRestState): n at the first of a run of n, -1 inside, -2 at the last,
// which is the one the layout draws with the run's bar and count; a measure
// alone keeps 0 and is drawn as it is. Repeats, endings, meter changes and
// rehearsal marks break runs, since each must stay visible.
#include <functional>

#include "platform/core/Types.h"

namespace KE {

class CScore;
class CSong;
class CUndoManager;

// Every measure of first..last leaves its run.
void ClearMeasureRestRuns(CScore& score, LONG first, LONG last);

// Builds the runs of first..last (after ClearMeasureRestRuns). A run that
// begins the song or a new meter shows that meter at its last measure, the
// only one drawn; chord names over a run's last measure go.
void CollapseMeasureRests(CScore& score, LONG first, LONG last);

// The pass's step: clears the runs of first..last and, when the song asks for
// it, collapses them. Every measure whose place in a run changed is laid out
// again; one that no longer ends a run gets back what a run's end hides
// (its own meter, chord names) from `restoreMeasure`.
void UpdateMeasureRestRuns(CSong& song, CScore& score, LONG first, LONG last, CUndoManager* undo,
                           const std::function<void(LONG measure)>& restoreMeasure);

}  // namespace KE
