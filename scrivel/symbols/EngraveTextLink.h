#pragma once
// CEngraveTextLink: an engraved text at a slice (the stored side of text
// cells: lyrics, tempo texts, markers, spellings, chord names, sound-change
// labels), with its font index (0: the part's font of the cell's purpose),
// hidden flag and style word. The engraved layer implements it.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

// What an engraved text is; each drawn text cell accepts its own kind only.
enum class ETextCellKind { Generic, Lyric, Tempo, Marker, Spelling, ChordName, SoundChange, RehearsalMark };

class CEngraveTextLink : public CEngraveLink {
public:
    virtual ETextCellKind GetTextKind() const = 0;
    virtual std::string GetText() const = 0;
    // Records for undo and marks the slice for re-engraving.
    virtual void SetText(CUndoManager* undo, const std::string& text) = 0;
    virtual LONG GetFontIndex() const = 0;
    virtual void SetFontIndex(CUndoManager* undo, LONG index) = 0;
    virtual LONG GetHiddenFlag() const = 0;
    virtual void SetHiddenFlag(CUndoManager* undo, LONG value) = 0;
    virtual LONG GetStyle() const { return 0; }
    virtual void SetStyle(CUndoManager* undo, LONG style) {}

    // Lyrics: replaces one verse (line), adding empty lines first when the
    // text has fewer; the others stay.
    virtual void SetVerse(CUndoManager* undo, LONG verse, const std::string& text) {}
};

}  // namespace KE
