#pragma once
// The note-head steps of one staff measure: the head glyph of each chord,
// the side of the stem each head stands on so that seconds do not overlap,
// and the column order of the accidentals of each cell.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

struct SNoteHeadContext {
    // Large heads with the pitch letter inside.
    bool easyNotes = false;
    bool drumTrack = false;
    int drumNoteHead = 4;
};

// Head glyph codes: 1 breve, 2 whole, 3 half, 4 black; 229 and 230 the open
// and black easy-notes heads; the rest drum shapes.
void SetNoteHeadKinds(SWrittenMeasure& measure, const SNoteHeadContext& context);
void SetSecondsSides(SWrittenMeasure& measure);
// Numbers the accidentals of each cell (1 first, placed next to the heads).
void SetAccidentalColumns(SWrittenMeasure& measure);

}  // namespace KE
