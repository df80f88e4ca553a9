#pragma once
// CEngraveStyleMarkLink: an engraved accompaniment style mark of the
// conductor track: the style file path, a second text and a font index.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveStyleMarkLink : public CEngraveLink {
public:
    virtual std::string GetStyleFile() const = 0;
    virtual void SetStyleFile(CUndoManager* undo, const std::string& path) = 0;
    virtual std::string GetSecondText() const = 0;
    virtual void SetSecondText(CUndoManager* undo, const std::string& text) = 0;
    virtual LONG GetFontIndex() const = 0;
    virtual void SetFontIndex(CUndoManager* undo, LONG index) = 0;
};

}  // namespace KE
