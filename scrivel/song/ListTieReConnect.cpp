/*
 * Gathers ties into a list and later joins the notes again from it. The collecting methods all end
 * in Add, which takes a conductor tick and no note pointer, so a record stays usable when the note
 * objects are replaced. Between collecting and reconnecting, ReplaceTrackAndVoice can redirect
 * records to another track and voice. Reconnect turns ticks back into locations through the
 * conductor, looks the notes up afresh and leaves the list unchanged.
 */
#include "scrivel/song/ListTieReConnect.h"
#include "scrivel/song/TrackMeasureNote.h"

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TiedNoteHead.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

void CListTieReConnect::Add(std::int32_t tick, CTrack* track, int voice, int pitch) {
    for (const CTieReConnect& r : m_records)
        if (r.tick == tick && r.track == track && r.voice == voice && r.pitch == BYTE(pitch)) return;
    m_records.push_back(CTieReConnect{tick, track, voice, BYTE(pitch)});
}

void CListTieReConnect::AddTiedNoteHead(const CTiedNoteHead& head) {
    CTrack* track = head.GetTrack();
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    // A head without a track or conductor is an internal error here, while CollectTiesAt just
    // returns in that case.
    if (!conductor) KE_INTERNAL_ERROR();
    Add(conductor->GetTickOfLocation(head.GetLocation()), track, head.GetSliceVoice(), head.GetPitch());
}

void CListTieReConnect::AddTieChain(const CTiedNoteHead& head) {
    const CTiedNoteHead* h = head.GetLastTiedNoteHead();
    while (h) {
        const CTiedNoteHead* previous = h->GetPreviousTiedNoteHead();
        // The first head has no tie coming into it and is not recorded: a chain A-B-C gives C,
        // then B, and a lone head gives nothing.
        if (!previous) break;
        AddTiedNoteHead(*h);
        h = previous;
    }
}

void CListTieReConnect::ReplaceTrackAndVoice(const CTrack* oldTrack, CTrack* newTrack, int oldVoice, int newVoice) {
    for (CTieReConnect& r : m_records)
        if (r.track == oldTrack && r.voice == oldVoice) {
            // Ticks stay as they are, and equal records that result from the change are not
            // merged.
            r.track = newTrack;
            r.voice = newVoice;
        }
}

void CListTieReConnect::CollectTiesAt(CTrack* track, const CLocation& location) {
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    if (!conductor) return;
    CTrackMeasureSlice* slice = track->FindOrCreateSliceAt(location.m_measure, location.m_slice, nullptr,
                                                           SliceCreation::None);
    if (!slice) return;
    const std::int32_t tick = conductor->GetTickOfLocation(location);
    // A note with a previous piece is one that a tie leads into; notes that start here are passed
    // over.
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (n->GetPrevPiece()) Add(tick, track, n->GetVoice(), n->GetPitch());
}

void CListTieReConnect::CollectTiesAtAllTracks(CTrack* anyTrack, const CLocation& location) {
    CTrackList* list = anyTrack ? anyTrack->GetTrackList() : nullptr;
    if (!list) return;
    POSITION pos = nullptr;
    for (CTrack* t = list->GetFirstTrack(pos); t; t = list->GetNextTrack(pos))
        if (!t->IsConductor()) CollectTiesAt(t, location);
}

void CListTieReConnect::Reconnect(CUndoManager* undo) {
    if (m_records.empty() || !m_records.front().track) return;
    // The first record's track supplies the conductor for the whole list, so the records must
    // belong to one song.
    CConductor* conductor = m_records.front().track->GetConductor();
    if (!conductor) return;
    bool located = false;
    std::int32_t lastTick = 0;
    CLocation at;
    for (const CTieReConnect& r : m_records) {
        // Neighbouring records with the same tick reuse the location. The flag is needed because a
        // first record at tick 0 would otherwise match the initial lastTick and keep a default
        // location.
        if (!located || r.tick != lastTick) {
            at = conductor->GetLocationOfTick(r.tick);
            lastTick = r.tick;
            located = true;
        }
        CTrackMeasureNote* later = r.track->FindNoteAt(at, r.pitch, r.voice);
        // A later note that already continues a piece is left alone, so a repeated record does not
        // join it twice.
        if (!later || later->GetPrevPiece()) continue;
        CTrackMeasureNote* earlier = r.track->FindNoteEndingAt(at, r.pitch, r.voice);
        if (!earlier) continue;
        CNoteChainOperations& ops = CNoteChainOperations::Get();
        bool absorb = false;
        // At slice zero the two notes meet at a barline and must stay separate tied pieces. Inside
        // a measure they become one note if both lie in the same zone, and tied pieces if the
        // zones differ.
        if (!at.m_slice.IsZero()) {
            CTrackMeasureSlice* a = earlier->GetSlice();
            CTrackMeasureSlice* b = later->GetSlice();
            absorb = a->GetTrackMeasure()->FindZoneAt(earlier->GetVoice(), a->GetValue()) ==
                     b->GetTrackMeasure()->FindZoneAt(later->GetVoice(), b->GetValue());
        }
        if (absorb) {
            ops.AbsorbNote(undo, earlier->GetFirstPieceOfEvent(), later);
        } else {
            // An end given as the end of the measure before is the same place.
            if (earlier->GetEndLocation() != at) earlier->SetEndLocation(undo, at, 0, nullptr);
            ops.JoinTiedPiece(undo, later, earlier, false);
        }
    }
}

}  // namespace KE
