#pragma once
// CCrescendo: the hairpin, two straight lines opening from a point: towards
// its end for a crescendo, towards its start for a diminuendo. Over several
// systems each piece shows the slice of the wedge its fractions cover.
#include "scrivel/symbols/SpanningObject.h"

namespace KE {

class CEngraveCrescendoLink;

class CCrescendo : public CSpanningObject {
    DECLARE_DYNAMIC(CCrescendo)

public:
    static constexpr LONG kDefaultOpening = 128;

    struct CWedge {
        LONG x0 = 0, x1 = 0, top0 = 0, bottom0 = 0, top1 = 0, bottom1 = 0;
    };

    CCrescendo(CSystem& system, CEngraveSpanningLink* engraved);

    CEngraveCrescendoLink& Hairpin() const;
    CWedge LayoutHairpin() const;
    // The point end takes the height of the open end (undoable).
    void LevelHairpin();

    CSpanningObject* MakeContinuation(CSystem& system) override;
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Crescendo"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
    LONG GetHandleCount() const override { return 3; }
    bool DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;
    void AccumulateSides(CAccumulateSide& info) override;

protected:
    CCrescendo(CSystem& system, CCrescendo& source);
    bool HandlePosition(LONG index, CSize handle, CPoint& pos) const override;
    COndrelPtr* MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) override;
    void OnEndDragged(bool endMoved, LONG dy) override;
    void OnEndsSwapped() override;

private:
    bool m_dragsPoint = false;
};

// The handle to a hairpin.
class CCrescendoPtr : public CSpanningPtr {
public:
    explicit CCrescendoPtr(CCrescendo* object);
    CCrescendoPtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset);
    COndrelPtr* Clone() const override { return new CCrescendoPtr(*this); }
};

}  // namespace KE
