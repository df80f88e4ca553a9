#pragma once
// Base of every class's saved state (CTrackUndoSnapshot and the like). An
// undoable object is itself a snapshot, so a class may serve as its own.
#include "undo/UndoData.h"

namespace KE {

class CUndoSnapshot : public CUndoData {
public:
    ~CUndoSnapshot() override;
};

// Snapshot classes save a field into the snapshot and restore it from there
// with the same call.
template <class Field, class Saved>
inline void SaveOrRestoreField(bool save, Field& field, Saved& saved) {
    if (save)
        saved = field;
    else
        field = saved;
}

}  // namespace KE
