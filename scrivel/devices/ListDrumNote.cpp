/*
 * Edits a drum map through the inherited list operations and marks the set-up modified after a
 * change. Delete and MoveDrumNote skip the mark when the list refuses, while Clear and
 * AppendCopies set it even if no note was touched.
 */
#include "scrivel/devices/ListDrumNote.h"

namespace KE {

IMPLEMENT_SERIAL(CListDrumNote, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

CDrumNote* CListDrumNote::InsertBefore(const CDrumNote* before) {
    auto* note = Add(new CDrumNote, before);
    SetModified();
    return note;
}

void CListDrumNote::Delete(CDrumNote* note) {
    // A note that is not in this list is left alive, since only the owning list may destroy it.
    if (!Remove(note)) return;
    delete note;
    SetModified();
}

void CListDrumNote::Clear() {
    DestroyAll();
    SetModified();
}

bool CListDrumNote::MoveDrumNote(const CDrumNote* note, bool up) {
    if (!Move(note, up)) return false;
    SetModified();
    return true;
}

void CListDrumNote::AppendCopies(const CListDrumNote& other) {
    for (const CDrumNote* source : other) {
        CDrumNote* note = Add(new CDrumNote);
        note->SetName(source->GetName());
        note->SetSymbol(source->GetSymbol());
        note->SetPlaybackPitch(source->GetPlaybackPitch());
        note->SetRecordingPitch(source->GetRecordingPitch());
    }
    SetModified();
}

void CListDrumNote::Serialize(CArchive& ar) { SerializeList(ar, false); }

}  // namespace KE
