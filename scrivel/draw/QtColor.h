#pragma once
// Windows colour values as Qt colours and back, for drawing.
#include <QColor>

#include "platform/core/Colorref.h"

inline QColor ColorrefToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// The colour's RGB; alpha is dropped, as a COLORREF has none.
inline COLORREF QColorToColorref(const QColor& c) {
    QColor rgb = c.toRgb();
    return RGB(BYTE(rgb.red()), BYTE(rgb.green()), BYTE(rgb.blue()));
}
