#pragma once
// CEngraveSpanningLink: what a drawn spanning piece asks of its engraved
// twin: the anchors (start track and location, end track and location, four
// offsets), the kind that decides the drawn class, and the reversal that
// swaps ends a drag has crossed. Every setter records the object for undo
// and marks the measures it covers dirty.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

enum class ESpanKind { Slur, Crescendo, Octave, Pedal, Shape };

class CEngraveSpanningLink : public CEngraveLink {
public:
    virtual ESpanKind GetSpanKind() const = 0;
    virtual CTrack* GetStartTrack() const = 0;
    virtual CLocation GetStartLocation() const = 0;
    // The start's tick plus the stored length, mapped back through the conductor.
    virtual CLocation GetEndLocation() const = 0;
    // The start track unless set.
    virtual CTrack* GetEndTrack() const = 0;
    virtual LONG GetStartXOffset() const = 0;
    virtual LONG GetEndXOffset() const = 0;
    virtual LONG GetStartYOffset() const = 0;
    virtual LONG GetEndYOffset() const = 0;

    // Moves the start, keeping the end location.
    virtual void SetStart(CUndoManager* undo, CTrack* track, const CLocation& at) = 0;
    // A location before the start is taken as the start.
    virtual void SetEndLocation(CUndoManager* undo, const CLocation& at) = 0;
    virtual void SetEndTrack(CUndoManager* undo, CTrack* track) = 0;
    virtual void SetStartXOffset(CUndoManager* undo, LONG value) = 0;
    virtual void SetEndXOffset(CUndoManager* undo, LONG value) = 0;
    virtual void SetStartYOffset(CUndoManager* undo, LONG value) = 0;
    virtual void SetEndYOffset(CUndoManager* undo, LONG value) = 0;
    // Swaps start and end when the end lies before the start; true when it did.
    virtual bool Reverse(CUndoManager* undo) = 0;
};

}  // namespace KE
