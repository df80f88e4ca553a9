#pragma once
// CPedal: how long the sustain pedal is held: a bracket line under the staff
// with hooks at its ends, or the press and release symbols of the music
// font. A piece continued from or onto another system leaves out that end's
// hook or symbol.
#include "scrivel/symbols/SpanningObject.h"

namespace KE {

class CEngravePedalLink;

class CPedal : public CSpanningObject {
    DECLARE_DYNAMIC(CPedal)

public:
    static constexpr LONG kHookLength = 48;
    static constexpr BYTE kPressGlyph = 113;
    static constexpr BYTE kReleaseGlyph = 114;

    CPedal(CSystem& system, CEngraveSpanningLink* engraved);

    CEngravePedalLink& Pedal() const;
    bool ContinuesFromPrevious() const { return m_fromPrevious; }
    bool ContinuesOnNext() const { return m_onNext; }

    LONG GetKindRow() const override { return 15; }
    CSpanningObject* MakeContinuation(CSystem& system) override;
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Pedal"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
    LONG GetHandleCount() const override { return 2; }
    void AccumulateSides(CAccumulateSide& info) override;

protected:
    CPedal(CSystem& system, CPedal& source);
    bool HandlePosition(LONG index, CSize handle, CPoint& pos) const override;
    COndrelPtr* MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) override;

private:
    bool m_fromPrevious = false;
    bool m_onNext = false;
    mutable CRect m_glyphCell;
};

// The handle to a pedal mark. Its key has no start y offset: a pedal has
// one line under its staff, so the start alone names it.
class CPedalPtr : public CSpanningPtr {
public:
    explicit CPedalPtr(CPedal* object);
    CPedalPtr(CScore* score, CTrack* track, const CLocation& at);
    COndrelPtr* Clone() const override { return new CPedalPtr(*this); }
};

}  // namespace KE
