/*
 * Holds a trill's neighbour accidental and wavy-line flag and carries them through storage,
 * copying, splitting and undo. The ornament type is not stored separately but follows from the
 * flag. Setters call Touch before changing a field, and notes are altered only when SetAccidentals
 * is asked to apply the accidental.
 */
#include "scrivel/engrave/EngraveTrill.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveTrill, CEngraveOrnament, VERSIONABLE_SCHEMA | 600)

void CEngraveTrill::Serialize(CArchive& ar) {
    CEngraveOrnament::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(m_nAccidental) << BYTE(m_bWavyLine);
        return;
    }
    // Must read in the order and widths used for storing: a word, then a byte.
    m_nAccidental = ar.ReadWord();
    m_bWavyLine = ar.ReadByte();
}

CEngraveOrnament* CEngraveTrill::CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation&, const CLocation&,
                                             LONG shift) {
    // Maps anchor, start and end with the shift itself; the location arguments passed in are not
    // used. Without a track or a slice for the anchor nothing is created.
    if (!track) return nullptr;
    CTrackMeasureSlice* slice = SliceAt(undo, *track, MapToTrack(GetAnchorLocation(), *track, shift));
    if (!slice) return nullptr;
    auto* copy = new CEngraveTrill(undo, slice, MapToTrack(GetStartLocation(), *track, shift),
                                   MapToTrack(GetEndLocation(), *track, shift));
    // Passing false stores the accidental without adjusting the notes.
    copy->SetAccidentals(undo, m_nAccidental, kAccidentalNone, false);
    copy->SetWavyLine(undo, m_bWavyLine != 0);
    return copy;
}

bool CEngraveTrill::IsDisplayedAt(const CLocation& location, const CEngraveNote*, int& continuation) const {
    return IsAtStartOrMeasureStart(location, continuation);
}

bool CEngraveTrill::SplitAt(CUndoManager* undo, const CLocation& location) {
    return SplitInTwo(undo, location, [&](CTrackMeasureSlice* slice, const CLocation& from, const CLocation& to) {
        auto* half = new CEngraveTrill(undo, slice, from, to);
        half->SetAccidentals(undo, m_nAccidental, kAccidentalNone, false);
        half->SetWavyLine(undo, m_bWavyLine != 0);
    });
}

bool CEngraveTrill::GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const {
    noLower = true;
    noUpper = false;
    upper = m_nAccidental;
    lower = kAccidentalNone;
    return true;
}

// The lower accidental is ignored, in line with GetAccidentals, which reports that there is no
// lower neighbour.
void CEngraveTrill::SetAccidentals(CUndoManager* undo, int upper, int, bool apply) {
    Touch(undo);
    m_nAccidental = upper;
    if (apply) ApplyNeighbourAccidentals(undo);
}

int CEngraveTrill::GetMainPitch() const {
    CEngraveNote* main = GetMainNote();
    // Falls back to pitch 60 when there is no main note, so callers get a valid pitch in either
    // case.
    return main ? main->GetPitch() : 60;
}

void CEngraveTrill::SetWavyLine(CUndoManager* undo, bool on) {
    Touch(undo);
    m_bWavyLine = on ? 1 : 0;
    MarkMeasuresDirty();
}

// In semitones from the main note: the note itself up to a whole tone above, nothing below.
bool CEngraveTrill::GetAcceptedInterval(int& low, int& high) const {
    low = 0;
    high = 2;
    return true;
}

void CEngraveTrill::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveTrillUndoSnapshot&>(*snapshot));
}

}  // namespace KE
