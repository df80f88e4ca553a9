/*
 * Refuses on loading an object whose owner is not a slice, and gives the shared base a Clone and a
 * CreateOndrel that raise an internal error, so a concrete class must override whichever of them
 * is called on it.
 */
#include "scrivel/song/TrackMeasureSliceEngrave.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTrackMeasureSliceEngrave, CEngrave)

CTrackMeasureSliceEngrave* (*CTrackMeasureSliceEngrave::s_pfnNewLyric)(CUndoManager*, CTrackMeasureSlice*) = nullptr;

void CTrackMeasureSliceEngrave::Serialize(CArchive& ar) {
    CEngrave::Serialize(ar);
    // Loading without an owner passes; the owner's class matters only when one is set.
    if (ar.IsLoading() && GetOwner() && !DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner()))
        RaiseDamagedSongData(&ar, "an object attached to something other than a slice");
}

CTrackMeasureSliceEngrave* CTrackMeasureSliceEngrave::Clone(CUndoManager*, CTrackMeasureSlice*) { KE_INTERNAL_ERROR(); }

void CTrackMeasureSliceEngrave::CreateOndrel(CUndoManager*, CScore*, CTrack*, int, CTrackMeasureSlice*,
                                             const CEngravingFilter&) {
    KE_INTERNAL_ERROR();
}

}  // namespace KE
