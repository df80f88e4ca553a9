#pragma once
// Ties that an edit cuts or loses, recorded so that they can be made again
// once the edit is done: each record names the played position of the note
// tied into (its conductor tick), its track, voice and pitch. Reconnecting
// joins, at every recorded position, the note that ends there with the note
// that starts there. Also the record of notes an edit cut apart (earlier and
// later piece), which the same edit ties again.
#include <cstdint>
#include <list>
#include <vector>

#include "platform/core/Types.h"
#include "undo/UndoManager.h"

namespace KE {

class CTrackMeasureNote;
class CLocation;
class CTrack;
class CTiedNoteHead;

// One recorded tie.
struct CTieReConnect {
    std::int32_t tick = 0;
    CTrack* track = nullptr;
    int voice = 0;
    BYTE pitch = 0;
};

// Notes cut apart at a location: the earlier piece and the later one.
struct SSplitNotePair {
    CTrackMeasureNote* earlier = nullptr;
    CTrackMeasureNote* later = nullptr;
};
using CSplitNoteRecord = std::vector<SSplitNotePair>;

class CListTieReConnect {
public:
    // Appends a record unless one with the same four values is listed.
    void Add(std::int32_t tick, CTrack* track, int voice, int pitch);
    // The head's track, the conductor tick of its location, its voice and pitch.
    void AddTiedNoteHead(const CTiedNoteHead& head);
    // Every head of the head's tie chain that a tie comes into, walking back from its last head.
    void AddTieChain(const CTiedNoteHead& head);
    // Every record of the old track and voice gets the new ones.
    void ReplaceTrackAndVoice(const CTrack* oldTrack, CTrack* newTrack, int oldVoice, int newVoice);
    // The notes of the track's slice at the location (not made when missing)
    // that continue an earlier piece.
    void CollectTiesAt(CTrack* track, const CLocation& location);
    // The same for every track of the song but the conductor.
    void CollectTiesAtAllTracks(CTrack* anyTrack, const CLocation& location);
    // Joins again, in list order, every record whose two notes are found.
    void Reconnect(CUndoManager* undo);

    const std::list<CTieReConnect>& GetRecords() const { return m_records; }
    bool IsEmpty() const { return m_records.empty(); }

private:
    std::list<CTieReConnect> m_records;
};

}  // namespace KE
