#pragma once
// COctave: the octave line: "8va", "15ma" or "8va bassa" at its start, a
// dotted line along the span and a hook back towards the staff at its end. It
// sits at its staff's row for octave lines; its y offsets are not used.
#include <string>

#include "scrivel/symbols/SpanningObject.h"

namespace KE {

class CEngraveOctaveLink;

class COctave : public CSpanningObject {
    DECLARE_DYNAMIC(COctave)

public:
    static constexpr LONG kHookLength = 96;

    COctave(CSystem& system, CEngraveSpanningLink* engraved);

    CEngraveOctaveLink& Octave() const;
    LONG GetOctaveKind() const;
    // +64 below the origin for "8va bassa", -64 above it otherwise.
    LONG GetLineHeight() const;
    static std::string GetOctaveText(LONG kind, bool full);
    // What a piece of the line says: a line carried onto a new system says
    // again what it is, in parentheses.
    static std::string GetPieceText(LONG kind, bool full, bool continued);

    LONG GetKindRow() const override;
    CSpanningObject* MakeContinuation(CSystem& system) override;
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "8va"; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
    LONG GetHandleCount() const override { return 2; }
    void AccumulateSides(CAccumulateSide& info) override;

protected:
    COctave(CSystem& system, COctave& source);
    bool HandlePosition(LONG index, CSize handle, CPoint& pos) const override;
    COndrelPtr* MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) override;
};

// The handle to a octave line.
class COctavePtr : public CSpanningPtr {
public:
    explicit COctavePtr(COctave* object);
    COctavePtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset);
    COndrelPtr* Clone() const override { return new COctavePtr(*this); }
};

}  // namespace KE
