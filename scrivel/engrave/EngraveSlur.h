#pragma once
// CEngraveSlur: a slur with two control points (x offset from their end
// point, y in page units), the end points' offsets from their default
// heights and each control point's height over its end point. Files before
// 483 kept the control points as song locations; such a slur converts them
// at its first layout.
#include "platform/core/Point.h"
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/symbols/EngraveSlurLink.h"

namespace KE {

class CConductor;

// The numerator that marks a control location held as ticks from the start.
constexpr LONG kSlurTickOffsetForm = 30004;

class CEngraveSlurUndoSnapshot : public CEngraveSpanningObjectUndoSnapshot {
public:
    int oldFormat = 0;
    CLocation control1, control2;
    int oldX1 = 0, oldX2 = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int startOffset = 0, endOffset = 0;
    int height1 = 0, height2 = 0;
};

class CEngraveSlur : public CEngraveSpanningObject, public TEngraveSpanningLink<CEngraveSlurLink, CEngraveSlur> {
    DECLARE_SERIAL(CEngraveSlur)
public:
    KE_SPANNING_OBJECT_NAMES
    CEngraveSlur() = default;
    CEngraveSlur(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY);
    static CEngraveSlur* Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY);

    // The base record, then eight 16-bit control values; files before 483
    // hold the control locations with their x and y instead.
    void Serialize(CArchive& ar) override;
    CEngraveSpanningObject* CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) override;

    // which non-zero: control point 1.
    CPoint GetControlPointOf(int which) const;
    void SetControlPointOf(CUndoManager* undo, int which, int x, int y);
    void ShiftControlPointY(CUndoManager* undo, int which, int delta);
    // Control point 1 lies above the start.
    bool IsCurvedUp() const;
    // End points at their defaults plus the offsets, control points at their heights over them.
    void PlaceEndPoints(int defaultStartY, int defaultEndY, bool doStart, bool doEnd);
    // The inverse: offsets and heights from the current points.
    void StoreEndPointOffsets(int defaultStartY, int defaultEndY, bool doStart, bool doEnd);
    // Old control locations into offsets, given the horizontal distance from
    // the start to control location 1 and from control location 2 to the end.
    void ConvertOldControlPoints(LONG startToControl1, LONG control2ToEnd);
    int IsOldFormat() const { return m_bOldFormat; }
    int GetStartOffset() const { return m_nStartOffset; }
    int GetEndOffset() const { return m_nEndOffset; }
    int GetControlHeight(int which) const { return which ? m_nHeight1 : m_nHeight2; }
    const CLocation& GetControlLocation(int which) const { return which ? m_control1 : m_control2; }

    virtual void RecordForUndo(CUndoManager* undo) { PrepareModify(undo); }
    // Control locations as ticks from the start, kept across time edits.
    virtual void MakeControlsRelative(CUndoManager* undo, const CConductor& conductor);
    virtual void MakeControlsAbsolute(CUndoManager* undo, const CConductor& conductor);

    // ---- CEngraveSlurLink ----
    ESpanKind GetSpanKind() const override { return ESpanKind::Slur; }
    // Index 0 is control point 1.
    CPoint GetControlPoint(int index) const override { return GetControlPointOf(index == 0); }
    void SetControlPoint(CUndoManager* undo, int index, CPoint point) override {
        SetControlPointOf(undo, index == 0, int(point.x), int(point.y));
    }
    // Gaps are the end offsets; arches the end's height over its control point.
    void GetGapsAndArches(LONG& startGap, LONG& endGap, LONG& startArch, LONG& endArch) const override;
    void SetGapsAndArches(CUndoManager* undo, LONG startGap, LONG endGap, LONG startArch, LONG endArch) override;
    bool HasOldControlLocations() const override { return m_bOldFormat != 0; }
    void GetOldControlLocations(CLocation& first, CLocation& second) const override;
    void ConvertOldControlLocations(LONG startToFirst, LONG secondToEnd) override {
        ConvertOldControlPoints(startToFirst, secondToEnd);
    }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveSlurUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveSlurUndoSnapshot& s) {
        CEngraveSpanningObject::VisitSnapshotFields(visit, s);
        visit(m_bOldFormat, s.oldFormat);
        visit(m_control1, s.control1);
        visit(m_control2, s.control2);
        visit(m_nOldX1, s.oldX1);
        visit(m_nOldX2, s.oldX2);
        visit(m_nX1, s.x1);
        visit(m_nY1, s.y1);
        visit(m_nX2, s.x2);
        visit(m_nY2, s.y2);
        visit(m_nStartOffset, s.startOffset);
        visit(m_nEndOffset, s.endOffset);
        visit(m_nHeight1, s.height1);
        visit(m_nHeight2, s.height2);
    }

protected:
    const char* DrawnClassName() const override { return "CSlur"; }

private:
    int m_bOldFormat = 0;
    CLocation m_control1;
    CLocation m_control2;
    int m_nOldX1 = 0;
    int m_nOldX2 = 0;
    int m_nX1 = 0;
    int m_nY1 = 0;
    int m_nX2 = 0;
    int m_nY2 = 0;
    int m_nStartOffset = 0;
    int m_nEndOffset = 0;
    int m_nHeight1 = 0;
    int m_nHeight2 = 0;
};

}  // namespace KE
