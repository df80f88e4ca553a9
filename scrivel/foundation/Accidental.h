#pragma once
// Accidental codes and their music-font glyphs; note-head and note-value glyphs.
#include "platform/core/Types.h"

namespace KE {

constexpr LONG kAccSharp = 1;
constexpr LONG kAccDoubleSharp = 2;
constexpr LONG kAccNatural = 3;
constexpr LONG kAccFlat = 4;
constexpr LONG kAccDoubleFlat = 5;
constexpr LONG kAccCautionaryOffset = 8;  // 9..13: the five, parenthesised
constexpr LONG kAccNone = 16;

inline bool IsAccidentalCode(LONG code) { return code >= 1 && code <= 15; }
inline bool IsCautionaryAccidental(LONG code) { return code >= 9 && code <= 13; }
inline bool IsAccidentalFamily16(LONG code) { return code >= 17 && code <= 21; }
inline bool IsAccidentalFamily24or32(LONG code) { return code >= 25 && code <= 37; }
inline bool IsAccidentalFamily32(LONG code) { return code >= 33 && code <= 37; }
inline bool IsAccidentalFamily40(LONG code) { return code >= 41 && code <= 45; }
inline LONG GetBaseAccidental(LONG code) { return code % 8; }
// (code mod 8) + family for the families 8, 16, 24, 32 and 40. The code for
// none (16) stays 16 when moved to 8, 16, 24 or 32; to 40 it becomes 40.
LONG ToAccidentalFamily(LONG code, LONG family);
// The form of moving to family 8 that also converts none (16 becomes 8).
inline LONG ToAccidentalFamily8All(LONG code) { return code % 8 + 8; }
LONG FlattenAccidental(LONG code);
LONG SharpenAccidental(LONG code);
LONG AccidentalToSemitones(LONG code);
LONG GetAccidentalGlyph(LONG code);
LONG GetNoteHeadGlyph(char shape);
LONG GetNoteValueGlyph(LONG ticks);

}  // namespace KE
