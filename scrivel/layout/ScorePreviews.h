#pragma once
// The ghost note and rest of the note and rest tools at a place of the score:
// the staff measure of the track and measure is looked up on the page being
// drawn, and CAddNotePreview draws relative to it. The score root lies below
// the layout, so these live here and take the score.
#include "platform/core/Rect.h"
#include "platform/core/Types.h"
#include "scrivel/draw/AddNotePreview.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

class CScore;
class CScorePage;
class CScrivelDC;
class CTrack;

// Where a ghost stands.
struct CPreviewPlace {
    const CScorePage* page = nullptr;  // the page the context draws
    CTrack* track = nullptr;
    LONG measure = 0;
    CSlice slice;
};

// The note's measure origin, x (the slice's x plus xOffset) and line count
// come from the staff measure; the rest's staff origin from the slice's x and
// the staff's top line. False, with nothing drawn, when the track has no laid
// out staff measure there or it lies on another page; otherwise rect (when
// given) receives the absolute rectangle the ghost covers.
bool DrawAddNotePreview(CScore& score, CScrivelDC& dc, const CPreviewPlace& place, LONG xOffset,
                        CAddNotePreview::CNoteRequest note, CRect* rect = nullptr);
bool DrawAddRestPreview(CScore& score, CScrivelDC& dc, const CPreviewPlace& place, CAddNotePreview::CRestRequest rest,
                        CRect* rect = nullptr);

}  // namespace KE
