#pragma once
// COrnamentRecord: what a drawn ornament sign reads from and changes in the
// engraved ornament it shows, beyond the plain engraved link: its type, the
// accidentals beside the sign, a trill's wavy line, its range, its removal
// and the ticks its notes sound. The engraved layer implements it over its
// ornament records; the symbols' tests use a small fake.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CUndoManager;

class COrnamentRecord {
public:
    virtual ~COrnamentRecord() = default;

    // 2/3 trill (3 with the wavy line), 4/5 turn, 6/7 mordent, 8/9 arpeggio,
    // 10/11 tremolo.
    virtual int GetType() const = 0;
    // Type 4/5 or 6/7 kept by turns and mordents.
    virtual void SetType(CUndoManager* undo, int type) = 0;
    // False for ornaments without accidentals; above-only and below-only say
    // which of the two codes the sign shows.
    virtual bool GetAccidentals(bool& aboveOnly, bool& belowOnly, int& above, int& below) const = 0;
    // With apply, the played neighbours follow the accidentals.
    virtual void SetAccidentals(CUndoManager* undo, int above, int below, bool apply) = 0;
    virtual bool GetWavyLine() const { return false; }
    virtual void SetWavyLine(CUndoManager* undo, bool on) {}
    virtual void GetRange(CLocation& start, CLocation& end, bool& endInclusive) const = 0;
    // The engraved removal: restore gives the figure's time back to its main
    // note, pieces deletes the continuation pieces too.
    virtual void Remove(CUndoManager* undo, bool restore, bool deletePieces, bool deleteMainNote) = 0;
    // The removal that gives the written notes back (arpeggios regroup their
    // notes into one chord).
    virtual void RemoveRestoringNotes(CUndoManager* undo) = 0;
    // The first attack and last release of the figure's notes (the lower
    // voice left out); the range's own ticks where it has none.
    virtual void GetSoundingRange(LONG& first, LONG& last) const = 0;
};

}  // namespace KE
