#pragma once
// Notes written to end where (or before) their piece in the measure starts are
// deleted with all their pieces.
namespace KE {

class CWrittenMeasure;
class CWrittenTrack;

void RemoveEmptyNotes(CWrittenTrack& written, CWrittenMeasure& measure);

}  // namespace KE
