/*
 * Derives where a played note starts, changes voice and has pieces from the chain of its pieces,
 * taking a piece's start from the slice that holds it.
 */
#include "scrivel/song/TrackMeasureNote.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

CLocation CTrackMeasureNote::GetStartLocation() const {
    CTrackMeasureSlice* slice = GetSlice();
    if (!slice) KE_INTERNAL_ERROR();
    return slice->GetLocation();
}

CLocation CTrackMeasureNote::GetVoiceRunEnd() const {
    // For pieces in voices 1, 1 and 2, asked of the first, this gives the start of the third.
    for (CTrackMeasureNote* p = GetNextPiece(); p; p = p->GetNextPiece())
        if (p->GetVoice() != GetVoice()) return p->GetStartLocation();
    return GetEndLocation();
}

bool CTrackMeasureNote::HasPieceStartingAt(const CLocation& location) const {
    const CTrackMeasureNote* p = this;
    const CLocation start = p->GetStartLocation();
    if (start == location) return true;
    if (start > location) {
        for (p = p->GetPrevPiece(); p; p = p->GetPrevPiece()) {
            const CLocation s = p->GetStartLocation();
            if (s == location) return true;
            // The chain runs in position order, so once a piece lies before the location no
            // earlier one can match.
            if (s < location) break;
        }
    } else {
        for (p = p->GetNextPiece(); p; p = p->GetNextPiece()) {
            const CLocation s = p->GetStartLocation();
            if (s == location) return true;
            if (s > location) break;
        }
    }
    return false;
}

}  // namespace KE
