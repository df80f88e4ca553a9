#include "scrivel/song/TrackMeasureSliceEngrave.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTrackMeasureSliceEngrave, CEngrave)

CTrackMeasureSliceEngrave* (*CTrackMeasureSliceEngrave::s_pfnNewLyric)(CUndoManager*, CTrackMeasureSlice*) = nullptr;

CTrackMeasureSliceEngrave* CTrackMeasureSliceEngrave::Clone(CUndoManager*, CTrackMeasureSlice*) { KE_INTERNAL_ERROR(); }

void CTrackMeasureSliceEngrave::CreateOndrel(CUndoManager*, CScore*, CTrack*, int, CTrackMeasureSlice*,
                                             const CEngravingFilter&) {
    KE_INTERNAL_ERROR();
}

}  // namespace KE
