#pragma once
// What a playback run needs of the score shown with it: the page of a
// measure and the highlights that only the laid-out score knows (lyrics,
// ornaments, chord names). The score layer implements it; a run without a
// score has none.
#include <cstdint>

#include "platform/core/Types.h"

namespace KE {

class CPlaybackContext;
class COndrel;

class CPlaybackScoreLink {
public:
    virtual ~CPlaybackScoreLink() = default;
    // The index of the page that shows the measure, -1 when none does (yet).
    virtual int GetPageOfMeasure(int measure) = 0;
    // Queues the measure's lyric, ornament and chord-name highlights through
    // the context's QueueHighlight, laying the measure out first when needed.
    virtual void QueueMeasureHighlights(CPlaybackContext& context, int measure, std::int32_t songStart,
                                        std::int32_t songEnd) = 0;
    // A persistent handle of a drawn object for the highlight message, and
    // its release once the item is gone.
    virtual LPARAM CreateHandle(COndrel* object) = 0;
    virtual void (*GetHandleRelease())(LPARAM) = 0;
};

}  // namespace KE
