/*
 * Holds one piece's note-head settings as a flag word plus values, and stores and restores them. A
 * flag decides whether its value counts, so clearing a setting drops the bit and leaves the old
 * value behind. Setters call PrepareModify before they touch a field, because undo needs the state
 * from before the change.
 */
#include "scrivel/engrave/EngraveNoteHead.h"

#include "platform/core/Archive.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveNoteHead, CObject, VERSIONABLE_SCHEMA | 600)

CEngraveNoteHead::CEngraveNoteHead(CUndoManager* undo, const CEngraveNoteHead& source)
    : CObject(),
      CUndoObj(undo),
      m_flags(source.m_flags),
      m_spelling(source.m_spelling),
      m_spare(source.m_spare),
      m_finger{source.m_finger[0], source.m_finger[1]},
      m_spareWords{source.m_spareWords[0], source.m_spareWords[1]},
      m_shape(source.m_shape) {}

void CEngraveNoteHead::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The casts fix the stored widths: 2+2+1+1+1+2+2+2 = 13 bytes. Loading must read in this
        // same order.
        ar << WORD(m_flags) << std::int16_t(m_spelling) << BYTE(m_spare) << BYTE(m_finger[0]) << BYTE(m_finger[1])
           << std::int16_t(m_spareWords[0]) << std::int16_t(m_spareWords[1]) << WORD(m_shape);
        return;
    }
    // The stored schema decides the layout: 445 has neither the extra word nor a shape, 450 only
    // the extra word, 470 both, 600 only the shape. The extra word is read and dropped to keep the
    // later fields aligned.
    const int v = GetStoredSchema(ar);
    m_flags = ar.ReadWord();
    m_spelling = ar.ReadShort();
    // A word that the records of some older files carry here.
    if (v < 445 || (v >= 446 && v <= 480)) ar.ReadWord();
    m_spare = ar.ReadByte();
    m_finger[0] = ar.ReadByte();
    m_finger[1] = ar.ReadByte();
    m_spareWords[0] = ar.ReadShort();
    m_spareWords[1] = ar.ReadShort();
    m_shape = v >= 456 ? ar.ReadWord() : kNoteHeadDefaultShape;
}

// A relative bit already set stays set; GetSpelling still reports an explicit letter.
void CEngraveNoteHead::SetSpellingLetter(CUndoManager* undo, int letter) {
    PrepareModify(undo);
    m_flags |= kNoteHeadExplicitSpelling;
    m_spelling = letter;
}

void CEngraveNoteHead::ClearSpelling(CUndoManager* undo) {
    PrepareModify(undo);
    m_flags &= ~(kNoteHeadExplicitSpelling | kNoteHeadRelativeSpelling);
}

// Both outputs are written even when the result is false, so callers must test the result.
bool CEngraveNoteHead::GetSpelling(int& value, bool& isExplicit) const {
    value = m_spelling;
    isExplicit = HasFlag(kNoteHeadExplicitSpelling);
    return HasFlag(kNoteHeadExplicitSpelling | kNoteHeadRelativeSpelling);
}

void CEngraveNoteHead::SetCourtesyAccidental(CUndoManager* undo, int on) {
    PrepareModify(undo);
    // For example, 3 sets the flag and 2 clears it.
    if (on & 1)
        m_flags |= kNoteHeadCourtesyAccidental;
    else
        m_flags &= ~kNoteHeadCourtesyAccidental;
}

void CEngraveNoteHead::SetFingerPosition(CUndoManager* undo, int first, int second) {
    PrepareModify(undo);
    // Kept to the byte that is stored: 256 becomes 0.
    m_finger[0] = first & 0xFF;
    m_finger[1] = second & 0xFF;
    m_flags |= kNoteHeadFingerPosition;
}

// Without the flag the outputs are left untouched.
bool CEngraveNoteHead::GetFingerPosition(int& first, int& second) const {
    if (!HasFlag(kNoteHeadFingerPosition)) return false;
    first = m_finger[0];
    second = m_finger[1];
    return true;
}

void CEngraveNoteHead::ClearFingerPosition(CUndoManager* undo) {
    PrepareModify(undo);
    m_flags &= ~kNoteHeadFingerPosition;
}

void CEngraveNoteHead::MarkUserTie(CUndoManager* undo) {
    PrepareModify(undo);
    m_flags |= kNoteHeadUserTie;
}

void CEngraveNoteHead::ClearUserTie(CUndoManager* undo) {
    PrepareModify(undo);
    m_flags &= ~kNoteHeadUserTie;
}

void CEngraveNoteHead::SetShape(CUndoManager* undo, int shape) {
    PrepareModify(undo);
    // Masked to the stored word. Setting kNoteHeadDefaultShape lets IsEmpty hold again once no
    // flag is left.
    m_shape = shape & 0xFFFF;
}

// The cast relies on the snapshot coming from this class's CreateSnapshot.
void CEngraveNoteHead::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveNoteHeadUndoSnapshot&>(*snapshot));
}

}  // namespace KE
