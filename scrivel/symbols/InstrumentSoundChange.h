#pragma once
// CInstrumentSoundChange: the text cell (kind 7) where a track changes its
// sound: a program change (the instrument-change sign), a key switch ("ks" and
// a note) or a channel change ("ch" and its number), with an optional label.
// A part may hide the signs; the labels stay.
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/TextCell.h"

namespace KE {

class CEngraveSoundChangeLink;

class CInstrumentSoundChange : public CTextCell {
    DECLARE_DYNAMIC(CInstrumentSoundChange)

public:
    COndrelPtr* CreatePtr() override;
    CInstrumentSoundChange(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                           CEngraveSoundChangeLink* engraved);

    static CInstrumentSoundChange* AddInstrumentSoundChange(CScore& score, CTrack* track, const CLocation& location);
    static CInstrumentSoundChange* FindInstrumentSoundChange(CScore& score, CTrack* track, LONG measure,
                                                             const CSlice& slice);

    CEngraveSoundChangeLink* GetSoundChange() const;
    LONG GetMode() const;
    void SetMode(LONG mode);
    void GetBankProgram(LONG& bank, LONG& program) const;
    void SetBankProgram(LONG bank, LONG program);
    LONG GetKeySwitchNote() const;
    void SetKeySwitchNote(LONG note);
    LONG GetChannel() const;
    void SetChannel(LONG channel);
    std::string GetLabelText() const { return GetTextPtr(); }
    void SetLabelText(const std::string& text) { SetText(text); }
    void CopySettingsFrom(const CInstrumentSoundChange& other);
    // Moves the change to the next (or previous) time column of its measure
    // when no change of the track stands there; true when it moved.
    bool MoveToNeighbourSlice(bool forward);
    // "ks " and the note's name for key switches, else "ch " and the channel from 1.
    std::string GetModeLabel() const;
    // The part hides the signs (the application's answer; true without one).
    bool SignsHidden() const;

    // ---- text and cell ----
    bool IsTextOnly() const override { return SignsHidden(); }
    int GetFontPurpose() const override { return 17; }
    LONG GetAlignment() const override { return kTextLeft; }
    bool IsMultiLine() const override { return false; }
    LONG GetKind() const override { return kSoundChangeKind; }
    std::string GetTypeName() const override { return "Instrument Sound Change"; }
    CMidiEvent* GetEvent() const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;
};

// The handle to a sound change: track, measure, slice.
class CInstrumentSoundChangePtr : public CMarkCellPtr {
public:
    using CMarkCellPtr::CMarkCellPtr;
    COndrelPtr* Clone() const override { return new CInstrumentSoundChangePtr(*this); }
};

}  // namespace KE
