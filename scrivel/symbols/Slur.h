#pragma once
// CSlur: the curved, tapered band between two notes, one cubic Bezier curve
// from the start point through two control points to the end point. The
// control points are stored on the engraved slur as offsets from their ends;
// a slur over a system break draws in each system the part of one virtual
// curve as wide as the whole slur would be there, clipped at the system.
#include <array>

#include "scrivel/symbols/SpanningObject.h"

namespace KE {

class CChord;
class CEngraveSlurLink;

// Where a slur goes over its notes.
enum class ESlurPlacement { Above = 1, Below = 2, Automatic = 3 };

// All that places a slur: what the slur tool's move and bow commands read,
// change and write back. Control points are in the engraved slur's terms (x
// offset from their end, height from the start staff's top).
struct CSlurGeometry {
    CTrack* track = nullptr;
    CLocation start;
    LONG startX = 0, startY = 0;
    CPoint control1, control2;
    CLocation end;
    LONG endX = 0, endY = 0;
};

class CSlur : public CSpanningObject {
    DECLARE_DYNAMIC(CSlur)

public:
    // The farthest a default control point lies from its end's height.
    static constexpr LONG kMaxDefaultArch = 144;

    CSlur(CSystem& system, CEngraveSpanningLink* engraved);

    // The default control points of a slur of width w between heights ys and
    // ye: 60 % of the width from each end, 67.5 degrees off the horizontal,
    // tilted by a quarter of the span's slope, at most 144 units from its end.
    static void DefaultControlPoints(LONG width, LONG ys, LONG ye, bool above, CPoint& first, CPoint& second);

    CEngraveSlurLink& Slur() const;
    bool IsAbove() const;
    // Start point, control point 1, control point 2, end point, in system coordinates.
    std::array<CPoint, 4> GetCurve(COndrelDC* dc) const;
    // Distance between the two ends in this system's scale.
    LONG GetWidth() const;
    // Recomputes the control points for the width (undoable; UI thread: it changes song data).
    void SetDefaultControlPoints(LONG width, bool above);
    // Stores the gaps and arches from the current shape.
    void RecordGaps();
    // Each end at its chord's extreme plus its gap, each control point at its
    // end's height plus its arch.
    void FollowNotes(COndrelDC* dc);
    // The chords at the two ends (nearest ones; for a slur above the lower
    // voice is preferred, below the upper, as the lookup has it).
    void GetEndChords(CChord*& start, CChord*& end) const;
    // Anchors the slur above or below two chords and gives it the default curve.
    void Relayout(COndrelDC* dc, CChord* first, const CLocation& firstAt, CChord* second, const CLocation& secondAt,
                  ESlurPlacement placement);
    // The end moves to the last note of the slur's voice after the start in the
    // start's measure, else to the next measure's start.
    void ExtendToPhrase();
    // Re-anchors the ends to the nearest attacks of the slur's voice in their
    // measures and to their chords' extremes, then the default curve for the width.
    void Refit(COndrelDC* dc, LONG width);
    CSlurGeometry GetSlurGeometry() const;
    // Moves the start (not selecting it), makes the geometry's track the end
    // track, sets both ends and control points, then records the gaps.
    void SetSlurGeometry(const CSlurGeometry& geometry);

    // ---- CSpanningObject ----
    LONG GetKindRow() const override { return 11; }
    // The control point at the moved end moves with it.
    bool MoveEndToMeasure(bool end, bool previous) override;
    CSpanningObject* MakeContinuation(CSystem& system) override;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Slur"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool SelectsByRectangle() const override { return false; }
    void DrawSelf(COndrelDC* dc) override;
    LONG GetHandleCount() const override { return 4; }
    bool DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;
    void AccumulateSides(CAccumulateSide& info) override;
    // An end drag records the width and the control points' offsets and
    // heights, to keep the user's shape as far as the new width allows.
    void BeginDrag(COndrelDragRecord& drag, COndrelDC* dc) override;
    // The release of a drag: a non-zero last word asks for a refit to the
    // notes (when the start still lies before the end).
    void EndDrag(COndrelDC* dc, DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5, DWORD refit) override;

protected:
    CSlur(CSystem& system, CSlur& source);
    bool HandlePosition(LONG index, CSize handle, CPoint& pos) const override;
    COndrelPtr* MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) override;

private:
    // The points without the handle-size context (the notehead width is the context's).
    std::array<CPoint, 4> CurveWith(LONG noteheadWidth) const;
    mutable LONG m_noteheadWidth = 0;
    struct CDragShape {
        bool recorded = false;
        LONG width = 0, x1 = 0, h1 = 0, x2 = 0, h2 = 0;
    };
    CDragShape m_drag;
};

// The handle to a slur.
class CSlurPtr : public CSpanningPtr {
public:
    explicit CSlurPtr(CSlur* object);
    CSlurPtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset);
    COndrelPtr* Clone() const override { return new CSlurPtr(*this); }
};

}  // namespace KE
