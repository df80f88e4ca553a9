#pragma once
// CDrawnEngravingPass: the measure engraving pass as re-pagination runs it.
// After the written steps it builds the drawn symbols of every staff measure
// engraved now or new to the score (measures no page holds yet get
// engraving systems).
#include "platform/core/Types.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/layout/EngravingPass.h"

namespace KE {

class COndrelDC;

class CDrawnEngravingPass : public CMeasureEngravingPass, public CEngravingPass {
public:
    explicit CDrawnEngravingPass(SEngravingPassOptions options = {}) : CMeasureEngravingPass(options) {}

    // Re-pagination's call: the song's viewed range with the part's filter,
    // then the drawn symbols.
    void EngraveMeasures(CSong& song, CScore& score, CLayoutDC& dc) override;

    // The drawn symbols of the score's staff measures from the results:
    // those of measures `firstNew` and later, and those the last run
    // engraved again. Returns the number of staff measures built.
    // Goes through BuildDrawnObjectsOfPart over the current part.
    int BuildDrawnMeasures(CSong& song, CScore& score, COndrelDC* dc, LONG firstNew);
    // The same for one track (what CTrack::BuildDrawnObjects runs).
    int BuildDrawnObjects(CTrack& track, CSong& song, CScore& score, COndrelDC* dc, LONG firstNew);
};

}  // namespace KE
