#pragma once
// A timed MIDI-like event of a track's event stream, and the base of every
// event kind. Ticks count 480 per quarter note from the start of the song.
//
// Every mutator takes the song's undo manager first and records the object
// before changing it; a null manager records nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Archive.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/events/EventArena.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/foundation/Engine.h"
#include "undo/UndoManager.h"
#include "undo/UndoObj.h"

namespace KE {

class CEventStream;
class CTrack;
class CSong;
class COndrel;
class CMidiFile;
class CEventListFilter;
class CEventOutputQueue;
class CTrackPlaybackState;
struct SContinuousKind;

// How the event list asks for and shows a cell: the display mode of its
// numbers, and the row colour an event kind may choose.
struct SEventListCell {
    int mode = 0;          // 0 decimal, 1 hexadecimal, 2 descriptive (semitones and cents)
    bool rowFlag = false;  // the list's row flag (selects the stronger row colour)
    DWORD colour = 0;      // out: row colour as a Windows colour value, 0 for the default
    int bankMethod = 0;    // the bank-select method of the track's output device
    bool Hex() const { return mode == 1; }
};

// Undo state of an event: tick, stream and links; each kind's snapshot adds
// its own fields. Left out: the time last played and the event list's
// selection mark (run-time).
class CEventUndoSnapshot : public CUndoSnapshot {
public:
    std::int32_t tick = 0;
    CEventStream* stream = nullptr;
    class CMidiEvent* next = nullptr;
    class CMidiEvent* prev = nullptr;
};

class CMidiEvent : public CObject, public CUndoObj {
    DECLARE_SERIAL(CMidiEvent)
public:
    // For loading: no stream, no links.
    CMidiEvent();
    // Registers the event as created in the open transaction of the manager.
    // Inline: every event a file import makes passes here.
    CMidiEvent(CUndoManager* undo, std::int32_t tick) : CUndoObj(undo), m_tick(tick) {}
    ~CMidiEvent() override;
    CMidiEvent(const CMidiEvent&) = delete;
    CMidiEvent& operator=(const CMidiEvent&) = delete;

    // Every event kind takes its memory from the arena of the thread's
    // current scope (EventArena.h), else from the event pool (EventPool.h).
    // Inline, as the arena's bump is: a file import makes millions.
    static void* operator new(std::size_t size) {
        if constexpr (CEventPool::UsedByEvents()) {
            if (CEventArena* arena = CEventArena::Current()) return arena->Allocate(size);
            return CEventPool::Allocate(size);
        }
        return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) noexcept;

    void Serialize(CArchive& ar) override;

    // ---- virtual operations of every event kind ----
    virtual bool IsSameValue(const CMidiEvent* other) const;
    // A new event of the same kind and value at this tick plus the offset,
    // inserted into the stream from its tail.
    virtual CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const;
    // Clone; a state event replaces an event of its class already at the target tick.
    virtual CMidiEvent* CopyInto(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint,
                                 bool* replacedSelf);
    virtual void Delete(CUndoManager* undo);
    virtual void SetDefaultValue(CUndoManager* undo);
    virtual std::int32_t GetTime() const;
    virtual bool IsStateEvent() const;
    virtual bool IsSameStateKind(const CMidiEvent* other) const;
    virtual bool IsNote() const;
    virtual bool IsStandalone() const;
    // Event-list texts: column 1 track, 3 location, 4 type, 5.. kind's own.
    virtual bool GetColumnText(int column, SEventListCell& cell, std::string& text) const;
    virtual bool HasValueChoices() const;
    virtual bool GetValueChoicesText(int column, bool hex, std::string& text) const;
    virtual int GetCentreValue(int column, bool hex) const;
    // Applies a text typed into the event list; false with the error text when refused.
    virtual bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                               const std::string& text, std::string& error);
    virtual COndrel* GetDrawnObject() const;
    virtual CTrack* GetTrack() const;
    virtual void DeleteUnlinked(CUndoManager* undo);
    virtual void ReleaseEngraved(CUndoManager* undo);
    virtual bool IsChased() const;
    virtual bool IsWrittenInMeasure(int measureIndex) const;
    // Queues the event's output for playback.
    virtual void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel);
    virtual bool IsPairedKind() const;
    virtual bool IsSkippedByRangeCopy() const;
    // state: the exporting track's export state (sound changes use it), may be null.
    virtual void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const;
    virtual bool IsNoteOn() const { return false; }
    virtual bool IsNoteOff() const { return false; }
    virtual bool IsTempo() const { return false; }
    virtual bool IsLyric() const { return false; }
    virtual bool IsChordName() const { return false; }
    virtual bool IsMarker() const { return false; }
    virtual bool IsControlChange() const { return false; }
    virtual bool IsSysExPassThrough() const { return false; }
    virtual bool PassesFilter(const CEventListFilter& filter) const;
    // tick becomes multiplier × tick / divisor.
    virtual void ScaleTime(CUndoManager* undo, int divisor, int multiplier);
    virtual bool MatchesContinuousKind(const SContinuousKind& kind) const;

    // ---- non-virtual ----
    std::int32_t GetTick() const { return m_tick; }
    CEventStream* GetStream() const { return m_pStream; }
    CMidiEvent* GetNext() const { return m_pNext; }
    CMidiEvent* GetPrev() const { return m_pPrev; }
    // Kept apart from the event (see m_hasLastPlayed); 0 until set.
    std::int32_t GetLastPlayed() const;
    void SetLastPlayed(std::int32_t ms);
    // The mark is 0 or 1: any non-zero flag reads back as 1.
    std::int32_t GetSelected() const { return m_selected ? 1 : 0; }
    void SetSelected(std::int32_t flag) { m_selected = flag != 0; }

    // Sets the tick; with reorder the event moves to keep the stream in order.
    // Returns the event it was placed next to, or null.
    CMidiEvent* SetTime(CUndoManager* undo, std::int32_t tick, bool reorder);
    void MoveToTime(CUndoManager* undo, std::int32_t tick);
    void MoveToTimeWithHint(CUndoManager* undo, std::int32_t tick, CMidiEvent* hint);
    CMidiEvent* FindNextOfClass(const CRuntimeClass* cls) const;
    CMidiEvent* FindPrevOfClass(const CRuntimeClass* cls) const;
    CMidiEvent* FindNextOfSameClass() const { return FindNextOfClass(GetRuntimeClass()); }
    CMidiEvent* FindPrevOfSameClass() const { return FindPrevOfClass(GetRuntimeClass()); }
    // True when this event comes before the other in stream order.
    bool IsBefore(const CMidiEvent* other) const;

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventUndoSnapshot& s) {
        visit(m_tick, s.tick);
        visit(m_pStream, s.stream);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
    }
    void OnUndoStateChanged(int state) override;

protected:
    // Shared by the constructors: puts the new event into the stream, when one
    // is given, and reports it created.
    void InsertNew(CUndoManager* undo, CEventStream* stream, bool fromTail);
    // Shared by Clone: inserts a freshly made event into a stream (from its
    // tail; where that walk would put it, found from the hint when given).
    static void InsertClone(CUndoManager* undo, CEventStream* stream, CMidiEvent* event, CMidiEvent* hint = nullptr);
    // Runs one edit as a named transaction of the manager; an exception rolls it back.
    template <class F>
    static void RunEdit(CUndoManager* undo, const char* name, F&& change);
    // The schema of the class record being read, left in place for the next reader.
    static UINT PeekSchema(CArchive& ar);
    // Type name shown in column 4 by the base.
    virtual std::string GetListTypeName() const;

private:
    friend class CEventStream;
    // Events record snapshots (CreateSnapshot); the undo library's own
    // self-snapshot Clone() stays reachable for it but not for callers.
    using CUndoObj::Clone;

    // Pointers first, then the tick and single bytes up to a word's end:
    // songs hold millions of events, and a derived kind's fields start right
    // after these (GCC reuses a non-POD base's tail padding).
    CEventStream* m_pStream = nullptr;
    CMidiEvent* m_pNext = nullptr;
    CMidiEvent* m_pPrev = nullptr;
    std::int32_t m_tick = 0;
    bool m_selected = false;
    // The time last played is rarely set, so it lives in a side table; this
    // says whether the event has an entry there, which its destruction drops.
    // Atomic: playback sets it while the editor may read it.
    std::atomic<bool> m_hasLastPlayed{false};

protected:
    // Two bytes for a derived kind's small fields: a kind whose own fields
    // start with a pointer (or sit behind another layer's pointer) would
    // otherwise leave these bytes as padding. Note-on keeps pitch and
    // velocity here, note-off its release velocity.
    BYTE m_kindByte0 = 0;
    BYTE m_kindByte1 = 0;
};

template <class F>
void CMidiEvent::RunEdit(CUndoManager* undo, const char* name, F&& change) {
    bool open = undo && undo->BeginTransaction(name, 0) != nullptr;
    try {
        change();
    } catch (...) {
        if (open) undo->RollBackTransaction();
        throw;
    }
    if (open) undo->EndTransaction(true, true);
}

// Reports a created (code 1) or deleted (code 0) event to the engine's event hook.
inline void ReportEventToHook(int code, CMidiEvent* event) { CallEngineEventCallback(code, event, 0); }

}  // namespace KE
