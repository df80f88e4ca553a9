#pragma once
// A track's performance: a doubly linked, tick-ordered list of events.
// Within one tick, non-note events stand ahead of the notes of that tick.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Object.h"
#include "undo/UndoObj.h"

namespace KE {

class CMidiEvent;
class CTrack;
class CEventInstrumentSoundChange;
class CEventArena;

// Old event to its copy, for re-pairing copied notes.
using CEventCopyMap = std::unordered_map<CMidiEvent*, CMidiEvent*>;

// Options of a region copy.
struct SEventCopyFilter {
    bool copyTempo = true;
};

// The clean-up of recorded or imported events.
struct SEventCleanupFilter {
    int mode = 0;  // 1: remove the events of one kind
    const CRuntimeClass* cls = nullptr;
    int key = 0;
    bool removeShortNotes = false;
    std::int32_t minLengthRange = 0;
    std::int32_t minLengthWhole = 0;
    int percentLimit = 0;
};

// One kind of continuous event: a class and its key (controller number...).
struct SContinuousKind {
    const CRuntimeClass* cls = nullptr;
    int key = 0;
    int pitch = -1;  // key pressure: the pitch too (-1 any)
};

// A sound change made from a read track's bank and program events, and
// whether a note-on stands before it in the stream.
struct SMadeSoundChange {
    CEventInstrumentSoundChange* event = nullptr;
    bool afterNote = false;
};

// Undo state of a stream: owner, head and tail (each event keeps its links).
class CEventStreamUndoSnapshot : public CUndoSnapshot {
public:
    CTrack* owner = nullptr;
    CMidiEvent* head = nullptr;
    CMidiEvent* tail = nullptr;
};

class CEventStream : public CObject, public CUndoObj {
    DECLARE_SERIAL(CEventStream)
public:
    CEventStream();
    CEventStream(CUndoManager* undo, CTrack* owner);
    ~CEventStream() override;
    CEventStream(const CEventStream&) = delete;
    CEventStream& operator=(const CEventStream&) = delete;

    void Serialize(CArchive& ar) override;

    CTrack* GetOwner() const { return m_pOwner; }
    void SetOwner(CTrack* owner) { m_pOwner = owner; }
    CMidiEvent* GetHead() const { return m_pHead; }
    CMidiEvent* GetTail() const { return m_pTail; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    // Walks the list.
    int CountEvents() const;
    // Where events made for this stream in a CEventArena::CScope come from;
    // made on first use. Events stay valid after the stream goes.
    CEventArena& GetArena();

    // ---- linking ----
    void Insert(CUndoManager* undo, CMidiEvent* event, bool fromTail);
    CMidiEvent* InsertNear(CUndoManager* undo, CMidiEvent* event, CMidiEvent* hint);
    CMidiEvent* InsertFrom(CUndoManager* undo, CMidiEvent* event, CMidiEvent* hint, bool forward);
    // Links the event where Insert(event, true) would, the walk starting at
    // the hint (an event of this stream, or null for the tail): pasting
    // measure by measure would otherwise walk back from the tail each time.
    void InsertFromTailNear(CUndoManager* undo, CMidiEvent* event, CMidiEvent* hint);
    void Remove(CUndoManager* undo, CMidiEvent* event);
    void Clear(CUndoManager* undo, bool keepEngraved);

    // ---- region operations ----
    void CopyFrom(CUndoManager* undo, const CEventStream* source, bool withoutNotes, CEventCopyMap* map);
    void CopyRange(CUndoManager* undo, const SEventCopyFilter* filter, const CEventStream* source, bool skipNotes,
                   std::int32_t from, std::int32_t to, std::int32_t destination, CEventCopyMap* map);
    void ShiftEvents(CUndoManager* undo, std::int32_t from, std::int32_t delta, bool skipNotes);
    void DeleteRange(CUndoManager* undo, std::int32_t from, std::int32_t to, bool skipNotes, bool keepState);
    // While a walk window is set, DeleteRange's search for zero-length notes
    // and DeleteUnpairedNotes look only at the events from `from` to `to`
    // (inclusive): set by an edit of many small steps once a whole walk has
    // left nothing to find elsewhere, as each step changes only that span.
    // The anchor, when given, is an event of the stream before `from` that the
    // step leaves in place: searches for later ticks start there.
    void SetWalkWindow(std::int32_t from, std::int32_t to, CMidiEvent* anchor = nullptr);
    void ClearWalkWindow() {
        m_bWalkWindow = false;
        m_pWalkAnchor = nullptr;
    }
    void MergeStreams(CUndoManager* undo, const std::vector<CEventStream*>& streams);
    void CleanUpAfterMerge(CUndoManager* undo);
    void RemoveNoteOverlaps(CUndoManager* undo);
    void MergePedalControllers(CUndoManager* undo);
    void ApplyEventFilter(CUndoManager* undo, const SEventCleanupFilter* filter, bool wholeStream, std::int32_t from,
                          std::int32_t to);
    // Pastes events of one continuous kind with time stretch and value scaling.
    void CopyContinuousEvents(CUndoManager* undo, const CRuntimeClass* cls, int key, const CEventStream* source,
                              std::int32_t from, std::int32_t to, std::int32_t destination, std::int32_t limit,
                              int stretchPercent, int scalePercent, int steps, bool insertStart, bool restoreEnd);
    void SetControllerValueInRange(CUndoManager* undo, int controller, int value, std::int32_t from, std::int32_t to,
                                   std::int32_t margin);
    // Turns bank-select and program-change events into sound changes; returns the first one made.
    CEventInstrumentSoundChange* ConvertBankAndProgramToSoundChanges(CUndoManager* undo);
    // A freshly read track in one walk (a file holds millions of events):
    // DeleteUnpairedNotes, then ConvertBankAndProgramToSoundChanges, each
    // sound change made listed in stream order. A caller that knows that no
    // unpaired note and no bank select or program change lies after
    // `lastTick` lets the walk end there.
    void DeleteUnpairedNotesAndConvertSounds(CUndoManager* undo, std::vector<SMadeSoundChange>& made,
                                             std::int32_t lastTick = INT32_MAX);

    // ---- finders ----
    CMidiEvent* FindFirstOfClass(const CRuntimeClass* cls) const;
    CMidiEvent* FindLastOfClass(const CRuntimeClass* cls) const;
    CMidiEvent* FindFirstOfClassFrom(const CRuntimeClass* cls, std::int32_t tick, CMidiEvent* start) const;
    CMidiEvent* FindOfClassAt(const CRuntimeClass* cls, std::int32_t tick, CMidiEvent* start) const;
    CMidiEvent* FindLastOfClassAndKeyBefore(const CRuntimeClass* cls, int key, std::int32_t tick) const;

    // ---- small deletions and moves ----
    void DeleteLyrics(CUndoManager* undo);
    void DeleteUnpairedNotes(CUndoManager* undo);
    void DeleteNonNoteEventsInRange(CUndoManager* undo, std::int32_t from, std::int32_t to);
    void DeleteEventsOfKindInRange(CUndoManager* undo, const CRuntimeClass* cls, int key, std::int32_t from,
                                   std::int32_t to);
    void DeleteRepeatedValues(CUndoManager* undo, const CRuntimeClass* cls, int key);
    void MoveStateEventsAtTickToStart(CUndoManager* undo, std::int32_t tick);
    void MoveInitialStateEventsTo(CUndoManager* undo, std::int32_t tick);
    // Keeps only the first pass-through event at any one tick.
    void RemoveStackedPassThrough(CUndoManager* undo);

    // The modes of the key-signature events, in stream order, for the song
    // file's later pass that carries additions (a count word, then one byte per
    // event). Loading tolerates a count that does not match.
    void SerializeKeySignatureModes(CArchive& ar);

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventStreamUndoSnapshot& s) {
        visit(m_pOwner, s.owner);
        visit(m_pHead, s.head);
        visit(m_pTail, s.tail);
    }
    void OnDelete(CUndoManager* undo) override;

private:
    friend class CMidiEvent;
    // The stream records snapshots; the undo library's self-snapshot
    // CopyFrom(object) stays reachable for it but not for callers.
    using CUndoObj::CopyFrom;
    void adopt(CUndoManager* undo, CMidiEvent* event);
    void linkBefore(CUndoManager* undo, CMidiEvent* event, CMidiEvent* before);
    void linkAfter(CUndoManager* undo, CMidiEvent* event, CMidiEvent* after);
    // The first event at or after the tick, or null.
    CMidiEvent* firstAtOrAfter(std::int32_t tick) const;

    CTrack* m_pOwner = nullptr;
    CMidiEvent* m_pHead = nullptr;
    CMidiEvent* m_pTail = nullptr;
    bool m_bWalkWindow = false;
    CMidiEvent* m_pWalkAnchor = nullptr;
    std::int32_t m_walkFrom = 0;
    std::int32_t m_walkTo = 0;
    // Declared last: the events go before the arena lets go of its slab.
    std::unique_ptr<CEventArena> m_pArena;
};

}  // namespace KE
