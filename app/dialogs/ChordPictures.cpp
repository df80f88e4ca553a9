/*
 * Turns typed chord text into music symbols and paints it in bold at a size fitted to a rectangle.
 * DrawChordText converts the text first, so it measures the same characters that it draws.
 */
#include "app/dialogs/ChordPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace CX {

QString ChordTextToSymbols(const QString& chordText) {
    QString out;
    for (qsizetype i = 0; i < chordText.size(); ++i) {
        const QChar c = chordText[i];
        if (c == QLatin1Char('#'))
            out += QChar(0x266F);
        else if (c == QLatin1Char('b'))
            out += QChar(0x266D);
        else if (c == QLatin1Char('+'))
            out += QLatin1Char('+');
        else if (c == QLatin1Char('-'))
            out += QChar(0x2212);
        else if (c == QLatin1Char('o') && i + 1 < chordText.size() && chordText[i + 1] == QLatin1Char('/')) {
            // One sign replaces two characters, so the slash is skipped. The pair must be tested
            // before the lone 'o', or "Co/" would end in a degree sign and a slash.
            out += QChar(0x00F8);
            ++i;
        } else if (c == QLatin1Char('o'))
            out += QChar(0x00B0);
        else
            out += c;
    }
    return out;
}

void DrawChordText(QPainter& painter, const QRect& rect, const QString& chordText, double scale) {
    if (chordText.isEmpty() || rect.isEmpty()) return;
    // Sized by a reference chord so that names keep one height, smaller
    // only when a long name would not fit the width.
    QFont font(QStringLiteral("Serif"));
    font.setBold(true);
    font.setPixelSize(100);
    const QFontMetricsF reference(font);
    const QRectF sample = reference.tightBoundingRect(QStringLiteral("C") + QChar(0x266F) + QStringLiteral("m7"));
    const QString shown = ChordTextToSymbols(chordText);
    const double width = std::max({1.0, sample.width(), reference.horizontalAdvance(shown)});
    // The font was measured at 100 pixels, so factor is relative to that: a rectangle 40 high, a
    // sample 80 high and ample width give 0.5, a 50-pixel font at scale 1.
    const double factor = scale * std::min(rect.height() / std::max(1.0, sample.height()), rect.width() / width);
    font.setPixelSize(std::max(1, int(100 * factor)));
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    // drawText places the baseline, so the ascent is added to keep the text below the rectangle's
    // top.
    painter.drawText(QPointF(rect.left(), rect.top() + metrics.ascent()), shown);
    painter.restore();
}

}  // namespace CX
