/*
 * Holds a turn's type and its upper and lower accidentals, and answers what the shared ornament
 * code asks about them. Setters call Touch before changing a field. One type has its own rule for
 * deleting figure notes; the rest is left to the base class.
 */
#include "scrivel/engrave/EngraveTurn.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveTurn, CEngraveOrnament, VERSIONABLE_SCHEMA | 600)

void CEngraveTurn::Serialize(CArchive& ar) {
    CEngraveOrnament::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(m_nUpper) << WORD(m_nLower) << WORD(m_nType);
        return;
    }
    // The three words must be read in the order they are stored: upper, lower, type.
    m_nUpper = ar.ReadWord();
    m_nLower = ar.ReadWord();
    m_nType = ar.ReadWord();
}

CEngraveOrnament* CEngraveTurn::CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor,
                                            const CLocation& endLimit, LONG shift) {
    CTrackMeasureSlice* slice = nullptr;
    CLocation start, end;
    if (!PrepareCopy(undo, track, anchor, endLimit, shift, slice, start, end)) return nullptr;
    auto* copy = new CEngraveTurn(undo, slice, start, end);
    copy->SetOrnamentType(undo, m_nType);
    return copy;
}

bool CEngraveTurn::IsDisplayedAt(const CLocation& location, const CEngraveNote*, int& continuation) const {
    return IsAtStartOrMeasureStart(location, continuation);
}

void CEngraveTurn::SetOrnamentType(CUndoManager* undo, int type) {
    Touch(undo);
    m_nType = type;
}

bool CEngraveTurn::GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const {
    noLower = noUpper = false;
    upper = m_nUpper;
    lower = m_nLower;
    return true;
}

void CEngraveTurn::SetAccidentals(CUndoManager* undo, int upper, int lower, bool apply) {
    Touch(undo);
    m_nUpper = upper;
    m_nLower = lower;
    // Both fields are set before the notes are adjusted, so the adjustment can work from the new
    // values.
    if (apply) ApplyNeighbourAccidentals(undo);
}

int CEngraveTurn::GetMainPitch() const {
    CEngraveNote* main = GetMainNote();
    // Pitch 60 stands in when no main note is found.
    return main ? main->GetPitch() : 60;
}

CEngraveNote* CEngraveTurn::GetMainNote() const { return GetNthNote(IsMainNoteFirst()); }

bool CEngraveTurn::DeleteFigureNote(CUndoManager* undo, CEngraveNote* note, const CEngraveNote* mainNote) {
    if (m_nType == kOrnamentTurnAtNote && mainNote && note && !note->GetPrevPiece()) {
        const int above = int(note->GetPitch()) - int(mainNote->GetPitch());
        // For a turn at the note, an upper neighbour starting exactly at the ornament's start
        // belongs to the figure. With a main note of 60, a 61 or 62 starting there is deleted; a
        // 59, or a 62 starting later, goes to the base class rule.
        if ((above == 1 || above == 2) && note->GetFirstPiece()->GetStartLocation() == GetStartLocation()) {
            note->DeleteNote(undo);
            return true;
        }
    }
    return CEngraveOrnament::DeleteFigureNote(undo, note, mainNote);
}

// In semitones from the main note: up to a whole tone either way, as a turn uses both neighbours.
bool CEngraveTurn::GetAcceptedInterval(int& low, int& high) const {
    low = -2;
    high = 2;
    return true;
}

void CEngraveTurn::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on the snapshot being a CEngraveTurnUndoSnapshot; passing another kind would
    // be undefined.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveTurnUndoSnapshot&>(*snapshot));
}

}  // namespace KE
