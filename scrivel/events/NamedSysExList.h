#pragma once
// The song's list of named SysEx batches.
#include <functional>
#include <string>
#include <vector>

#include "scrivel/events/NamedSysEx.h"
#include "undo/UndoableObList.h"
#include "undo/UndoableTypedPtrList.h"

namespace KE {

class CMidiFile;

class CNamedSysExList : public CUndoableTypedPtrList<CUndoableObList, CNamedSysEx*> {
    DECLARE_SERIAL(CNamedSysExList)
public:
    CNamedSysExList() = default;
    explicit CNamedSysExList(CUndoManager* undo) : CUndoableTypedPtrList(undo) {}
    ~CNamedSysExList() override;

    // Appends a new "unnamed" batch (undoable) and returns it.
    CNamedSysEx* AddNew(CUndoManager* undo);
    // Detaches every SysEx event of the song that uses the batch (count
    // receives how many), then removes and deletes the batch.
    void Remove(CUndoManager* undo, CNamedSysEx* batch, CSong* song, int* count);
    // Exact, case-sensitive name.
    CNamedSysEx* FindByName(const std::string& name) const;

    // Export: each automatic batch is written once, in the first track that
    // plays on its device.
    void ClearWritten();
    void WriteBatchesForDevice(CMidiFile& file, const std::string& device);
    int CountUnwritten() const;
    // Hands every automatic batch to the sender with its device's name; the
    // playback engine sends them when it prepares its ports.
    using BatchSender = std::function<void(const std::string& device, const std::vector<BYTE>& bytes)>;
    void SendAutomaticBatches(const BatchSender& send) const;

    void OnDelete(CUndoManager* undo) override;
};

// The song's list (null without a song).
CNamedSysExList* GetSongSysExList(CSong* song);

}  // namespace KE
