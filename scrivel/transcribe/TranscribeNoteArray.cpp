/*
 * Collects note-ons from one track or a whole track list into a flat array and then gives each its
 * work times. Collecting must end before the times are set, because the conversion expects the
 * notes in tick order and holds pointers into the array while it runs.
 */
#include "scrivel/transcribe/TranscribeNoteArray.h"

#include <algorithm>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

void CTranscribeNoteArray::appendTrack(const CTrack* track) {
    const CEventStream* stream = track->GetEventStream();
    if (!stream) return;
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
        if (!e->IsNoteOn()) continue;
        auto* n = static_cast<CEventNoteOn*>(e);
        // A note that names another track as its own is skipped; one that names none is taken.
        if (n->GetTrack() && n->GetTrack() != track) continue;
        STranscribeNote entry;
        entry.note = n;
        entry.tick = n->GetTick();
        entry.endTick = n->GetEndTime();
        entry.pitch = n->GetPitch();
        entry.velocity = n->GetVelocity();
        m_notes.push_back(entry);
    }
}

void CTranscribeNoteArray::setWorkTimes(const CTrack* conductor, bool withTempoMap) {
    // Without a tempo map to follow, work times are plain ticks, not to be mixed with
    // milliseconds.
    if (!withTempoMap || !conductor || !conductor->GetEventStream()) {
        for (STranscribeNote& n : m_notes) {
            n.workStart = n.tick;
            n.workEnd = n.endTick;
        }
        return;
    }
    // Onsets come in tick order; releases are converted in their own order so
    // that the tempo walk only moves forward.
    CTempoContext onsets(conductor, 1.0);
    for (STranscribeNote& n : m_notes) n.workStart = onsets.TicksToMs(n.tick);
    // Onset order is not release order: notes from 0 to 960 and from 240 to 480 must be converted
    // as 480, then 960.
    std::vector<STranscribeNote*> byEnd;
    byEnd.reserve(m_notes.size());
    for (STranscribeNote& n : m_notes) byEnd.push_back(&n);
    std::stable_sort(byEnd.begin(), byEnd.end(),
                     [](const STranscribeNote* a, const STranscribeNote* b) { return a->endTick < b->endTick; });
    // A second walk from the start, as the first has moved on to the last onset.
    CTempoContext releases(conductor, 1.0);
    for (STranscribeNote* n : byEnd) n->workEnd = releases.TicksToMs(n->endTick);
}

void CTranscribeNoteArray::GatherTrackNotes(const CTrack* track, bool withTempoMap) {
    m_notes.clear();
    appendTrack(track);
    setWorkTimes(track->GetConductor(), withTempoMap);
}

void CTranscribeNoteArray::GatherSongNotes(const CTrackList* tracks, bool withTempoMap) {
    m_notes.clear();
    std::vector<CTrack*> list;
    tracks->CollectTracks(list, 0);
    for (CTrack* t : list) appendTrack(t);
    // The tracks were appended one after another; sorting puts the onsets in tick order for the
    // tempo walk, and stability keeps list order within a tick.
    std::stable_sort(m_notes.begin(), m_notes.end(),
                     [](const STranscribeNote& a, const STranscribeNote& b) { return a.tick < b.tick; });
    setWorkTimes(tracks->GetConductor(), withTempoMap);
}

}  // namespace KE
