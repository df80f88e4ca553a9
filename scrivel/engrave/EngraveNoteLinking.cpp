// CEngraveNote as the engraved note its drawn note heads show: the link's
// questions and edits in terms of the piece and its played note.
#include "scrivel/engrave/EngraveNote.h"

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

void CEngraveNote::DeleteFromSong(CUndoManager* undo, bool) { DeleteNote(undo); }

// The track is reached through the slice and then its measure. A note in no slice, or a slice in
// no measure, gives null.
CTrack* CEngraveNote::GetLinkTrack() const {
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    CTrackMeasure* measure = slice ? slice->GetTrackMeasure() : nullptr;
    return measure ? measure->GetTrack() : nullptr;
}

// The output is written only on success, so the caller's value stays as it was when the note has
// no slice.
bool CEngraveNote::GetSliceLocation(CLocation& location) const {
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    if (!slice) return false;
    location = slice->GetLocation();
    return true;
}

void CEngraveNote::InvalidateSlice() {
    CTrackMeasureSlice* slice = GetTrackMeasureSlice();
    if (CTrackMeasure* measure = slice ? slice->GetTrackMeasure() : nullptr) measure->MarkDirty();
}

CMidiEvent* CEngraveNote::GetNoteEvent() const { return GetEvent(); }

bool CEngraveNote::HasNoteOff() const {
    CEventNoteOn* on = GetEvent();
    return on && on->GetNoteOff();
}

// Works from the first tied piece, so the piece it is called on makes no difference.
void CEngraveNote::SetWrittenLength(CUndoManager* undo, LONG length, LONG mode) {
    GetFirstPiece()->SetWrittenDuration(undo, length, mode != 0 ? 1 : 0);
}

void CEngraveNote::CutAt(CUndoManager* undo, const CLocation& at, LONG onTick, LONG offTick) {
    // The piece that holds the location does the cut.
    for (CEngraveNote* p = GetFirstPiece(); p; p = p->GetNextNotePiece()) {
        // A piece takes locations up to, but not including, the next piece's start. With pieces at
        // beats 0, 2 and 4, a cut at beat 2 goes to the second. The last piece takes the rest.
        CEngraveNote* next = p->GetNextNotePiece();
        if (!next || at < next->GetStartLocation()) {
            p->SplitPlayedNoteAt(undo, at, onTick, offTick);
            return;
        }
    }
}

void CEngraveNote::JoinTiedPiece(CUndoManager* undo, CEngraveNoteLink* following) {
    auto* later = dynamic_cast<CEngraveNote*>(following);
    // A null link also ends here, since the cast then gives null.
    if (!later) KE_INTERNAL_ERROR();
    later->JoinTiedPiece(undo, this, 1);
}

}  // namespace KE
