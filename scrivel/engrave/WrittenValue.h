#pragma once
// How a chord or rest of a given length at a given position of a measure is
// written: the flag count of its value on its left and on its right side
// (the beam lines reaching the previous and the next chord), its dots, and
// the remainder that cannot be written there and becomes a tied
// continuation. Driven by the measure's beat grouping and constant tables.
//
// Positions and lengths are in 256ths of a whole note (64 per quarter; ticks
// × 2 / 15). Counts: 0 quarter, 1 eighth, 2 sixteenth, -1 half, -2 whole.
#include "platform/core/Types.h"
#include "scrivel/foundation/MeterDef.h"

namespace KE {

struct SWrittenValue {
    int left = 0;
    int right = 0;
    int dots = 0;
    LONG remainder = 0;  // 256ths
};

// The beat group that holds a position: its length, index, the offset of the
// position inside it and its beat count.
struct SBeatGroup {
    LONG length = 0;
    int index = 0;
    LONG offset = 0;
    int beats = 0;
};

inline LONG TicksTo256ths(LONG ticks) { return ticks * 2 / 15; }
inline LONG Ticks256thsToTicks(LONG x) { return x * 15 / 2; }

// The written value of a note or rest at position p of length d (256ths).
// The grouping's denominator must be a power of two (internal error otherwise).
SWrittenValue ComputeWrittenValue(bool rest, LONG position, LONG length, const CMeterDef& grouping);
SBeatGroup FindBeatGroup(LONG position, const CMeterDef& grouping);
// Whether the span from one position to another (256ths) stays within one
// beat group and starts on a point its length divides.
bool IsWithinOneBeatGroup(LONG start, LONG end, const CMeterDef& grouping);
// Whether the span stays inside one beat: a group whose length is no power of
// two (a compound beat), else the aligned quarter (or shorter group) holding it.
bool IsWithinOneBeat(LONG start, LONG end, const CMeterDef& grouping);
// Whether a value at p of length d keeps to the half-note beats of a measure
// grouped in quarters and halves.
bool SpansHalfNoteBeats(LONG position, LONG length, const CMeterDef& grouping);

// The written value of a length inside one unit of a subdivision: the
// offset and the length in 256ths.
SWrittenValue WriteSubdivisionValue(bool rest, LONG offset, LONG length);

// A plain decomposition of a length in ticks: the flag count of its largest
// part, dots for up to two further parts, and what is left beyond that.
struct SPlainValue {
    int flagCount = 0;
    int dots = 0;
    LONG remainderTicks = 0;
};
SPlainValue ComputeValueOfLength(LONG ticks);

}  // namespace KE
