#pragma once
// CEngraveOrnamentLink: what a chord asks of the engraved ornament that made
// it or that it belongs to (grace-note groups, trills, turns, mordents,
// arpeggios, tremolos).
#include <string>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveOrnamentLink : public CEngraveLink {
public:
    virtual bool IsGraceNoteGroup() const { return false; }
    virtual std::string GetOrnamentTypeName() const { return "Ornament"; }

    // ---- grace-note groups ----
    virtual bool HasSlash() const { return false; }
    virtual void SetSlash(CUndoManager* undo, bool on) {}
    // 0 none, 1 up, 2 down.
    virtual LONG GetStemDirection() const { return 0; }
    virtual void SetStemDirection(CUndoManager* undo, LONG direction) {}
    virtual LONG GetGraceChordCount() const { return 0; }
    // The location the group leads to.
    virtual CLocation GetTargetLocation() const { return CLocation(); }

    // ---- every ornament ----
    virtual void GetRange(CLocation& start, CLocation& end) const {}
    // Whether the ornament's note of this pitch is one of its own.
    virtual bool AcceptsPitch(int pitch) const { return false; }
    virtual void SetNotePitch(CUndoManager* undo, const CLocation& at, int oldPitch, int newPitch) {}
    // Whether attack and length of its notes may be edited.
    virtual bool AllowsTimingChanges() const { return true; }
    // A trill splits itself at a deleted tie and answers true; others false.
    virtual bool SplitAtTie(CUndoManager* undo, const CLocation& at) { return false; }
};

}  // namespace KE
