#pragma once
// The Windows geometry types as Qt's and back, for drawing. Kept apart from
// Point.h, Size.h and Rect.h so that the engine's model code, which only
// measures, does not depend on Qt.
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/Size.h"

inline QPoint ToQPoint(CPoint p) { return QPoint(p.x, p.y); }
inline CPoint PointFromQPoint(const QPoint& p) { return {p.x(), p.y()}; }

inline QSize ToQSize(CSize s) { return QSize(s.cx, s.cy); }
inline CSize SizeFromQSize(const QSize& s) { return {s.width(), s.height()}; }

// Qt's rectangle of the same pixels (QRect's right() is inclusive).
inline QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline CRect RectFromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
