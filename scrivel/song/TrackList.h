#pragma once
// The song's ordered list of tracks. Element 0 is always the conductor; the
// order of the others is the order of new parts and of the song file. Adds,
// copies and deletes tracks inside undo transactions, and keeps the tracks'
// MIDI channels unique where it can.
#include <string>
#include <unordered_set>
#include <vector>

#include "scrivel/foundation/Placement.h"
#include "undo/UndoableObList.h"
#include "undo/UndoableTypedPtrList.h"

class CArchive;

namespace KE {

class CSong;
class CTrack;
class CConductor;

class CTrackList : public CUndoableTypedPtrList<CUndoableObList, CTrack*> {
    DECLARE_SERIAL(CTrackList)
public:
    // For dynamic creation while a song file is read.
    CTrackList();
    // With withConductor a conductor named " " without staff lines heads the list.
    CTrackList(CUndoManager* undo, CSong* song, bool withConductor);
    ~CTrackList() override;

    void Serialize(CArchive& ar) override;

    CSong* GetSong() const { return m_pSong; }
    void SetSong(CSong* song) { m_pSong = song; }

    // A new track named "Unnamed" beside the reference track (or at the list's
    // head or tail); with initialControllers it gets pan and volume at tick 0.
    // Null when the addition failed.
    CTrack* AddTrack(CUndoManager* undo, Placement placement, CTrack* reference, bool initialControllers = false);
    // A copy after the source, named "<base> Copy <n>" with the lowest free n from 2.
    CTrack* CopyTrack(CUndoManager* undo, CTrack* source);
    // 1 when deleted; 0 when the track is not in the list or the deletion failed.
    int DeleteTrack(CUndoManager* undo, CTrack* track);
    // The given tracks in one walk of the list (an import may leave thousands
    // of empty tracks); tracks not in the list are passed over. Raises on
    // failure, with the deletions rolled back when undo records them.
    void DeleteTracks(CUndoManager* undo, const std::unordered_set<const CTrack*>& tracks);
    CConductor* RemoveNonConductorTracks(CUndoManager* undo, bool keepConductor);

    // Iteration by a position the caller holds.
    CTrack* GetFirstTrack(POSITION& position) const;
    CTrack* GetNextTrack(POSITION& position) const;
    CTrack* GetLastTrack(POSITION& position) const;
    CTrack* GetPreviousTrack(POSITION& position) const;

    CConductor* GetConductor() const;
    POSITION FindTrackNode(const CTrack* track) const;
    CTrack* GetTrackAfter(const CTrack* track) const;
    CTrack* FindTrackByName(const std::string& name, POSITION* position) const;
    int CollectTracks(std::vector<CTrack*>& out, bool includeConductor) const;
    void MoveTrackBefore(CUndoManager* undo, CTrack* track, CTrack* before);
    CTrack* FindLyricTrack() const;

    // Lowest channel 0..15 that no track but the conductor uses; the drum
    // channel only when allowed. found = 0 (result 0) when none is free.
    int GetFirstFreeChannel(bool drumsAllowed, int* found) const;
    // Gives tracks with automatic channels fixed ones; channels are shared
    // (overflow = 1) when there are not enough.
    void AssignAutoChannels(CUndoManager* undo, int* overflow);

    void OnDelete(CUndoManager* undo) override;

    // The name a copy of a track with this name gets, given the names in use.
    static std::string MakeCopyName(const std::string& sourceName, const std::vector<std::string>& used);

private:
    CSong* m_pSong = nullptr;
};

}  // namespace KE
