#pragma once
// Root of everything the undo library keeps: snapshots, incremental records
// and the undoable objects themselves.

namespace KE {

class CUndoData {
public:
    CUndoData() = default;
    CUndoData(const CUndoData&) = default;
    CUndoData& operator=(const CUndoData&) = default;
    virtual ~CUndoData();

    // Called on any undo data just before the library deletes it.
    virtual void Release();
};

}  // namespace KE
