#pragma once
// CTurn: the sign of a turn (type 4, over the note) or a delayed turn (type
// 5, after it), with an accidental for each neighbour.
#include "scrivel/symbols/Ornament.h"

namespace KE {

class CTurn : public COrnament {
    DECLARE_DYNAMIC(CTurn)

public:
    CTurn(CChord* chord, CEngraveOrnamentLink* engrave, std::unique_ptr<COrnamentRecord> record)
        : COrnament(chord, engrave, std::move(record)) {}

    int GetKind() const { return GetType(); }
    void SetKind(CUndoManager* undo, int kind);
    // Where the sign is drawn: a delayed turn stands after its note, at most
    // three head widths on and never past the note's tied end.
    CPoint GetDrawnPosition(COndrelDC* dc) const;

    bool CanHaveAccidentals() const override { return true; }
    BYTE GetPlacementGlyph() const override { return 180; }

    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Turn"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;
};

class CTurnPtr : public COrnamentPtr {
public:
    using COrnamentPtr::COrnamentPtr;
    COndrelPtr* Clone() const override { return new CTurnPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
};

}  // namespace KE
