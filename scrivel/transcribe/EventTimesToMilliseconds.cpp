/*
 * Rewrites event times from ticks to milliseconds, track by track, and then clears the conductor's
 * tempo events; without a conductor it changes nothing.
 */
#include "scrivel/transcribe/EventTimesToMilliseconds.h"

#include <algorithm>
#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

void ConvertEventTimesToMilliseconds(CTrackList& tracks, CUndoManager* undo) {
    CConductor* conductor = tracks.GetConductor();
    if (!conductor) return;
    std::vector<CTrack*> list;
    tracks.CollectTracks(list, 0);
    for (CTrack* t : list) {
        CEventStream* stream = t->GetEventStream();
        if (!stream) continue;
        CTempoContext tempo(conductor, 1.0);
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
            e->SetTime(undo, std::max(0, tempo.TicksToMs(e->GetTick())), false);
    }
    // This comes after the last track, because each CTempoContext converts by the conductor's
    // tempo events.
    conductor->ClearTempoAndMeterEvents(undo, 1, 0, 0);
}

}  // namespace KE
