/*
 * Shows and edits the place where a track changes its sound. The settings live in the engraved
 * sound change, which GetSoundChange fetches anew on each access; the mode decides which of them
 * counts: bank and program for 0, key switch note for 1, channel for 2. SignsHidden is asked at
 * each measuring and drawing, and both stack the same two parts, the sign or mode label on top and
 * the user's label below. A change in layout here has to be made in GetBounds and DrawSelf
 * together.
 */
#include "scrivel/symbols/InstrumentSoundChange.h"

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PitchName.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveSoundChangeLink.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CInstrumentSoundChange, CTextCell)

namespace {
// Engine host request: the current part hides instrument sound changes.
constexpr int kHostHideSoundChanges = 5;
// Room left around the sign or mode label in the bounds; the program change sign is also drawn
// this far to the right.
constexpr LONG kMargin = 16;
}  // namespace

CInstrumentSoundChange::CInstrumentSoundChange(CUndoManager* undo, CScore* score, CTrack* track, LONG measure,
                                               const CSlice& slice, CEngraveSoundChangeLink* engraved)
    : CTextCell(score, track, measure, slice) {
    // Callers such as AddInstrumentSoundChange pass null and leave it to the services to supply
    // the engraved change for this track and location. Without services the link stays null, and
    // Enter receives that null.
    if (!engraved) {
        CEngraveServices* services = CEngraveServices::Get();
        engraved = services ? services->FindSoundChange(track, CLocation(measure, slice), undo, true) : nullptr;
    }
    Enter(engraved, ETextCellKind::SoundChange);
}

CInstrumentSoundChange* CInstrumentSoundChange::AddInstrumentSoundChange(CScore& score, CTrack* track,
                                                                         const CLocation& location) {
    CUndoManager* undo = score.GetSongOfScore() ? score.GetSongOfScore()->GetEnabledUndoManager() : nullptr;
    auto* change = new CInstrumentSoundChange(undo, &score, track, location.m_measure, location.m_slice, nullptr);
    // A cell that found no measure cannot be shown, so it is deleted and the caller gets null. The
    // selection is touched only after this test.
    if (!change->GetMeasure()) {
        change->DeleteHierarchy(false, true, 0, 0);
        return nullptr;
    }
    score.SelectObjectIfAllowed(change);
    return change;
}

CInstrumentSoundChange* CInstrumentSoundChange::FindInstrumentSoundChange(CScore& score, CTrack* track, LONG measure,
                                                                          const CSlice& slice) {
    // The static cast relies on the runtime class handed to FindCellAt, which must stay the same
    // class as the cast's.
    return static_cast<CInstrumentSoundChange*>(
        FindCellAt(score, track, measure, slice, kSoundChangeKind, RUNTIME_CLASS(CInstrumentSoundChange)));
}

// Null when no engraved text is linked or it is of another type. The getters then answer 0 and the
// setters do nothing.
CEngraveSoundChangeLink* CInstrumentSoundChange::GetSoundChange() const {
    return dynamic_cast<CEngraveSoundChangeLink*>(GetEngravedText());
}

LONG CInstrumentSoundChange::GetMode() const {
    CEngraveSoundChangeLink* change = GetSoundChange();
    const LONG mode = change ? change->GetMode() : 0;
    // A stored mode outside 0 to 2 reads as 0, a program change, so the code below can treat
    // everything but 0 and 1 as a channel change.
    return mode >= 0 && mode <= 2 ? mode : 0;
}

void CInstrumentSoundChange::SetMode(LONG mode) {
    if (CEngraveSoundChangeLink* change = GetSoundChange()) change->SetMode(GetSongUndoManager(), mode);
}

void CInstrumentSoundChange::GetBankProgram(LONG& bank, LONG& program) const {
    // Cleared first, so the caller gets 0 and 0 when there is no engraved change.
    bank = program = 0;
    if (CEngraveSoundChangeLink* change = GetSoundChange()) change->GetBankProgram(bank, program);
}

void CInstrumentSoundChange::SetBankProgram(LONG bank, LONG program) {
    if (CEngraveSoundChangeLink* change = GetSoundChange()) change->SetBankProgram(GetSongUndoManager(), bank, program);
}

LONG CInstrumentSoundChange::GetKeySwitchNote() const {
    CEngraveSoundChangeLink* change = GetSoundChange();
    return change ? change->GetKeySwitchNote() : 0;
}

void CInstrumentSoundChange::SetKeySwitchNote(LONG note) {
    if (CEngraveSoundChangeLink* change = GetSoundChange()) change->SetKeySwitchNote(GetSongUndoManager(), note);
}

LONG CInstrumentSoundChange::GetChannel() const {
    CEngraveSoundChangeLink* change = GetSoundChange();
    return change ? change->GetChannel() : 0;
}

void CInstrumentSoundChange::SetChannel(LONG channel) {
    if (CEngraveSoundChangeLink* change = GetSoundChange()) change->SetChannel(GetSongUndoManager(), channel);
}

void CInstrumentSoundChange::CopySettingsFrom(const CInstrumentSoundChange& other) {
    SetText(other.GetTextPtr());
    // The stored font indices are copied, not the effective fonts that GetFontIndex might work out
    // from them.
    if (CEngraveTextLink* text = GetEngravedText())
        if (CEngraveTextLink* from = other.GetEngravedText())
            text->SetFontIndex(GetSongUndoManager(), from->GetFontIndex());
    const LONG mode = other.GetMode();
    SetMode(mode);
    // Only the values that belong to the mode are copied. For a key switch the target's bank,
    // program and channel stay as they were.
    if (mode == 0) {
        LONG bank = 0, program = 0;
        other.GetBankProgram(bank, program);
        SetBankProgram(bank, program);
    } else if (mode == 1) {
        SetKeySwitchNote(other.GetKeySwitchNote());
    } else {
        SetChannel(other.GetChannel());
    }
}

// Moves by making a new change at the neighbour column, copying the settings and then removing
// this one. The caller must not go on using this object after true; the new one has taken its
// place.
bool CInstrumentSoundChange::MoveToNeighbourSlice(bool forward) {
    CVerticalSlice* own = GetVerticalSlice();
    CVerticalMeasure* vm = own ? own->GetVerticalMeasure() : nullptr;
    CScore* score = FindScore();
    if (!vm || !score) return false;
    CVerticalSlice* target = forward ? vm->GetNextSlice(own) : vm->GetPreviousSlice(own);
    // The neighbour must be a real time position, and since it comes from the same vertical
    // measure, the change does not cross a barline.
    if (!target || !target->IsRealPosition()) return false;
    for (CVerticalObject* o = target->GetFirstObject(); o; o = o->GetNextInSlice())
        if (o->IsKindOf(RUNTIME_CLASS(CInstrumentSoundChange)) && o->GetTrack() == GetTrack()) return false;
    // Cleared before adding, because AddInstrumentSoundChange selects the new change where
    // allowed.
    score->ClearSelection(false);
    const CLocation at(vm->GetMeasureIndex(), target->GetPosition());
    CInstrumentSoundChange* moved = AddInstrumentSoundChange(*score, GetTrack(), at);
    if (!moved) return false;
    moved->CopySettingsFrom(*this);
    // Last, since the copy above still reads this object. If adding failed, the function has
    // already returned and the original stays in place.
    OnRemoved();
    return true;
}

std::string CInstrumentSoundChange::GetModeLabel() const {
    if (GetMode() == 1) {
        std::string name;
        // Masking keeps the note within 0 to 127: a stored 188 is named as note 60.
        FormatPitchShort(BYTE(GetKeySwitchNote() & 0x7F), name);
        return "ks " + name;
    }
    // Channels are stored from 0 and shown from 1, so a stored 9 reads "ch 10".
    return "ch " + std::to_string(GetChannel() + 1);
}

bool CInstrumentSoundChange::SignsHidden() const {
    // The host writes the flag; without a host the signs count as hidden.
    int hidden = 1;
    CallEngineHost(kHostHideSoundChanges, &hidden);
    return hidden != 0;
}

CMidiEvent* CInstrumentSoundChange::GetEvent() const {
    CEngraveSoundChangeLink* change = GetSoundChange();
    return change ? change->GetChangeEvent() : nullptr;
}

void CInstrumentSoundChange::GetBounds(CRect& bounds, COndrelDC* odc, LONG, bool) const {
    bounds = CRect();
    CScrivelDC* dc = FindScrivelDC(odc);
    const LONG font = GetGlobalFont();
    if (!dc) return;
    const bool hidden = SignsHidden();
    const std::string label = GetTextPtr();
    if (hidden && label.empty()) return;
    CRect r;
    if (!hidden) {
        // The sign also stands in for the mode label when there is no font to measure with.
        if (GetMode() == 0 || font < 0)
            r = dc->GetInstrumentChangeBounds(CPoint(0, 0));
        else
            r = dc->MeasureSymbolText(GetModeLabel(), 0, 0, font, dc->GetFontSize(), 0);
        r.InflateRect(kMargin, kMargin);
    }
    if (!label.empty() && font >= 0) {
        const CRect t = dc->MeasureSymbolText(label, 0, 0, font, dc->GetFontSize(), 0);
        // The label goes below, so it adds its full height but widens the box only where it is
        // longer. A sign of 100 by 60 grows to x -16 to 116 and y -16 to 76 with the margin; a
        // label of 150 by 40 then moves the right edge to 134 and the bottom to 116.
        r.bottom += t.Height();
        r.right = std::max(r.right, r.left + t.Width());
    }
    // Shifts the box left by half a notehead, matching the -w in DrawSelf.
    r.OffsetRect(-dc->Metrics().noteheadWidthLogical / 2, 0);
    bounds = r;
}

void CInstrumentSoundChange::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked)) return;
    const bool hidden = SignsHidden();
    const std::string label = GetTextPtr();
    if (hidden && label.empty()) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const LONG font = GetGlobalFont();
    const LONG w = dc.Metrics().noteheadWidthLogical / 2;
    const DWORD state = m_state;
    LONG labelTop = 0;
    if (!hidden) {
        if (GetMode() == 0) {
            // The guard lives only in this block, so the music text mode does not reach the label
            // drawn below.
            CDrawModeGuard mode(dc, EDrawMode::MusicText);
            dc.DrawInstrumentChange(CPoint(kMargin - w, 0), &state);
            labelTop = dc.GetInstrumentChangeBounds(CPoint(kMargin - w, 0)).bottom;
        } else if (font >= 0) {
            const CRect r = dc.MeasureSymbolText(GetModeLabel(), 0, 0, font, dc.GetFontSize(), 0);
            // Drawing at -r.top brings the top of the text to y 0. With a measured top of -50 and
            // bottom of 10 it is drawn at y 50 and fills 0 to 60, and the label starts at 60.
            dc.DrawSymbolText(GetModeLabel(), -w, -r.top, font, dc.GetFontSize(), 0, &state);
            labelTop = r.Height();
        }
    }
    if (!label.empty() && font >= 0) {
        const CRect t = dc.MeasureSymbolText(label, 0, 0, font, dc.GetFontSize(), 0);
        dc.DrawSymbolText(label, -w, labelTop - t.top, font, dc.GetFontSize(), 0, &state);
    }
}

void CInstrumentSoundChange::AccumulateSides(CAccumulateSide& info) {
    CRect r;
    GetBounds(r, info.m_dc, 0, false);
    // A change with hidden signs and no label has empty bounds and claims no room beside its
    // neighbours.
    if (!r.IsRectEmpty()) info.AddRect(r.left, r.top, r.right, r.bottom);
}

COndrelPtr* CInstrumentSoundChange::CreatePtr() { return new CInstrumentSoundChangePtr(this); }

}  // namespace KE
