#pragma once
// CEngraveShape: a line shape: kind 0 solid, 1 dotted, 2 dashed, 3 and
// above wavy, 5 "Gliss.", 6 "Port."; a non-zero link makes it a line
// between two dynamic marks.
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/symbols/EngraveShapeLink.h"

namespace KE {

class CEngraveShapeUndoSnapshot : public CEngraveSpanningObjectUndoSnapshot {
public:
    int kind = 0;
    int link = 0;
};

class CEngraveShape : public CEngraveSpanningObject, public TEngraveSpanningLink<CEngraveShapeLink, CEngraveShape> {
    DECLARE_SERIAL(CEngraveShape)
public:
    KE_SPANNING_OBJECT_NAMES
    CEngraveShape() = default;
    CEngraveShape(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY);
    static CEngraveShape* Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY);

    // One word, the kind in the low byte and the link coded in the high byte
    // (1, 2, 3 as 8, 15, 16; none as 255); files of version 612 and later
    // follow it with the link in full, which replaces the coded one.
    void Serialize(CArchive& ar) override;
    // The copy has no link.
    CEngraveSpanningObject* CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) override;

    int GetKind() const { return m_nKind; }
    int GetDynamicLink() const { return m_nLink; }
    void SetKind(CUndoManager* undo, int kind);
    void SetDynamicLink(CUndoManager* undo, int link);

    // ---- CEngraveShapeLink ----
    ESpanKind GetSpanKind() const override { return ESpanKind::Shape; }
    LONG GetShapeStyle() const override { return m_nKind; }
    void SetShapeStyle(CUndoManager* undo, LONG style) override { SetKind(undo, int(style)); }
    LONG GetShapeAnchor() const override { return m_nLink; }
    void SetShapeAnchor(CUndoManager* undo, LONG anchor) override { SetDynamicLink(undo, int(anchor)); }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveShapeUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveShapeUndoSnapshot& s) {
        CEngraveSpanningObject::VisitSnapshotFields(visit, s);
        visit(m_nKind, s.kind);
        visit(m_nLink, s.link);
    }

protected:
    const char* DrawnClassName() const override { return "CShape"; }

private:
    int m_nKind = 0;
    int m_nLink = 0;
};

}  // namespace KE
