#pragma once
// CTiedNoteHead: what a tie record takes from a drawn note head. The drawn
// note heads live above the song; they answer through this.
#include "scrivel/foundation/Location.h"

namespace KE {

class CTrack;

class CTiedNoteHead {
public:
    virtual ~CTiedNoteHead() = default;
    virtual CTrack* GetTrack() const = 0;
    // The measure index and the slice of the head's chord.
    virtual CLocation GetLocation() const = 0;
    // The voice of the head's engraved note (0 single, 1 upper, 2 lower).
    virtual int GetSliceVoice() const = 0;
    virtual int GetPitch() const = 0;
    // The head the incoming tie starts at; null without one.
    virtual CTiedNoteHead* GetPreviousTiedNoteHead() const = 0;
    // The outgoing ties followed to the chain's last head (this one without any).
    virtual CTiedNoteHead* GetLastTiedNoteHead() const = 0;
};

}  // namespace KE
