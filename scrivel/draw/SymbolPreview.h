#pragma once
// CSymbolPreview: the note of a duration, with its dots and tuplet number,
// painted into a small control of a dialog and scaled to fit it.
#include <QRect>

#include "platform/core/Types.h"

class QPainter;

namespace KE {

class CSymbolPreview {
public:
    // Decomposes a duration (480 ticks to the quarter) into a note value
    // (-3 breve, -2 whole, -1 half, 0 quarter, 1 eighth ...), dots and a
    // tuplet number (0, 3 or 5); false when no single note shows it.
    static bool DecomposeDuration(LONG duration, LONG& value, LONG& dots, LONG& tuplet);
    // Paints the note centred in the control's rectangle (device pixels).
    static void Draw(QPainter* painter, const QRect& control, LONG duration);
};

}  // namespace KE
