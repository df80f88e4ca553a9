#pragma once
// CEngraveNoteHead: the settings a user made for the look of one written
// piece of a note: an explicit spelling (a letter above the key's tonic) or
// an older relative enharmonic shift, a courtesy accidental, a finger
// position, the mark that the tie into the piece was the user's, and a
// note-head shape. The piece creates the record at the first such setting
// and owns it; the record is stored with the piece as 13 bytes.
#include <cstdint>

#include "platform/core/Object.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

// Flag word bits.
enum : int {
    kNoteHeadRelativeSpelling = 0x01,
    kNoteHeadFingerPosition = 0x04,
    kNoteHeadUserTie = 0x20,
    kNoteHeadExplicitSpelling = 0x40,
    kNoteHeadCourtesyAccidental = 0x80,
};

// The shape word of a record without a shape of its own: the chord's default.
constexpr int kNoteHeadDefaultShape = 13107;

// Undo state of a note-head record: every field of it; nothing is left out.
class CEngraveNoteHeadUndoSnapshot : public CUndoSnapshot {
public:
    int flags = 0;
    int spelling = 0;
    int spare = 0;
    int finger[2] = {0, 0};
    int spareWords[2] = {0, 0};
    int shape = kNoteHeadDefaultShape;
};

class CEngraveNoteHead : public CObject, public CUndoObj {
    DECLARE_SERIAL(CEngraveNoteHead)
public:
    CEngraveNoteHead() : CUndoObj(nullptr) {}
    explicit CEngraveNoteHead(CUndoManager* undo) : CUndoObj(undo) {}
    // A copy of every field of the source.
    CEngraveNoteHead(CUndoManager* undo, const CEngraveNoteHead& source);
    CEngraveNoteHead& operator=(const CEngraveNoteHead&) = delete;

    void Serialize(CArchive& ar) override;

    void SetSpellingLetter(CUndoManager* undo, int letter);
    // Clears both spelling bits; the value stays.
    void ClearSpelling(CUndoManager* undo);
    // With either spelling bit: the value and whether it is an explicit letter.
    bool GetSpelling(int& value, bool& isExplicit) const;
    // Only the lowest bit of `on` counts.
    void SetCourtesyAccidental(CUndoManager* undo, int on);
    void SetFingerPosition(CUndoManager* undo, int first, int second);
    bool GetFingerPosition(int& first, int& second) const;
    void ClearFingerPosition(CUndoManager* undo);
    void MarkUserTie(CUndoManager* undo);
    void ClearUserTie(CUndoManager* undo);
    void SetShape(CUndoManager* undo, int shape);

    int GetFlags() const { return m_flags; }
    bool HasFlag(int bit) const { return (m_flags & bit) != 0; }
    int GetSpellingValue() const { return m_spelling; }
    int GetShape() const { return m_shape; }
    // Nothing left that the record is kept for: no flag and the default shape.
    bool IsEmpty() const { return m_flags == 0 && m_shape == kNoteHeadDefaultShape; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveNoteHeadUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveNoteHeadUndoSnapshot& s) {
        visit(m_flags, s.flags);
        visit(m_spelling, s.spelling);
        visit(m_spare, s.spare);
        visit(m_finger, s.finger);
        visit(m_spareWords, s.spareWords);
        visit(m_shape, s.shape);
    }

private:
    int m_flags = 0;
    int m_spelling = 0;
    int m_spare = 0;
    int m_finger[2] = {0, 0};
    int m_spareWords[2] = {0, 0};
    int m_shape = kNoteHeadDefaultShape;
};

}  // namespace KE
