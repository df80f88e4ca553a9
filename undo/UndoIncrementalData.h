#pragma once
// One record of an incremental object's change (an insertion into a list, a
// removal from an array...). Records of one atom form a chain, newest first;
// applying a record undoes its change and turns it into its own inverse.
#include "undo/UndoData.h"

namespace KE {

class CUndoObj;

class CUndoIncrementalData : public CUndoData {
public:
    CUndoIncrementalData() = default;
    CUndoIncrementalData(const CUndoIncrementalData&) = delete;
    CUndoIncrementalData& operator=(const CUndoIncrementalData&) = delete;
    // Destroys the whole chain behind this record as well.
    ~CUndoIncrementalData() override;

    virtual void Apply(CUndoObj* object);

    CUndoIncrementalData* m_pNext = nullptr;
};

}  // namespace KE
