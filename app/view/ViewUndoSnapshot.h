#pragma once
// The score view's state in an undo atom: the page, the region, the selected
// objects by persistent handle (they re-resolve after re-engraving), the
// piano roll and track controls, the palette button and the tool.
#include <memory>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "undo/UndoSnapshot.h"

namespace KE {
class CScore;
class CSelectedOndrelList;
class CTrack;
}  // namespace KE

namespace CX {

class CUndoableTool;

class CViewUndoSnapshot : public KE::CUndoSnapshot {
public:
    // The selection list is bound to the score (null: no score, no list).
    explicit CViewUndoSnapshot(KE::CScore* score);
    ~CViewUndoSnapshot() override;
    CViewUndoSnapshot(const CViewUndoSnapshot&) = delete;
    CViewUndoSnapshot& operator=(const CViewUndoSnapshot&) = delete;

    // The region.
    int rangeState = 0;
    KE::CTrack* rangeFromTrack = nullptr;
    KE::CTrack* rangeToTrack = nullptr;
    KE::CLocation rangeStart;
    KE::CLocation rangeEnd;
    KE::CLocation rangeAnchor;
    int rangeAllStaves = 0;

    long pageMeasure = -1;
    std::unique_ptr<KE::CSelectedOndrelList> selection;
    bool pianoRollShown = false;
    bool trackControlsShown = false;
    long snapshotWord = 1;
    int paletteButton = 0;
    CUndoableTool* tool = nullptr;
    // What the tool keeps of its own; the snapshot owns it.
    std::unique_ptr<KE::CUndoData> toolState;
};

}  // namespace CX
