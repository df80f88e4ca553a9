#pragma once
// CSpaceObject: a vertical object that only reserves horizontal room: the
// leading space before a measure's clef and the trailing space after its
// leading signs. It has no vertical extent and draws nothing.
#include "scrivel/layout/VerticalObject.h"

namespace KE {

class CSpaceObject : public CVerticalObject {
    DECLARE_DYNAMIC(CSpaceObject)

public:
    // Pushes itself on the slice's chain; width is the slice's standard space at 100 %.
    CSpaceObject(CVerticalSlice* slice, LONG width);

    // The width at the part's staff size (100 % here: parts keep no staff size yet).
    LONG GetWidth() const { return m_width; }

    std::string GetTypeName() const override { return "Space"; }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    LONG m_width;
};

}  // namespace KE
