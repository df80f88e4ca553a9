#pragma once
// CChordName: the chord symbol of a conductor slice (kind 8), a text cell
// above the system's first shown staff. Its text is the plain chord name of
// the engraved chord name; its accidentals are drawn with music-font glyphs
// scaled to the letters' cap height, and the signs of the chord's quality
// ("+", "o", the slashed o) in the text font at the size of the suffix.
#include "scrivel/symbols/TextCell.h"

namespace KE {

class CChordName : public CTextCell {
    DECLARE_DYNAMIC(CChordName)

public:
    // Without an engraved chord name the conductor finds or makes the one at
    // the location (undoable).
    CChordName(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
               CEngraveTextLink* engraved);

    // The text with glyph escapes: "#" sharp, ">" double sharp, "b" flat,
    // "<" double flat, "-" minus, "+" augmented, "o" diminished, "o/"
    // half-diminished. While the part shows transposed pitches the root and
    // the bass after "/" are named as shown, with sharps in keys of sharps.
    std::string ToGlyphText() const;
    static std::string PlainToGlyphText(const std::string& plain);
    static std::string TransposedGlyphText(const std::string& plain, LONG transposition, bool sharps);

    // Whether a text is a whole chord name: the chord layer, above this one,
    // gives the test at start. While the host's chord tool asks for it, a
    // symbol that is not drawn in red.
    using WholeNameTest = bool (*)(const std::string& plain);
    static void SetWholeNameTest(WholeNameTest test);
    bool IsShownAsUnrecognised() const;

    // ---- cell and text ----
    LONG GetKind() const override { return kChordNameKind; }
    int GetFontPurpose() const override { return 14; }
    bool IsMultiLine() const override { return false; }
    std::string GetTextOf(bool display) const override { return display ? ToGlyphText() : GetTextPtr(); }
    std::string GetTypeName() const override { return "Chord Name"; }
    COndrelPtr* CreatePtr() override;
    // Centred on the slice, measured with an "M" after the text.
    void GetTextBounds(COndrelDC* dc, CRect& rect) const override;
    void DrawSelf(COndrelDC* dc) override;
};

// The handle to a chord symbol.
class CChordNamePtr : public CTextCellPtr {
public:
    using CTextCellPtr::CTextCellPtr;
    COndrelPtr* Clone() const override { return new CChordNamePtr(*this); }
};

}  // namespace KE
