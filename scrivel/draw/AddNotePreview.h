#pragma once
// CAddNotePreview: the note or rest that the note and rest tools would add
// at the mouse position, drawn as a ghost over the page in the preview
// colour, or only the rectangle to repaint when the ghost moves. The layout
// finds the staff measure; this draws relative to it.
#include "platform/core/Rect.h"
#include "platform/core/Types.h"

namespace KE {

class CScrivelDC;

class CAddNotePreview {
public:
    enum class EStemChoice { Automatic = 0, Up = 1, Down = 2 };
    enum class EStemMode { Up = 1, Down = 2, Decide = 3 };
    enum class EMode { Ghost = 0, Cursor = 1, WholeNote = 2 };

    struct CNoteRequest {
        CPoint measureOrigin;  // the staff measure's absolute origin (logical)
        LONG x = 0;            // the slice's x plus the offset, from the measure's origin
        LONG lineCount = 5;
        EStemChoice stemChoice = EStemChoice::Automatic;
        LONG step = 0;
        LONG duration = 480;  // ticks, 480 to the quarter
        LONG dots = 0;
        LONG tuplet = 0;
        bool insertionLine = false;
        bool grace = false;
        bool slash = false;
        LONG slashFlagCount = 0;
        EStemMode stemMode = EStemMode::Decide;
        EMode mode = EMode::Ghost;
        bool rectangleOnly = false;  // nothing is drawn; the rectangle is returned
    };

    struct CRestRequest {
        CPoint staffOrigin;  // absolute origin of the staff's top line at the slice's x (logical)
        LONG step = 3;
        LONG duration = 480;
        LONG dots = 0;
        LONG tuplet = 0;
        bool rectangleOnly = false;
    };

    // Each returns the absolute rectangle the ghost covers.
    static CRect DrawNote(CScrivelDC& dc, const CNoteRequest& request);
    static CRect DrawRest(CScrivelDC& dc, const CRestRequest& request);
};

}  // namespace KE
