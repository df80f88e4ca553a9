#pragma once
// Base of every class's saved state (CTrackUndoSnapshot and the like). An
// undoable object is itself a snapshot, so a class may serve as its own.
#include "undo/UndoData.h"

namespace KE {

class CUndoSnapshot : public CUndoData {
public:
    ~CUndoSnapshot() override;
};

}  // namespace KE
