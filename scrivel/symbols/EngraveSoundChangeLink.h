#pragma once
// CEngraveSoundChangeLink: the engraved instrument sound change of a slice,
// which owns the sound-change event that plays it: mode 0 program (bank and
// program), 1 key switch (a note), 2 channel change (0-based). Getters read
// the event; setters change it undoably and mark the slice dirty.
#include "scrivel/symbols/EngraveTextLink.h"

namespace KE {

class CMidiEvent;

class CEngraveSoundChangeLink : public CEngraveTextLink {
public:
    virtual CMidiEvent* GetChangeEvent() const = 0;
    virtual LONG GetMode() const = 0;
    virtual void SetMode(CUndoManager* undo, LONG mode) = 0;
    virtual void GetBankProgram(LONG& bank, LONG& program) const = 0;
    virtual void SetBankProgram(CUndoManager* undo, LONG bank, LONG program) = 0;
    virtual LONG GetKeySwitchNote() const = 0;
    virtual void SetKeySwitchNote(CUndoManager* undo, LONG note) = 0;
    virtual LONG GetChannel() const = 0;
    virtual void SetChannel(CUndoManager* undo, LONG channel) = 0;
};

}  // namespace KE
