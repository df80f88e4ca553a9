#pragma once
// What the song font table needs of a part (a staff arrangement): its base
// font and its twenty purpose slots, all indices into the song's font table.
// The part class of the song model implements it.
#include "platform/core/Types.h"

namespace KE {

class CUndoManager;

class CPartFonts {
public:
    static constexpr int kSlotCount = 20;

    virtual ~CPartFonts() = default;
    virtual LONG GetBaseFont() const = 0;
    // Undoable: saves the part's state with the manager first.
    virtual void SetBaseFont(CUndoManager* manager, LONG index) = 0;
    virtual LONG GetFontSlot(int slot) const = 0;
    // A plain store: the font table records slot changes itself.
    virtual void SetFontSlot(int slot, LONG index) = 0;
};

// What the font table needs of its song.
class CSongFontHost {
public:
    virtual ~CSongFontHost() = default;
    virtual CPartFonts* GetCurrentFontPart() = 0;
};

}  // namespace KE
