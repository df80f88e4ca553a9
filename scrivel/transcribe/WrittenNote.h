#pragma once
// One played note as written: its event, its pitch and the chain of its
// pieces (in position order), with the written end of the whole note.
#include <cstdint>
#include <vector>

#include "scrivel/transcribe/MeasurePos.h"

namespace KE {

class CEventNoteOn;
struct CWrittenSegment;

class CWrittenNote {
public:
    // The played note while the run owns it; null once the track is written,
    // when later edits of the track may delete or replace the event.
    CEventNoteOn* event = nullptr;
    // Index of the note in the run's gathered notes (-1 for notes made otherwise).
    int noteIndex = -1;
    int pitch = 0;
    int velocity = 0;
    int releaseVelocity = 64;
    // Played times: ticks, and work times (milliseconds).
    std::int32_t tick = 0;
    std::int32_t endTick = 0;
    std::int32_t workStart = 0;
    std::int32_t workEnd = 0;
    // The written end of the whole note; the end chosen before it was capped
    // at a later onset (kept for the short-continuation rule).
    SMeasurePos end;
    SMeasurePos unclippedEnd;
    // Pieces in position order; the first is where the note starts.
    std::vector<CWrittenSegment*> pieces;
    bool deleted = false;

    CWrittenSegment* GetFirstPiece() const { return pieces.empty() ? nullptr : pieces.front(); }
    CWrittenSegment* GetLastPiece() const { return pieces.empty() ? nullptr : pieces.back(); }
    SMeasurePos GetStart() const;
};

}  // namespace KE
