#pragma once
// CTrill: the "tr" sign of a trill with its accidental, and the wavy line
// that runs to the end of the trilled note when the trill has one. A trill
// that lasts into later measures has a continuation on the chord at the
// start of each; only one that begins a system draws (the wave alone).
#include "scrivel/symbols/Ornament.h"

namespace KE {

class CTrill : public COrnament {
    DECLARE_DYNAMIC(CTrill)

public:
    CTrill(CChord* chord, CEngraveOrnamentLink* engrave, std::unique_ptr<COrnamentRecord> record)
        : COrnament(chord, engrave, std::move(record)) {}

    bool GetWavyLine() const;
    void SetWavyLine(CUndoManager* undo, bool on);
    // True for a piece on a later chord of the trill; firstOfStaff tells
    // whether that chord's measure begins its system's staff.
    bool IsContinuation(bool& firstOfStaff) const;
    // The wave's end relative to the chord: the trilled note's tied end.
    LONG GetWaveEnd(COndrelDC* dc) const;

    bool CanHaveAccidentals() const override { return true; }
    BYTE GetPlacementGlyph() const override { return 179; }

    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    // A hit test takes the wave too; the stacking only the sign.
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    // Redrawing and the drawing's clip test take the wave too.
    void GetRedrawBounds(CRect& bounds, COndrelDC* dc) const override;
    bool IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                        CPoint parentOrigin) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    int AboveAccidental() const;
    CRect TrillRect(COndrelDC* dc, bool withWave) const;
};

class CTrillPtr : public COrnamentPtr {
public:
    using COrnamentPtr::COrnamentPtr;
    COndrelPtr* Clone() const override { return new CTrillPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
};

}  // namespace KE
