#pragma once
// A note struck while an earlier note of its pitch still sounds in the same
// voice cuts that note at its start (or replaces it when both start together).
namespace KE {

class CWrittenMeasure;
class CWrittenTrack;

void CutSameVoiceOverlaps(CWrittenTrack& written, CWrittenMeasure& measure);

}  // namespace KE
