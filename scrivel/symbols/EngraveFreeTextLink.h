#pragma once
// CEngraveFreeTextLink: a free text or symbol stored in a track measure: its
// anchor slice, text (a symbol's is one glyph escape "\nnn"), symbol flag,
// font index (0: the part's free-text font), offset from the anchor and box
// margin (below 0: no box). Setters record for undo.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveFreeTextLink : public CEngraveLink {
public:
    virtual CSlice GetAnchorSlice() const = 0;
    virtual void SetAnchorSlice(CUndoManager* undo, const CSlice& slice) = 0;
    virtual std::string GetText() const = 0;
    // Marks the track measure for re-engraving.
    virtual void SetText(CUndoManager* undo, const std::string& text) = 0;
    virtual bool IsSymbol() const = 0;
    // The text "\nnn" with the code and the symbol flag set.
    virtual void SetSymbol(CUndoManager* undo, LONG code) = 0;
    virtual LONG GetFontIndex() const = 0;
    virtual void SetFontIndex(CUndoManager* undo, LONG index) = 0;
    virtual LONG GetOffsetX() const = 0;
    virtual LONG GetOffsetY() const = 0;
    virtual void SetOffset(CUndoManager* undo, LONG x, LONG y) = 0;
    virtual LONG GetBoxMargin() const = 0;
    virtual void SetBoxMargin(CUndoManager* undo, LONG margin) = 0;
    // Moves the text into the track measure of another track and measure
    // (created when missing).
    virtual void MoveToMeasure(CUndoManager* undo, CTrack* track, LONG measure) = 0;
};

}  // namespace KE
