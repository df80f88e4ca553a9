#pragma once
// CMIText: the text part of every drawn object that shows text (text cells,
// rehearsal and style marks, free texts, symbols, page texts): uniform access
// to its text, font and alignment, and the routine that lays out and paints
// several lines of text with the conventions of lyrics. The host class keeps
// the engraved object that holds the text.
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/OndrelGeometry.h"

namespace KE {

class COndrel;
class COndrelDC;

// Alignments of CMIText::GetAlignment.
enum : LONG { kTextCentred = 0, kTextLeft = 1, kTextRight = 2 };

class CMIText {
public:
    virtual ~CMIText() = default;

    virtual COndrel* GetOwner() const = 0;
    virtual bool IsTextOnly() const { return true; }
    // The text as shown (display) or as stored.
    virtual std::string GetTextOf(bool display) const { return GetTextPtr(); }
    virtual std::string GetTextPtr() const = 0;
    // Undoable; marks the text's measure for re-engraving.
    virtual void SetText(const std::string& text) = 0;
    virtual void SetFontIndex(LONG index) = 0;
    // The song font index the text shows (its own, or the part's for its
    // purpose).
    virtual LONG GetFontIndex() const = 0;
    virtual int GetFontPurpose() const { return 0; }
    virtual CFontDescription GetFontDescription() const;
    // The part's font table finds or adds the description; the text takes its
    // index.
    virtual void SetFontDescription(const CFontDescription& description);
    virtual LONG GetAlignment() const { return kTextCentred; }
    virtual LONG GetExtraWidth() const { return 0; }
    virtual CPoint GetTextOrigin(COndrelDC* dc) const;
    virtual bool IsMultiLine() const { return true; }

    LONG CountLines() const;
    // The global font of the text's font index; -1 without a part.
    LONG GetGlobalFont() const;
    // Draws the lines at the owner's origin; markLine below 0 marks none.
    void DrawLines(COndrelDC* dc, LONG markLine);

    // A text's lines: each ends at a carriage return or line feed, a CR LF or
    // LF CR pair counting as one break.
    static std::vector<std::string> SplitLines(const std::string& text);
    // Trailing hyphens of a lyric line (counted while two characters remain
    // before them).
    static LONG CountTrailingHyphens(const std::string& line);

protected:
    // Lyrics draw and measure trailing hyphens as a line.
    virtual bool DrawsHyphenLines() const { return false; }
    // Where the extender line of a held syllable ends, in x from the text's
    // origin: false when the line's syllable is not held over further notes.
    // A marked syllable (trailing hyphens) is held over tied notes too.
    virtual bool GetExtenderEnd(COndrelDC*, LONG /*line*/, bool /*marked*/, LONG& /*end*/) const { return false; }
};

}  // namespace KE
