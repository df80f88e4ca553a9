#pragma once
// CSelectedOndrelList: the selection of one score. It never holds pointers to
// drawn objects: every entry is a persistent handle that re-resolves to the
// current drawn object after each engraving pass, so a selection survives
// re-engraving and re-pagination. It marks its objects selected (state bit 1),
// answers the questions edit commands ask about the selection, converts a
// selection between related kinds of objects, and carries out the two tuplet
// commands on the selected notes.
//
// An entry may stay in the list unselected; only selected entries count, and
// of those the queries return only the ones that still resolve.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

struct CListPosition;
using POSITION = CListPosition*;

class COndrel;
class COndrelPtr;
class CScore;
class CTrack;
class CUndoManager;

// One track's span of a selection (GetTrackRanges).
struct CSelectedTrackRange {
    CTrack* track = nullptr;
    CLocation start;
    CLocation end;
    LONG highestPitch = 0;
    LONG lowestPitch = 128;
};

class CSelectedOndrelList {
public:
    explicit CSelectedOndrelList(CScore* score);
    CSelectedOndrelList(const CSelectedOndrelList&) = delete;
    CSelectedOndrelList& operator=(const CSelectedOndrelList&) = delete;
    ~CSelectedOndrelList();

    CScore* GetScore() const { return m_score; }
    void SetTieAware(bool on) { m_tieAware = on ? 1 : 0; }
    bool IsClassAccepted(const CRuntimeClass* cls) const;
    const std::vector<const CRuntimeClass*>& GetAcceptedClasses() const { return m_accepted; }
    void SetAcceptedClasses(std::vector<const CRuntimeClass*> classes) { m_accepted = std::move(classes); }
    LONG GetChangeCounter() const { return m_changeCounter; }
    bool AreBeamsExpanded() const { return m_beamsExpanded != 0; }
    void SetFlags(LONG value) { m_flags = value; }
    LONG GetFlags() const { return m_flags; }
    // Entries, selected or not.
    int GetCount() const { return m_count; }

    // ---- changing the selection ----
    void SelectPtr(COndrelPtr* ptr, LONG partIndex, bool atFront);
    void SelectObject(COndrel* object, LONG partIndex, bool atFront);
    // Entries stay in the list, unselected.
    void DeselectPtr(COndrelPtr* ptr);
    void DeselectObject(COndrel* object);
    // Removes and deletes the entries equal to the handle (no highlight, no notice).
    void RemovePtr(COndrelPtr* ptr);
    void RemoveObject(COndrel* object);
    void RemoveAll(bool keepResolved);
    void RemoveAllExceptClasses(bool keepResolved, const std::vector<const CRuntimeClass*>& classes);
    void KeepGraceAndShortNotes();
    void CopyFrom(const CSelectedOndrelList& other);
    void ForgetResolvedObjects();
    void ReapplyHighlights(bool dropStale);
    void UpdateHighlight(COndrelPtr* entry);

    // ---- queries (selected entries that resolve, looked up afresh) ----
    COndrelPtr* GetFirstPtr(POSITION& position) const;
    COndrelPtr* GetNextPtr(POSITION& position) const;
    COndrel* GetFirstSelected(POSITION& position, LONG* partIndex = nullptr) const;
    COndrel* GetNextSelected(POSITION& position, LONG* partIndex = nullptr) const;
    COndrel* GetFirstSelectedOfClass(POSITION& position, const CRuntimeClass* cls) const;
    COndrel* GetNextSelectedOfClass(POSITION& position, const CRuntimeClass* cls) const;
    COndrelPtr* FindEntry(const COndrelPtr* ptr) const;
    COndrelPtr* FindPtrForObject(COndrel* object) const;
    bool IsSelected(COndrel* object) const;
    LONG GetSelectedCount() const;
    bool HasSelectedOfClass(const CRuntimeClass* cls) const;
    bool HasNotes() const;
    CTrack* GetFirstTrack() const;
    bool GetSelectedSpanOfClass(const CRuntimeClass* cls, CTrack*& track, CLocation& start, CLocation& end) const;
    void GetTrackRanges(std::vector<CSelectedTrackRange>& ranges, bool tupletAware) const;
    bool HasSeveralPlaces() const;
    LONG CountDistinctPlaces() const;
    bool CollectGraceNoteGroups(std::vector<CObject*>& groups) const;

    // ---- conversions (true when something changed) ----
    bool SwapChordsAndNoteHeads(bool toChords);
    bool SwapChordsAndBeams(bool toBeams);
    bool SwapNoteHeadsAndTies(bool toTies);
    bool SwapChordsAndArticulations(bool toArticulations);
    bool SelectArticulationsOfChords(bool add);
    bool ReduceToNoteHeads();
    bool MoveToNeighbourChord(bool forward, bool skipRests, CLocation& location, CTrack*& track, bool& isChord);
    bool MoveToNeighbourNoteInChord(bool upward, bool skipTied);

    // ---- tuplets ----
    bool ConvertToNonTuplet(CUndoManager* manager, bool played);
    // False with the last engine error set when the selection cannot become a
    // tuplet; the selection is then unchanged.
    bool ConvertToTuplet(CUndoManager* manager, LONG tupletNumber, bool played);

private:
    struct Node;
    Node* AddEntry(COndrelPtr* ptr, bool atFront);
    void RemoveNode(Node* node);
    Node* FindNode(const COndrelPtr* ptr) const;
    static Node* ToNode(POSITION p) { return reinterpret_cast<Node*>(p); }
    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    // Marks the entry selected or not, updates its highlight and notifies.
    void SetEntrySelected(Node* node, bool selected, bool notify);
    void Unselect(Node* node);
    void ReselectEntry(Node* node, LONG partIndex);
    COndrel* NextSelectedFrom(Node* node, POSITION& position, LONG* partIndex) const;
    // The selected objects that resolve, taken before a change alters the list.
    std::vector<COndrel*> GetSelectedObjects() const;
    // Visits the entries the list holds when called, in order. The visitor may
    // remove the entry it is given; entries it adds are not visited.
    template <class Visit>
    void ForEachEntryPresent(Visit visit);
    void HighlightNoteHeadChain(COndrel* head, bool on);
    bool ConvertToTupletOrFail(CUndoManager* manager, LONG tupletNumber, bool played);

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    LONG m_tieAware = 1;
    std::vector<const CRuntimeClass*> m_accepted;
    CScore* m_score;
    LONG m_changeCounter = 1000;
    LONG m_beamsExpanded = 0;
    LONG m_flags = 0;
};

}  // namespace KE
