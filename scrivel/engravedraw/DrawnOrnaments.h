#pragma once
// The ornaments' signs on a drawn staff measure, built right after
// BuildDrawnMeasure from what ShowOrnamentsInWrittenMeasure wrote.
// ClearDrawnOrnaments takes the signs off a measure; clearing the drawn
// measure deletes them with their chords anyway.
#include <memory>

#include "platform/core/Types.h"

namespace KE {

class CEngraveOrnament;
class CMeasure;
class COndrelDC;
class COrnamentRecord;
class CTrack;
class CTrackMeasure;
struct SEngravedMeasure;

// The signs of the ornaments on the measure's chords, the grace-note roles
// and groups of its small chords, tremolo marks, the neighbour accidentals
// an ornament asked to have worked out, and the ties that carry a shown note
// into its continuation at a later measure's start.
void BuildDrawnOrnaments(CMeasure& measure, CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved,
                         COndrelDC* dc);

// Deletes the ornament signs of the measure's chords.
void ClearDrawnOrnaments(CMeasure& measure);

// What a drawn sign reads from and changes in its engraved ornament.
std::unique_ptr<COrnamentRecord> MakeOrnamentRecord(CEngraveOrnament& ornament);

}  // namespace KE
