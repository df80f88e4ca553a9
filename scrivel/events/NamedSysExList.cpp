/*
 * Owns the song's SysEx batches, and takes them out undoably before deleting them. For an export,
 * ClearWritten comes first, then WriteBatchesForDevice for each device in use, after which
 * CountUnwritten tells how many automatic batches found no device. Playback goes through
 * SendAutomaticBatches, which does not look at the written marks.
 */
#include "scrivel/events/NamedSysExList.h"

#include <vector>

#include "scrivel/events/MidiFile.h"
#include "scrivel/song/Song.h"

namespace KE {

IMPLEMENT_SERIAL(CNamedSysExList, CUndoableObList, VERSIONABLE_SCHEMA | 600)

CNamedSysExList::~CNamedSysExList() {
    // Held for undo, the batches belong to their own atoms.
    if (!IsReleased()) OnDelete(nullptr);
}

// The pointers are copied first because emptying the list would leave no way to reach the batches.
// They are deleted only once the list no longer holds them.
void CNamedSysExList::OnDelete(CUndoManager* undo) {
    std::vector<CNamedSysEx*> batches;
    for (POSITION pos = GetHeadPosition(); pos;) batches.push_back(GetNext(pos));
    RemoveAllUndoable(undo);
    for (CNamedSysEx* batch : batches) batch->DeleteUndoable(undo);
}

CNamedSysEx* CNamedSysExList::AddNew(CUndoManager* undo) {
    auto* batch = new CNamedSysEx(undo);
    AddTailUndoable(undo, batch);
    return batch;
}

// Events are detached first so that none still points to the batch when it is deleted. This
// happens even for a batch that is not in the list, which is then neither removed nor deleted. A
// null batch gives a count of 0.
void CNamedSysExList::Remove(CUndoManager* undo, CNamedSysEx* batch, CSong* song, int* count) {
    int detached = batch ? batch->DetachEvents(undo, song) : 0;
    if (count) *count = detached;
    POSITION pos = batch ? Find(batch) : nullptr;
    if (!pos) return;
    RemoveAtUndoable(undo, pos);
    batch->DeleteUndoable(undo);
}

// Names need not be unique, as each new batch starts out "unnamed"; the first match in list order
// is returned.
CNamedSysEx* CNamedSysExList::FindByName(const std::string& name) const {
    for (POSITION pos = GetHeadPosition(); pos;) {
        CNamedSysEx* batch = GetNext(pos);
        if (batch->GetName() == name) return batch;
    }
    return nullptr;
}

void CNamedSysExList::ClearWritten() {
    for (POSITION pos = GetHeadPosition(); pos;) GetNext(pos)->SetWritten(false);
}

void CNamedSysExList::WriteBatchesForDevice(CMidiFile& file, const std::string& device) {
    for (POSITION pos = GetHeadPosition(); pos;) {
        CNamedSysEx* batch = GetNext(pos);
        if (!batch->GetSendAutomatically() || batch->IsWritten() || batch->GetDevice() != device) continue;
        if (batch->GetData().size() > 1)
            file.WriteSysEx(0, batch->GetData().data(), std::int64_t(batch->GetData().size()));
        // Marked even when its data is too short to be written, so that CountUnwritten does not
        // report it as left over.
        batch->SetWritten(true);
    }
}

int CNamedSysExList::CountUnwritten() const {
    int n = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        CNamedSysEx* batch = GetNext(pos);
        if (batch->GetSendAutomatically() && !batch->IsWritten()) ++n;
    }
    return n;
}

void CNamedSysExList::SendAutomaticBatches(const BatchSender& send) const {
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CNamedSysEx* batch = GetNext(pos);
        // Here a single byte is enough to be sent, whereas the export needs at least two.
        if (batch->GetSendAutomatically() && !batch->GetData().empty()) send(batch->GetDevice(), batch->GetData());
    }
}

CNamedSysExList* GetSongSysExList(CSong* song) { return song ? song->GetNamedSysExList() : nullptr; }

}  // namespace KE
