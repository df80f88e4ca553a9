#pragma once
// The note tool's red ghost note and the highlight of the measure it would
// go into, with the entry ruler's marks. They are painted over the score
// view's page in its paint event (the tools' feedback overlay), never into
// the page, so moving them costs a repaint of their rectangles only.
#include <QRect>

#include "scrivel/foundation/Slice.h"

class QPainter;

namespace KE {
class CMeasure;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CNoteGhost {
public:
    struct SPlace {
        KE::CTrack* track = nullptr;
        long measure = 0;
        KE::CSlice slice;
        long step = 0;  // staff step of the head
        long value = 480;
        int dots = 0;
        int tuplet = 0;
        // A grace note: cue size, with the slash when asked.
        bool grace = false;
        bool slash = false;
        // The staff measure highlighted under the ghost (null: none) and its
        // ruler marks every so many ticks (0: none).
        KE::CMeasure* highlight = nullptr;
        long rulerTicks = 0;
    };

    // The view rectangle the ghost and its highlight cover; empty when the
    // place does not lie on the page shown.
    static QRect Measure(CCantrixView& view, const SPlace& place);
    static void Paint(CCantrixView& view, QPainter& painter, const SPlace& place);
};

}  // namespace CX
