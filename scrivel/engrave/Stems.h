#pragma once
// The stem steps of one staff measure: which way each beam and each unbeamed
// chord points, the stems of grace and cue chords, where every stem ends, and
// how the chords of the upper and lower voice of one cell are moved apart.
#include <functional>

#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

struct SStemContext {
    // The box of a rest's glyph at its position (drawing units); none: rests
    // keep their stem end.
    std::function<bool(const SWrittenChord& rest, int& top, int& bottom)> restBox;
    // The separation of the right side of one chord and the left side of
    // another (flags left out); none: voices are not moved apart.
    std::function<int(const SWrittenMeasure& measure, int leftChord, int rightChord)> separation;
    // A drum track shown on a percussion staff: any two heads on one place may share.
    bool drumsOnPercussionStaff = false;
};

// Staff steps by which the stem end lies above (below) the middle line.
int GetStemUpExtent(const SWrittenMeasure& measure, int chord);
int GetStemDownExtent(const SWrittenMeasure& measure, int chord);

void SetBeamDirections(SWrittenMeasure& measure);
void SetStemDirections(SWrittenMeasure& measure);
void SetSmallChordStemDirections(SWrittenMeasure& measure);
void SetStemEnds(SWrittenMeasure& measure, const SStemContext& context);
void SetVoiceOffsets(SWrittenMeasure& measure, const SStemContext& context);
// Whether the upper and lower voice's single heads at one place can be drawn once.
bool CanShareNoteHead(const SWrittenChord& upper, const SWrittenChord& lower, bool drumsOnPercussionStaff);

}  // namespace KE
