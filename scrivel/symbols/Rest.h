#pragma once
// CRest: a chord without note heads, drawn with the rest glyph of its note
// value at a staff step. A whole-measure rest fills a measure in which its
// voice has nothing, centred, or drawn as the bar of a multi-measure rest.
// Rests share the chord's handle class.
#include "scrivel/symbols/Chord.h"

namespace KE {

class CRest : public CChord {
    DECLARE_DYNAMIC(CRest)

public:
    // The step starts from the staff's line count: L - 2 single, L - 5 upper, L +
    // 1 lower.
    CRest(CChordCell* cell, int voice);

    // Undoable, inside the caller's edit.
    void SetHidden(bool hidden);
    // The slice voice's hidden flag; -1 without a slice voice.
    LONG GetHiddenValue() const;

    // ---- CChord ----
    LONG GetStemX(COndrelDC* dc) const override;
    LONG GetStemDeviceX(COndrelDC* dc) const override;
    void GetVerticalExtent(COndrelDC* dc, bool staff, bool articulation, bool fingering, LONG& top, LONG& bottom,
                           LONG& spaceAbove, LONG& spaceBelow) const override;
    bool IsRest() const override { return true; }

    // ---- COndrel ----
    std::string GetTypeName() const override { return "Rest"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

    // The x range (relative to the staff measure) of a multi-measure rest's bar.
    void GetMultiRestBar(CScrivelDC& dc, LONG& start, LONG& end) const;
    // The x (relative to the chord) at which a centred whole-measure rest is
    // centred.
    LONG GetCentringOffset(CScrivelDC& dc) const;

    LONG m_step = 0;
    bool m_wholeMeasure = false;

private:
    bool IsHiddenRest() const { return HasFlags(kOndrelNotWalked); }
};

}  // namespace KE
