#pragma once
// CEngraveInstrumentSoundChange: the written side of a sound change, a text
// cell bound one to one to a CEventInstrumentSoundChange of the track's
// stream (the cell points at its event, the event back at the cell). The
// cell's text is the user's label; the sound itself lives in the event.
#include <cstdint>

#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEventInstrumentSoundChange;

// Undo state of a sound-change cell: the text cell's, then its event (the
// event's own snapshot keeps the sound). Left out: the drawn twin (run-time).
class CEngraveInstrumentSoundChangeUndoSnapshot : public CEngraveTextCellUndoSnapshot {
public:
    CEventInstrumentSoundChange* event = nullptr;
};

class CEngraveInstrumentSoundChange : public CEngraveTextCell, public CEventEngraving {
    DECLARE_SERIAL(CEngraveInstrumentSoundChange)
public:
    CEngraveInstrumentSoundChange() = default;
    // The drawn twins forget the cell.
    ~CEngraveInstrumentSoundChange() override;
    // Attached to the slice and bound to the event (a new bank 0, program 0
    // event at the slice when none is given).
    CEngraveInstrumentSoundChange(CUndoManager* undo, CTrackMeasureSlice* slice, CEventInstrumentSoundChange* event);
    // A copy on the target slice, bound to a copy of the source's event in
    // the target track's stream.
    CEngraveInstrumentSoundChange(CUndoManager* undo, const CEngraveInstrumentSoundChange& source,
                                  CTrackMeasureSlice* target);

    // The text cell's record, then the event.
    void Serialize(CArchive& ar) override;

    // Deleting the cell deletes its event.
    void Delete(CUndoManager* undo, int removeFromOwner) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsCellKind() const override { return 1; }
    // Hidden by the filter only while its text is empty.
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    ETextCellKind GetTextKind() const override { return ETextCellKind::SoundChange; }

    // Binds the event (or a new one); a failure leaves the cell as it is.
    void BindEvent(CEventInstrumentSoundChange* event);
    // Forgets the event, which is going away.
    void Unlink(CUndoManager* undo);
    CEventInstrumentSoundChange* GetEvent() const { return m_pEvent; }
    CLocation GetLocation() const;

    // ---- forwarded to the event; without one the getters answer 0 and the
    // setters change nothing ----
    void SetBankAndProgram(CUndoManager* undo, int bank, int program);
    void GetBankAndProgram(int& bank, int& program) const;
    void SetKind(CUndoManager* undo, int kind);
    // 0 without an event.
    int GetKind() const;
    void SetKeySwitch(CUndoManager* undo, int key);
    int GetKeySwitch() const;
    void SetChannelSwitch(CUndoManager* undo, int value);
    int GetChannelSwitch() const;

    // ---- CEventEngraving ----
    CObject* GetPieceObject() override { return this; }
    CMidiEvent* GetPieceEvent() const override;
    void SetPieceEvent(CUndoManager* undo, CMidiEvent* event) override;
    CEventEngraving* GetNextPiece() const override { return nullptr; }
    void SetNextPiece(CUndoManager*, CEventEngraving*) override {}
    void ReleaseFromEvent(CUndoManager* undo) override { Unlink(undo); }
    void DeleteFromSong(CUndoManager* undo) override;
    using CEngraveTextCell::DeleteFromSong;
    bool GetEarliestAttackAtSlice(std::int32_t& tick) const override;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveInstrumentSoundChangeUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveInstrumentSoundChangeUndoSnapshot& s) {
        CEngraveTextCell::VisitSnapshotFields(visit, s);
        visit(m_pEvent, s.event);
    }

private:
    void MarkChanged();

    CEventInstrumentSoundChange* m_pEvent = nullptr;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
