#pragma once
// CEngraveInstrumentSoundChange: the written side of a sound change, a text
// cell bound one to one to a CEventInstrumentSoundChange of the track's
// stream (the cell points at its event, the event back at the cell). The
// cell's text is the user's label; the sound itself lives in the event.
#include <cstdint>

#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/symbols/EngraveSoundChangeLink.h"

namespace KE {

class CEventInstrumentSoundChange;

// Undo state of a sound-change cell: the text cell's, then its event (the
// event's own snapshot keeps the sound). Left out: the drawn twin (run-time).
class CEngraveInstrumentSoundChangeUndoSnapshot : public CEngraveTextCellUndoSnapshot {
public:
    CEventInstrumentSoundChange* event = nullptr;
};

// The drawn sound change reaches the cell through the sound-change link,
// whose text-link part is the text cell's over again: every operation of
// the two is answered once, here, so both parts agree.
class CEngraveInstrumentSoundChange : public CEngraveTextCell, public CEngraveSoundChangeLink, public CEventEngraving {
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
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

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
    bool GetEarliestAttackAtSlice(std::int32_t& tick) const override;

    // ---- the drawn sound change's link (mode: the event's kind) ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    // Takes the event with it.
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override { return CEngraveTextCell::GetSliceLocation(location); }
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    ETextCellKind GetTextKind() const override { return ETextCellKind::SoundChange; }
    std::string GetText() const override { return CEngraveTextCell::GetText(); }
    void SetText(CUndoManager* undo, const std::string& text) override { CEngraveTextCell::SetText(undo, text); }
    LONG GetFontIndex() const override { return GetFont(); }
    void SetFontIndex(CUndoManager* undo, LONG index) override { SetFont(undo, index); }
    LONG GetHiddenFlag() const override { return IsHiddenCell(); }
    void SetHiddenFlag(CUndoManager* undo, LONG value) override { SetHidden(undo, int(value)); }
    LONG GetStyle() const override { return 0; }
    void SetStyle(CUndoManager*, LONG) override {}
    void SetVerse(CUndoManager* undo, LONG verse, const std::string& text) override {
        CEngraveTextCell::SetVerse(undo, verse, text);
    }
    CMidiEvent* GetChangeEvent() const override;
    LONG GetMode() const override { return GetKind(); }
    void SetMode(CUndoManager* undo, LONG mode) override { SetKind(undo, mode); }
    void GetBankProgram(LONG& bank, LONG& program) const override { GetBankAndProgram(bank, program); }
    void SetBankProgram(CUndoManager* undo, LONG bank, LONG program) override {
        SetBankAndProgram(undo, bank, program);
    }
    LONG GetKeySwitchNote() const override { return GetKeySwitch(); }
    void SetKeySwitchNote(CUndoManager* undo, LONG note) override { SetKeySwitch(undo, note); }
    LONG GetChannel() const override { return GetChannelSwitch(); }
    void SetChannel(CUndoManager* undo, LONG channel) override { SetChannelSwitch(undo, channel); }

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
