/*
 * Holds the bytes, name and device of a shared SysEx batch, stores them in the archive, and cuts
 * events loose from the batch when it stops being shared. Setters call PrepareModify before they
 * change a field, so that undo can keep the old state. Events point to their batch, so finding its
 * users means walking the song's tracks.
 */
#include "scrivel/events/NamedSysEx.h"

#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

IMPLEMENT_SERIAL(CNamedSysEx, CObject, VERSIONABLE_SCHEMA | 600)

CNamedSysEx::CNamedSysEx() : CUndoObj(nullptr) {}

CNamedSysEx::CNamedSysEx(CUndoManager* undo) : CUndoObj(undo) {}

void CNamedSysEx::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << std::int32_t(m_data.size()) << m_sendAutomatically << m_device;
        if (!m_data.empty()) ar.Write(m_data.data(), m_data.size());
        return;
    }
    ar >> m_name;
    std::int32_t length = ar.ReadLong();
    m_sendAutomatically = ar.ReadByte();
    ar >> m_device;
    // Checked once the device has been read, so that BytesLeft counts only what can still hold the
    // data, and before the resize, so that a damaged length does not decide how much memory is
    // taken.
    if (length < 0 || size_t(length) > ar.BytesLeft())
        ar.Fail(CArchiveException::badFormat, "SysEx batch longer than the data");
    m_data.resize(size_t(length));
    if (length > 0) ar.Read(m_data.data(), m_data.size());
}

int CNamedSysEx::DetachEvents(CUndoManager* undo, CSong* song) {
    if (!song || !song->GetTrackList()) return 0;
    std::vector<CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, /*includeConductor=*/true);
    int count = 0;
    for (CTrack* track : tracks) {
        CEventStream* stream = track->GetEventStream();
        if (!stream) continue;
        for (CMidiEvent* p = stream->GetHead(); p; p = p->GetNext()) {
            if (!p->IsKindOf(RUNTIME_CLASS(CEventSysEx))) continue;
            auto* sysex = static_cast<CEventSysEx*>(p);
            // Compared by address, so another batch with the same name or bytes keeps its events.
            if (sysex->GetBatch() != this) continue;
            // The event must stay in the stream here, since the loop goes on from it to the next
            // one.
            sysex->Detach(undo);
            ++count;
        }
    }
    return count;
}

void CNamedSysEx::SetName(CUndoManager* undo, const std::string& name, CSong* song) {
    // Only the step from a real name to "unnamed" detaches. Without a song nothing is detached,
    // but the name still changes.
    if (m_name != kUnnamed && name == kUnnamed) DetachEvents(undo, song);
    PrepareModify(undo);
    m_name = name;
}

// Null bytes or a length of zero or less empty the batch. The bytes must not lie in this batch's
// own data, which vector's assign does not allow.
void CNamedSysEx::SetData(CUndoManager* undo, const BYTE* bytes, std::int32_t length) {
    PrepareModify(undo);
    if (bytes && length > 0)
        m_data.assign(bytes, bytes + length);
    else
        m_data.clear();
}

void CNamedSysEx::SetDevice(CUndoManager* undo, const std::string& name) {
    PrepareModify(undo);
    m_device = name;
}

void CNamedSysEx::SetSendAutomatically(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_sendAutomatically = flag ? 1 : 0;
}

CUndoSnapshot* CNamedSysEx::CreateSnapshot() { return new CNamedSysExUndoSnapshot; }

// One field list, VisitSnapshotFields, serves both directions, so a new undoable field has to be
// added there and in the snapshot class.
void CNamedSysEx::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CNamedSysExUndoSnapshot&>(*snapshot));
}

}  // namespace KE
