#pragma once
// Rests the user hid: each slice voice's hidden-rest mark goes to the rest of
// that voice at the slice. A mark whose rest is gone (notes stand there now,
// or the voice sounds on) is cleared, undoably.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

class CEngravingFilter;
class CTrackMeasure;

// The filter's whole-rest hiding mode draws them apart instead of leaving
// them out.
void HideMarkedRests(CTrackMeasure& measure, const CEngravingFilter& filter, SWrittenMeasure& written);

}  // namespace KE
