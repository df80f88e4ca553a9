#pragma once
// CEngravePageTextLink: a title, header or footer stored with the song: its
// raw text with fields, font index (0: the part's page-text font), offset from
// a corner of the page's margins, the pages it shows on and its alignment
// (0 left, 1 right, 2 centred, 3 free). Every setter records for undo and
// marks the song's page texts changed.
#include <array>
#include <string>

#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngravePageTextLink : public CEngraveLink {
public:
    virtual std::string GetText() const = 0;
    virtual void SetText(CUndoManager* undo, const std::string& text) = 0;
    virtual LONG GetFontIndex() const = 0;
    virtual void SetFontIndex(CUndoManager* undo, LONG index) = 0;
    virtual bool IsFromTop() const = 0;
    virtual bool IsFromLeft() const = 0;
    virtual LONG GetOffsetX() const = 0;
    virtual LONG GetOffsetY() const = 0;
    virtual void SetPosition(CUndoManager* undo, bool fromTop, bool fromLeft, LONG x, LONG y) = 0;
    // First page, odd pages, even pages.
    virtual std::array<LONG, 3> GetPageOptions() const = 0;
    virtual void SetPageOptions(CUndoManager* undo, const std::array<LONG, 3>& options) = 0;
    virtual LONG GetAlignment() const = 0;
    virtual void SetAlignment(CUndoManager* undo, LONG alignment) = 0;
};

}  // namespace KE
