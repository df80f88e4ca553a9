#pragma once
// CMordent: the sign of a mordent (type 7, the lower neighbour, with its
// line) or an inverted mordent (type 6, the upper neighbour), with the
// neighbour's accidental below or above it.
#include "scrivel/symbols/Ornament.h"

namespace KE {

class CMordent : public COrnament {
    DECLARE_DYNAMIC(CMordent)

public:
    CMordent(CChord* chord, CEngraveOrnamentLink* engrave, std::unique_ptr<COrnamentRecord> record)
        : COrnament(chord, engrave, std::move(record)) {}

    int GetKind() const { return GetType(); }
    void SetKind(CUndoManager* undo, int kind);

    bool CanHaveAccidentals() const override { return true; }
    BYTE GetPlacementGlyph() const override { return GetKind() == 6 ? 181 : 182; }

    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Mordent"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;

private:
    // The accidental of the neighbour on its side of the sign.
    void SignAccidentals(int& above, int& below) const;
};

class CMordentPtr : public COrnamentPtr {
public:
    using COrnamentPtr::COrnamentPtr;
    COndrelPtr* Clone() const override { return new CMordentPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
};

}  // namespace KE
