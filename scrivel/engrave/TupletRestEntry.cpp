#include "scrivel/engrave/TupletRestEntry.h"

#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/VoiceGroups.h"

namespace KE {

void EnterRest(CUndoManager* undo, CTrack& track, const CLocation& start, LONG length, int members, int voice) {
    CConductor* conductor = track.GetConductor();
    if (!conductor || voice < kVoiceSingle || voice > kVoiceLower || length <= 0) KE_INTERNAL_ERROR();
    CLocation end = start;
    conductor->OffsetLocation(end, length);
    CTrackNoteEditing::ClearVoiceRange(undo, track, start, end, voice);
    TupletMemberSpec spec;
    if (members > 0) {
        spec.memberCount = members;
        spec.zoneStart = start;
        // The zone holds all the members: the tuplet fills its whole value.
        spec.zoneLength = length * members;
    }
    // A rest's voice placeholder pitch: top of the range above, bottom below.
    const int pitch = voice == kVoiceUpper ? 127 : 0;
    if (const int code = CTrackNoteEditing::AddTupletMember(undo, track, start, end, voice, pitch, length, spec, true))
        RaiseEngineError(code, nullptr, nullptr);
    track.MarkMeasuresDirty(int(start.m_measure), int(end.m_measure));
}

}  // namespace KE
