/*
 * Stores, copies and edits a mordent, and answers which neighbour it uses. Nearly every answer
 * hangs on m_nType: kOrnamentMordentUp selects the upper neighbour, and the single m_nAccidental
 * serves whichever side is in use. The setters call Touch before they write, while the old values
 * are still in place.
 */
#include "scrivel/engrave/EngraveMordent.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveMordent, CEngraveOrnament, VERSIONABLE_SCHEMA | 600)

void CEngraveMordent::Serialize(CArchive& ar) {
    CEngraveOrnament::Serialize(ar);
    if (ar.IsStoring()) {
        // Accidental first, then type, one WORD each; the reading branch must keep this order.
        // Values must fit 0 to 65535 to come back unchanged.
        ar << WORD(m_nAccidental) << WORD(m_nType);
        return;
    }
    m_nAccidental = ar.ReadWord();
    m_nType = ar.ReadWord();
}

CEngraveOrnament* CEngraveMordent::CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor,
                                               const CLocation& endLimit, LONG shift) {
    CTrackMeasureSlice* slice = nullptr;
    CLocation start, end;
    // On failure nothing has been allocated, and the caller gets null.
    if (!PrepareCopy(undo, track, anchor, endLimit, shift, slice, start, end)) return nullptr;
    auto* copy = new CEngraveMordent(undo, slice, start, end);
    copy->SetOrnamentType(undo, m_nType);
    return copy;
}

bool CEngraveMordent::IsDisplayedAt(const CLocation& location, const CEngraveNote*, int& continuation) const {
    return IsAtStartOrMeasureStart(location, continuation);
}

void CEngraveMordent::SetOrnamentType(CUndoManager* undo, int type) {
    Touch(undo);
    m_nType = type;
}

bool CEngraveMordent::GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const {
    // For the upper mordent noLower is true and noUpper false; for the lower one the reverse. Both
    // outputs receive the same accidental, so the flags tell which one counts.
    noLower = m_nType == kOrnamentMordentUp;
    noUpper = m_nType == kOrnamentMordentDown;
    upper = lower = m_nAccidental;
    return true;
}

void CEngraveMordent::SetAccidentals(CUndoManager* undo, int upper, int lower, bool apply) {
    Touch(undo);
    // Only the upper type takes the first argument; any other type takes lower. The field is set
    // before ApplyNeighbourAccidentals, which is not passed the value.
    m_nAccidental = m_nType == kOrnamentMordentUp ? upper : lower;
    if (apply) ApplyNeighbourAccidentals(undo);
}

int CEngraveMordent::GetMainPitch() const {
    CEngraveNote* main = GetMainNote();
    // Without a main note the pitch falls back to 60, so callers never meet a null note.
    return main ? main->GetPitch() : 60;
}

bool CEngraveMordent::GetAcceptedInterval(int& low, int& high) const {
    // The interval runs from 0 to 2 for the upper type and from -2 to 0 otherwise, so 0 is always
    // accepted.
    low = m_nType == kOrnamentMordentUp ? 0 : -2;
    high = m_nType == kOrnamentMordentUp ? 2 : 0;
    return true;
}

void CEngraveMordent::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveMordentUndoSnapshot&>(*snapshot));
}

}  // namespace KE
