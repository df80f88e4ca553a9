#pragma once
// CArpeggio: the vertical wavy line left of a spread chord, from its top
// head to its bottom one, clear of the accidentals; an arpeggio played
// downwards (type 9) ends in an arrowhead.
#include "scrivel/symbols/Ornament.h"

namespace KE {

class CArpeggio : public COrnament {
    DECLARE_DYNAMIC(CArpeggio)

public:
    CArpeggio(CChord* chord, CEngraveOrnamentLink* engrave, std::unique_ptr<COrnamentRecord> record)
        : COrnament(chord, engrave, std::move(record)) {}

    // 8 up, 9 down.
    int GetDirection() const { return GetType(); }
    // The line's rectangle in the chord's coordinates.
    CRect GetLineRect(COndrelDC* dc) const;

    // Its own removal gives the spread notes back as one chord.
    void RemoveOrnament(CUndoManager* undo) override;
    bool AllowsTimingEdits() const override { return false; }

    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Arpeggio"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
};

class CArpeggioPtr : public COrnamentPtr {
public:
    using COrnamentPtr::COrnamentPtr;
    COndrelPtr* Clone() const override { return new CArpeggioPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
};

}  // namespace KE
