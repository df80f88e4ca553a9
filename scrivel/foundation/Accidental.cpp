/*
 * Maps accidental codes between families, shifts them by a semitone and picks music-font glyphs. A
 * code is a base of 1 to 5 plus a multiple of 8 for its family, so the remainder by 8 recovers the
 * base.
 */
#include "scrivel/foundation/Accidental.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

LONG ToAccidentalFamily(LONG code, LONG family) {
    // Since 16 % 8 is 0, none would otherwise turn into a bare family number such as 24. A
    // parenthesised sharp, 9, moved to family 24 gives 25.
    if (code == kAccNone && family != 40) return kAccNone;
    return code % 8 + family;
}

LONG FlattenAccidental(LONG code) {
    switch (code) {
        // clang-format off
        case kAccSharp: return kAccNatural;
        case kAccDoubleSharp: return kAccSharp;
        case kAccNatural: return kAccFlat;
        case kAccFlat: return kAccDoubleFlat;
        default: KE_INTERNAL_ERROR();
        // clang-format on
    }
}

LONG SharpenAccidental(LONG code) {
    switch (code) {
        // clang-format off
        case kAccSharp: return kAccDoubleSharp;
        case kAccNatural: return kAccSharp;
        case kAccFlat: return kAccNatural;
        default: KE_INTERNAL_ERROR();
        // clang-format on
    }
}

// Only plain codes count, so a parenthesised flat, 12, gives 0 unless GetBaseAccidental first
// reduces it to 4.
LONG AccidentalToSemitones(LONG code) {
    switch (code) {
        // clang-format off
        case kAccSharp: return 1;
        case kAccDoubleSharp: return 2;
        case kAccFlat: return -1;
        case kAccDoubleFlat: return -2;
        default: return 0;
        // clang-format on
    }
}

LONG GetAccidentalGlyph(LONG code) {
    if (code >= 1 && code <= 5) return 75 + code;
    if (code >= 9 && code <= 13) return 72 + code;
    if (code >= 25 && code <= 29) return 51 + code;  // family 24 draws the plain glyphs
    // The same glyph as the natural, 75 + 3.
    return 78;
}

LONG GetNoteHeadGlyph(char shape) {
    switch (shape) {
        // clang-format off
        case ')': return 223;
        case '*': return 224;
        case ',': return 231;
        case '-': return 232;
        default: return 219;
        // clang-format on
    }
}

LONG GetNoteValueGlyph(LONG ticks) {
    if (ticks >= 1920) return 69;
    if (ticks >= 960) return 70;
    return 71;
}

}  // namespace KE
