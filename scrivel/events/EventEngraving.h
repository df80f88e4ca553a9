#pragma once
// What an event needs of the engraved pieces that write it out. The engraved
// layer's classes (an engraved note, an engraved sound change) implement it;
// until that layer exists no event has pieces.
#include <cstdint>

#include "platform/core/Object.h"
#include "undo/UndoObj.h"

namespace KE {

class CMidiEvent;
class COndrel;

class CEventEngraving {
public:
    virtual ~CEventEngraving() = default;

    // The stored object behind the piece (written as an object reference).
    virtual CObject* GetPieceObject() = 0;
    virtual CMidiEvent* GetPieceEvent() const = 0;
    virtual void SetPieceEvent(CUndoManager* undo, CMidiEvent* event) = 0;
    virtual CEventEngraving* GetNextPiece() const = 0;
    virtual void SetNextPiece(CUndoManager* undo, CEventEngraving* next) = 0;
    // Releasing a piece clears its event, next and second link.
    virtual void ReleaseFromEvent(CUndoManager* undo) = 0;
    // Removes the piece from the song, undoably.
    virtual void DeleteFromSong(CUndoManager* undo) = 0;

    // Engraved notes: the channel selector (0 main, 1 second, 2 third channel),
    // the measure the piece starts in, and the drawn note head.
    virtual bool IsEngraveNote() const { return false; }
    virtual int GetChannelSelector() const { return 0; }
    virtual int GetStartMeasureIndex() const { return -1; }
    virtual COndrel* GetDrawnObject() const { return nullptr; }
    // Changes the pitch of the engraved note and its following pieces, which
    // sets the note-on's pitch.
    virtual void SetPitchOfPieces(CUndoManager* undo, int pitch) {}
    // The highlight of a sounding note: false when its chord is not played
    // plainly (performance kinds other than 0 and 1); the range is replaced by
    // the sounding range of the chord's ornament when it has one.
    virtual bool GetHighlightRange(std::int32_t& start, std::int32_t& end) const { return true; }
    // Engraved sound changes: the earliest attack tick among the notes at the
    // piece's slice, false when there is none.
    virtual bool GetEarliestAttackAtSlice(std::int32_t& tick) const { return false; }

    // The stored class of pieces; the engraved layer sets it at start. Until
    // then a stored piece reference other than null is refused on loading.
    static const CRuntimeClass* s_pPieceClass;
    static const CRuntimeClass* s_pSoundChangeClass;
    // From a loaded object to its piece interface (set with the classes).
    static CEventEngraving* (*s_pfnFromObject)(CObject* object);
};

}  // namespace KE
