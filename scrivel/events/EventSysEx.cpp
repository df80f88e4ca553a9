/*
 * Holds one system-exclusive message in the event list, with bytes that come either from the event
 * itself or from a shared named batch. Reading goes through GetBytes, which picks the source, so
 * playing, file export and the list columns agree on the content. Edits typed in the list arrive
 * at SetColumnText, which sends names to SetBatchName and hex text to SetData. Each change of
 * batch or data calls PrepareModify before touching the fields.
 */
#include "scrivel/events/EventSysEx.h"

#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/events/NamedSysEx.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

IMPLEMENT_SERIAL(CEventSysEx, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventSysEx::CEventSysEx(CUndoManager* undo, CEventStream* stream, std::int32_t tick, bool fromTail)
    : CMidiEvent(undo, tick) {
    InsertNew(undo, stream, fromTail);
}

void CEventSysEx::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring()) {
        // The batch reference goes first, then the length and the event's own bytes; loading must
        // read in this same order.
        ar.WriteObject(m_pBatch);
        ar << std::int32_t(m_data.size());
        if (!m_data.empty()) ar.Write(m_data.data(), m_data.size());
        return;
    }
    m_pBatch = ar.ReadObjectAs<CNamedSysEx>();
    std::int32_t length = ar.ReadLong();
    m_data.clear();
    if (length > 0) {
        // The count is compared with what the archive still holds before the resize, so a corrupt
        // length is reported before memory is set aside for it. A zero or negative count leaves
        // the data empty.
        if (size_t(length) > ar.BytesLeft()) ar.Fail(CArchiveException::endOfFile, "SysEx event data");
        m_data.resize(size_t(length));
        ar.Read(m_data.data(), m_data.size());
    }
}

const std::vector<BYTE>& CEventSysEx::GetBytes() const { return m_pBatch ? m_pBatch->GetData() : m_data; }

bool CEventSysEx::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventSysEx))) return false;
    auto* o = static_cast<const CEventSysEx*>(other);
    // Batches are compared by pointer, so a named event and an unnamed one differ even when their
    // bytes match.
    return o->m_pBatch == m_pBatch && o->GetBytes() == GetBytes();
}

CMidiEvent* CEventSysEx::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    // Made without a stream so that its fields are filled before InsertClone gets it. Tick 480
    // with an offset of 960 gives a copy at 1440. A named copy shares the batch rather than
    // duplicating its bytes.
    auto* copy = new CEventSysEx(undo, nullptr, GetTick() + tickOffset, true);
    copy->m_pBatch = m_pBatch;
    if (!m_pBatch) copy->m_data = m_data;
    InsertClone(undo, stream, copy);
    return copy;
}

bool CEventSysEx::PassesFilter(const CEventListFilter& filter) const { return filter.Shows(CEventListFilter::kSysEx); }

void CEventSysEx::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int) {
    queue.QueueSysEx(track, GetTick() + tickOffset, this);
}

void CEventSysEx::WriteToMidiFile(CMidiFile& file, int, CTrackPlaybackState*) const {
    const std::vector<BYTE>& bytes = GetBytes();
    // Fewer than two bytes cannot hold both F0 and F7, so an empty event writes nothing.
    if (bytes.size() > 1) file.WriteSysEx(GetTick(), bytes.data(), std::int64_t(bytes.size()));
}

void CEventSysEx::SetBatch(CUndoManager* undo, CNamedSysEx* batch) {
    PrepareModify(undo);
    m_pBatch = batch;
}

// Sets only the event's own bytes; while a batch is set, GetBytes still returns the batch's. Null
// or a length below 1 clears them. The source must not lie inside m_data, which assign overwrites.
void CEventSysEx::SetData(CUndoManager* undo, const BYTE* bytes, std::int32_t length) {
    PrepareModify(undo);
    if (bytes && length > 0)
        m_data.assign(bytes, bytes + length);
    else
        m_data.clear();
}

void CEventSysEx::Detach(CUndoManager* undo) {
    if (!m_pBatch) return;
    PrepareModify(undo);
    m_data = m_pBatch->GetData();
    m_pBatch = nullptr;
}

bool CEventSysEx::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    switch (column) {
    case 5:
        text = "SysEx Batch Name";
        return true;
    case 6:
        text = m_pBatch ? m_pBatch->GetName() : CNamedSysEx::kUnnamed;
        return true;
    case 7:
        text = "SysEx Data";
        return true;
    case 8: {
        const std::vector<BYTE>& bytes = GetBytes();
        // Shows at most the first 20 bytes; for a 300-byte message, column 10 still gives 300.
        text = FormatHexBytes(bytes.data(), std::min<size_t>(bytes.size(), 20));
        return true;
    }
    case 9:
        text = "Length";
        return true;
    case 10:
        text = std::to_string(GetBytes().size());
        return true;
    default:
        return CMidiEvent::GetColumnText(column, cell, text);
    }
}

bool CEventSysEx::SetBatchName(CUndoManager* undo, CNamedSysExList* list, const std::string& name, std::string& error) {
    (void)error;
    if (name.empty()) return true;
    // Typing the placeholder name means unnaming: the event keeps the batch's bytes as its own
    // through Detach.
    if (name == CNamedSysEx::kUnnamed) {
        if (m_pBatch) RunEdit(undo, "Unname SysEx", [&] { Detach(undo); });
        return true;
    }
    if (!list) return true;
    if (CNamedSysEx* batch = list->FindByName(name)) {
        if (batch != m_pBatch) RunEdit(undo, "Set SysEx Name", [&] { SetBatch(undo, batch); });
        return true;
    }
    RunEdit(undo, "Set SysEx Name", [&] {
        CNamedSysEx* batch = list->AddNew(undo);
        batch->SetName(undo, name, nullptr);
        // Copied by value while m_pBatch still has its old setting, because GetBytes would return
        // the new batch's bytes once the pointer changes. An event that already had a batch thus
        // passes that batch's bytes on to the new one.
        const std::vector<BYTE> bytes = GetBytes();
        batch->SetData(undo, bytes.data(), std::int32_t(bytes.size()));
        PrepareModify(undo);
        m_data.clear();
        m_pBatch = batch;
    });
    return true;
}

bool CEventSysEx::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                const std::string& text, std::string& error) {
    if (column == 6) return SetBatchName(undo, GetSongSysExList(song), text, error);
    if (column == 8) {
        // A named event's bytes belong to the batch, which other events may share, so they are not
        // edited here.
        if (m_pBatch) {
            error =
                "The SysEx data for a named SysEx batch can be edited only in the SysEx Batch editor.  Use the View "
                "SysEx Batches command in the View menu.";
            return false;
        }
        if (text.empty()) {
            error = "Missing SysEx data.";
            return false;
        }
        std::vector<BYTE> bytes;
        if (ParseHexBytes(&bytes, text, nullptr, nullptr, &error) == 0) return false;
        // The size test comes first because front and back need a non-empty vector. F0 7E F7
        // passes; 7E F7 is refused.
        if (bytes.size() < 2 || bytes.front() != 0xF0 || bytes.back() != 0xF7) {
            error = "SysEx data must begin with F0 and end with F7.";
            return false;
        }
        RunEdit(undo, "Set SysEx Data", [&] { SetData(undo, bytes.data(), std::int32_t(bytes.size())); });
        return true;
    }
    return CMidiEvent::SetColumnText(song, undo, column, cell, text, error);
}

CUndoSnapshot* CEventSysEx::CreateSnapshot() { return new CEventSysExUndoSnapshot; }

void CEventSysEx::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventSysExUndoSnapshot&>(*snapshot));
}

}  // namespace KE
