#pragma once
// The song's ordered list of parts, and the operations that work across
// parts: keeping every part in step with the tracks, finding parts, building
// per-instrument and full-score parts, merging duplicates, and applying page
// options or hidden object types to one part or to all.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/foundation/Placement.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CSong;
class CStaffArrangement;
class CTrack;
class CTrackList;

// The name of the part of a new song.
extern const char* const kNewPartName;

// Undo state of the part list: head, tail and count (each part keeps its own
// links). Left out: the back-pointer to the song, which never changes.
class CListStaffArrangementUndoSnapshot : public CUndoSnapshot {
public:
    CStaffArrangement* head = nullptr;
    CStaffArrangement* tail = nullptr;
    int count = 0;
};

class CListStaffArrangement : public CObject, public CUndoObj {
    DECLARE_SERIAL(CListStaffArrangement)
public:
    CListStaffArrangement();
    explicit CListStaffArrangement(CUndoManager* undo);
    ~CListStaffArrangement() override;
    CListStaffArrangement(const CListStaffArrangement&) = delete;
    CListStaffArrangement& operator=(const CListStaffArrangement&) = delete;

    // Count, head and tail, then every part in order.
    void Serialize(CArchive& ar) override;

    CStaffArrangement* GetHead() const { return m_pHead; }
    CStaffArrangement* GetTail() const { return m_pTail; }
    int GetCount() const { return m_nCount; }
    // The song whose parts these are (set by the song).
    CSong* GetSong() const { return m_pSong; }
    void SetSong(CSong* song) { m_pSong = song; }

    // Links a part in (at the tail or the head) or out, recording the list and
    // the neighbours that change.
    void LinkPart(CUndoManager* undo, CStaffArrangement* part, Placement placement);
    void UnlinkPart(CUndoManager* undo, CStaffArrangement* part);

    // ---- keeping parts in step with the tracks ----
    void EnsureAllTracks(CUndoManager* undo, CTrackList* tracks);
    void AddTrackToAllParts(CUndoManager* undo, CTrack* newTrack, CTrack* existingTrack);

    // ---- finding parts ----
    CStaffArrangement* FindPartByName(const std::string& name) const;
    CStaffArrangement* FindPartShowingTrack(const CTrack* track, bool shownOnly) const;
    CStaffArrangement* FindMatchingPart(const std::vector<CTrack*>& tracks, const CStaffArrangement* excluded,
                                        CStaffArrangement* start) const;
    CStaffArrangement* FindPartWithSameStaves(const CStaffArrangement* part) const;

    // ---- building parts ----
    CStaffArrangement* CreatePartForTrack(CUndoManager* undo, CTrack* track);
    void CreatePartPerTrack(CUndoManager* undo, CSong* song, const CStaffArrangement* templatePart, bool onlySounding);
    CStaffArrangement* CreateConductorsScore(CUndoManager* undo, CSong* song, CStaffArrangement* templatePart,
                                             bool rename);
    void MergeDuplicateParts(CUndoManager* undo, CSong* song);

    // ---- applying settings (a null part: every part) ----
    void ApplyPageOptionsToParts(CUndoManager* undo, CStaffArrangement* part, const CPageOptions& options);
    void ApplyHiddenTypesToParts(CUndoManager* undo, CStaffArrangement* part, const CHideTypesOfObjects& types);
    void ApplyPortraitOrientationToParts(CUndoManager* undo, CStaffArrangement* part, int value);
    void ApplyPaperSizeToParts(CUndoManager* undo, CStaffArrangement* part, int value);
    void ApplyMarginsToParts(CUndoManager* undo, CStaffArrangement* part, int units, const int margins[6],
                             int oddPagesOnLeft);
    void ApplyFirstPageNumberToParts(CUndoManager* undo, CStaffArrangement* part, int number);
    void AdoptAllParts(CUndoManager* undo);

    void OnDelete(CUndoManager* undo) override;
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CListStaffArrangementUndoSnapshot& s) {
        visit(m_pHead, s.head);
        visit(m_pTail, s.tail);
        visit(m_nCount, s.count);
    }

private:
    // Links the part after the last one; the count and the undo records are
    // the caller's.
    void linkAtTail(CStaffArrangement* part);

    friend class CStaffArrangement;
    CStaffArrangement* m_pHead = nullptr;
    CStaffArrangement* m_pTail = nullptr;
    int m_nCount = 0;
    CSong* m_pSong = nullptr;
};

}  // namespace KE
