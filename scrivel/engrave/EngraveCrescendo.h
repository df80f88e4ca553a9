/*
 * Offers the same two values in two ways: as plain integers through the kind and spread methods,
 * and through the link interface as a diminuendo flag and an opening. The link setters forward to
 * the plain ones, so both ways record the change before writing.
 */
#pragma once
// CEngraveCrescendo: a hairpin, kind 0 crescendo or 1 diminuendo, with its
// opening in page units. Reversed ends turn it into the other kind.
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/symbols/EngraveCrescendoLink.h"

namespace KE {

// Shared by the object and its snapshot, so both start from the same opening.
constexpr int kDefaultHairpinSpread = 128;

class CEngraveCrescendoUndoSnapshot : public CEngraveSpanningObjectUndoSnapshot {
public:
    int kind = 0;
    int spread = kDefaultHairpinSpread;
};

// The two members need matching entries in Serialize, CopyToTrack and VisitSnapshotFields; a new
// one left out there would be lost on saving, copying or undo.
class CEngraveCrescendo : public CEngraveSpanningObject,
                          public TEngraveSpanningLink<CEngraveCrescendoLink, CEngraveCrescendo> {
    DECLARE_SERIAL(CEngraveCrescendo)
public:
    KE_SPANNING_OBJECT_NAMES
    CEngraveCrescendo() = default;
    CEngraveCrescendo(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY);
    static CEngraveCrescendo* Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY);

    // The base record, the kind (a byte) and the spread (16-bit).
    void Serialize(CArchive& ar) override;
    CEngraveSpanningObject* CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) override;
    // Swapped ends also flip the kind.
    bool Normalize(CUndoManager* undo) override;

    int GetKind() const { return m_nKind; }
    int GetSpread() const { return m_nSpread; }
    void SetKind(CUndoManager* undo, int kind);
    void SetSpread(CUndoManager* undo, int spread);

    // ---- CEngraveCrescendoLink ----
    ESpanKind GetSpanKind() const override { return ESpanKind::Crescendo; }
    // Tests for exactly 1, so another stored value counts as a crescendo.
    bool IsDiminuendo() const override { return m_nKind == 1; }
    void SetDiminuendo(CUndoManager* undo, bool on) override { SetKind(undo, on ? 1 : 0); }
    LONG GetOpening() const override { return m_nSpread; }
    // Narrowed to int here and to 16 signed bits when stored, so openings should stay within
    // -32768 to 32767.
    void SetOpening(CUndoManager* undo, LONG opening) override { SetSpread(undo, int(opening)); }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveCrescendoUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    // One list of pairs serves both saving and restoring. Base fields are visited first, then each
    // member with its counterpart in the snapshot.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveCrescendoUndoSnapshot& s) {
        CEngraveSpanningObject::VisitSnapshotFields(visit, s);
        visit(m_nKind, s.kind);
        visit(m_nSpread, s.spread);
    }

protected:
    const char* DrawnClassName() const override { return "CCrescendo"; }

private:
    int m_nKind = 0;
    int m_nSpread = kDefaultHairpinSpread;
};

}  // namespace KE
