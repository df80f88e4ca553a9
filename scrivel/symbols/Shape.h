#pragma once
// CShape: a straight or wavy line between two ends at any angle: solid,
// dotted or dashed, a glissando wave, optionally labelled "Gliss." or
// "Port.". An anchor can fix both ends to a row of the staff instead of the
// stored heights.
#include "scrivel/symbols/SpanningObject.h"

namespace KE {

class CEngraveShapeLink;

class CShape : public CSpanningObject {
    DECLARE_DYNAMIC(CShape)

public:
    static constexpr LONG kHitBoxSize = 64;

    CShape(CSystem& system, CEngraveSpanningLink* engraved);

    CEngraveShapeLink& Shape() const;

    LONG GetStartYOffset() const override;
    LONG GetEndYOffset() const override;
    CSpanningObject* MakeContinuation(CSystem& system) override;
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Shape"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool SelectsByRectangle() const override { return false; }
    void DrawSelf(COndrelDC* dc) override;
    LONG GetHandleCount() const override { return 2; }
    void AccumulateSides(CAccumulateSide& info) override;

protected:
    CShape(CSystem& system, CShape& source);
    bool HandlePosition(LONG index, CSize handle, CPoint& pos) const override;
    COndrelPtr* MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) override;
    void OnEndDragged(bool endMoved, LONG dy) override;

private:
    // The anchored height of both ends; false for stored heights.
    bool AnchoredHeight(LONG& height) const;
};

// The handle to a line shape.
class CShapePtr : public CSpanningPtr {
public:
    explicit CShapePtr(CShape* object);
    CShapePtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset);
    COndrelPtr* Clone() const override { return new CShapePtr(*this); }
};

}  // namespace KE
