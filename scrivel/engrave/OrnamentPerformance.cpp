/*
 * Holds the place a performance works on and adds notes relative to it. Begin must have returned
 * true before After, TickAfter or Add is called, because they use the track and its conductor
 * unchecked. Top and Untied merely find nothing while no slice is held.
 */
#include "scrivel/engrave/OrnamentPerformance.h"

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

bool COrnamentPerformance::Begin(CTrack& track, const CLocation& at) {
    m_track = &track;
    m_at = at;
    m_slice = FindExistingSlice(track, at);
    // On failure the track and location have already been replaced, while m_key keeps its earlier
    // value.
    if (!m_slice || !track.GetConductor()) return false;
    m_key = m_slice->GetTrackMeasure()->GetSoundingKey();
    return true;
}

CEngraveNote* COrnamentPerformance::Top() const { return TopNoteOf(m_slice); }

CEngraveNote* COrnamentPerformance::BeginAtTop(CTrack& track, const CLocation& at) {
    return Begin(track, at) ? Top() : nullptr;
}

std::vector<CEngraveNote*> COrnamentPerformance::Untied() const {
    std::vector<CEngraveNote*> out;
    for (CTrackMeasureNote* n = m_slice ? m_slice->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n); note && !note->GetPrevPiece()) out.push_back(note);
    return out;
}

CLocation COrnamentPerformance::After(LONG ticks) const {
    CLocation l = m_at;
    m_track->GetConductor()->OffsetLocation(l, ticks);
    return l;
}

LONG COrnamentPerformance::TickAfter(LONG ticks) const {
    return m_track->GetConductor()->GetTickOfLocation(After(ticks));
}

CEngraveNote* COrnamentPerformance::Add(CUndoManager* undo, const CEngraveNote& like, LONG offset, LONG length,
                                        int pitch, int memberCount, LONG releaseTick) const {
    // The attack is left not given, so it falls on the written start. In a run of 120-tick notes
    // the third has offset 240, and a releaseTick of kTickNotGiven releases it at its written end.
    SOrnamentNote n;
    n.at = After(offset);
    n.length = length;
    n.memberCount = memberCount;
    n.voice = like.GetVoice();
    n.pitch = pitch;
    n.velocity = like.GetVelocity();
    n.releaseVelocity = like.GetReleaseVelocity();
    n.releaseTick = releaseTick;
    return AddOrnamentNote(undo, *m_track, n);
}

}  // namespace KE
