/*
 * Walks back slice by slice to the nearest earlier main note and compares a third of its written
 * length with the span to be borrowed.
 */
#include "scrivel/engrave/GraceConversionCheck.h"

#include <algorithm>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/VoiceGroups.h"

namespace KE {

bool CheckGraceConversionFromLeft(CTrack& track, const CLocation& start, const CLocation& end) {
    CConductor* conductor = track.GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    const LONG gap = conductor->GetTickDistance(start, end);
    // Slices holding only lower-voice notes or tie continuations are passed over.
    auto holdsMainNote = [](CTrackMeasureSlice* s) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetVoice() != kVoiceLower && !n->IsTieContinuation()) return true;
        return false;
    };
    // The first slice before the notes being converted that holds a note.
    CTrackMeasureSlice* from = track.FindSliceAtOrBefore(start);
    // The search may return the slice at start itself, which belongs to the notes being converted,
    // so it steps back once more.
    if (from && !(from->GetLocation() < start)) from = track.FindSliceBefore(from);
    while (from && !holdsMainNote(from)) from = track.FindSliceBefore(from);
    if (!from) return true;
    LONG longest = 0;
    for (CTrackMeasureNote* n = from->GetFirstNote(); n; n = n->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n)) longest = std::max(longest, note->GetWrittenLength(1));
    // The division drops the remainder: a longest note of 480 allows a gap of 160 but not 161.
    if (longest != 0 && longest / 3 >= gap) return true;
    SetLastEngineError(13243, "Grace note is too far before anchor note.", "");
    return false;
}

}  // namespace KE
