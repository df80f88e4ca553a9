#include "scrivel/song/Engrave.h"

#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

CLocation CEngraveNote::GetStartLocation() const { return GetSlice()->GetLocation(); }

CLocation CEngraveNote::GetVoiceRunEnd() const {
    for (CEngraveNote* p = GetNextPiece(); p; p = p->GetNextPiece())
        if (p->GetVoice() != GetVoice()) return p->GetStartLocation();
    return GetEndLocation();
}

bool CEngraveNote::HasPieceStartingAt(const CLocation& location) const {
    const CEngraveNote* p = this;
    const CLocation start = p->GetStartLocation();
    if (start == location) return true;
    if (start > location) {
        for (p = p->GetPrevPiece(); p; p = p->GetPrevPiece()) {
            const CLocation s = p->GetStartLocation();
            if (s == location) return true;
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
