#pragma once
// The start of a played note: pitch and velocity, paired with its note-off,
// owning the engraved pieces that write the note out.
#include <memory>

#include "scrivel/events/EventOneToManyEngrave.h"

namespace KE {

class CEventNoteOff;

// The transcription's work record of one note: work start and work end times.
struct CWorkNote {
    std::int32_t workStart = 0;
    std::int32_t workEnd = 0;

    // A record made apart to hand to SetWorkNote: from the event pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

// Undo state: the one-to-many event's, then track, pitch, velocity and
// note-off. Left out: the transcription's working note (run-time).
class CEventNoteOnUndoSnapshot : public CEventOneToManyEngraveUndoSnapshot {
public:
    CTrack* track = nullptr;
    BYTE pitch = 0;
    BYTE velocity = 0;
    CEventNoteOff* noteOff = nullptr;
};

class CEventNoteOn : public CEventOneToManyEngrave {
    DECLARE_SERIAL(CEventNoteOn)
public:
    CEventNoteOn();
    CEventNoteOn(CUndoManager* undo, CEventStream* stream, CEventEngraving* firstPiece, CTrack* track, int pitch,
                 std::int32_t tick, int velocity, bool fromTail);
    ~CEventNoteOn() override;

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    CMidiEvent* CopyInto(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint,
                         bool* replacedSelf) override;
    void Delete(CUndoManager* undo) override;
    void DeleteUnlinked(CUndoManager* undo) override;
    bool IsNote() const override { return true; }
    bool IsNoteOn() const override { return true; }
    CTrack* GetTrack() const override { return m_pTrack; }
    COndrel* GetDrawnObject() const override;
    bool IsWrittenInMeasure(int measureIndex) const override;
    bool PassesFilter(const CEventListFilter& filter) const override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;

    int GetPitch() const { return pitchByte(); }
    int GetVelocity() const { return velocityByte(); }
    CEventNoteOff* GetNoteOff() const { return m_pNoteOff; }
    void SetTrack(CTrack* track) { m_pTrack = track; }

    // The first engraved piece, which must be an engraved note; null without one.
    CEventEngraving* GetEngraveNote() const;
    void SetNoteTime(CUndoManager* undo, std::int32_t tick, bool move);
    void SetNoteOffTime(CUndoManager* undo, std::int32_t tick, bool reorder);
    // The note-off's tick, or tick + 1 when unpaired.
    std::int32_t GetEndTime() const;
    std::int32_t GetNoteOffTime() const;
    std::int32_t GetDuration() const;
    std::int32_t GetDurationOrZero() const;
    void SetOffVelocity(CUndoManager* undo, int velocity);
    // 64 when unpaired.
    int GetOffVelocity() const;
    void SetPitch(CUndoManager* undo, int pitch);
    void SetVelocity(CUndoManager* undo, int velocity);
    // Links both ways (no undo record; callers record both sides first).
    void Pair(CEventNoteOff* noteOff);
    // Forgets the note-off, recorded for undo.
    void Unpair(CUndoManager* undo);

    // The work record lives in the event (an import gives every note one; a
    // heap block each cost an allocation and a cache miss per note). Zero
    // until set, and again once cleared; SetWorkNote copies a given record
    // and frees it.
    CWorkNote* GetWorkNote() { return &m_workNote; }
    void SetWorkNote(CWorkNote* note);
    void ClearWorkNote() { m_workNote = CWorkNote{}; }
    void DeleteWorkNote() { m_workNote = CWorkNote{}; }
    std::int32_t GetWorkStart() { return GetWorkNote()->workStart; }
    std::int32_t GetWorkEnd() { return GetWorkNote()->workEnd; }
    void SetWorkStart(std::int32_t t) { GetWorkNote()->workStart = t; }
    void SetWorkEnd(std::int32_t t) { GetWorkNote()->workEnd = t; }

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventNoteOnUndoSnapshot& s) {
        CEventOneToManyEngrave::VisitSnapshotFields(visit, s);
        visit(m_pTrack, s.track);
        visit(pitchByte(), s.pitch);
        visit(velocityByte(), s.velocity);
        visit(m_pNoteOff, s.noteOff);
    }

private:
    friend class CEventNoteOff;
    // Clone, placed from the hint (see InsertClone).
    CMidiEvent* cloneNear(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint) const;
    // Pitch and velocity sit in the base's kind bytes: the one-to-many
    // layer's pointer comes between, so fields of their own would take a
    // word of their own.
    BYTE& pitchByte() { return m_kindByte0; }
    BYTE pitchByte() const { return m_kindByte0; }
    BYTE& velocityByte() { return m_kindByte1; }
    BYTE velocityByte() const { return m_kindByte1; }

    CTrack* m_pTrack = nullptr;
    CEventNoteOff* m_pNoteOff = nullptr;
    CWorkNote m_workNote;
};

}  // namespace KE
