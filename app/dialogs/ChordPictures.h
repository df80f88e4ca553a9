#pragma once
// Chord names drawn in dialogs: the chord text with its special characters
// shown as their symbols (sharp, flat, plus, minus, diminished and
// half-diminished), scaled to fit a rectangle.
#include <QString>

class QPainter;
class QRect;

namespace CX {

// '#' sharp, 'b' flat, '+' plus, '-' minus, "o/" half-diminished, 'o'
// diminished; other characters as they are.
QString ChordTextToSymbols(const QString& chordText);
// The chord text as symbols, its height the rectangle's times `scale` (at
// most its width), at the rectangle's top left.
void DrawChordText(QPainter& painter, const QRect& rect, const QString& chordText, double scale = 1.0);

}  // namespace CX
