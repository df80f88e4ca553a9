/*
 * Takes a staff measure's drawn texts away and makes them again from the track measure's chain;
 * clearing comes first, because a text that still has a linked drawn object is passed over when
 * building.
 */
#include "scrivel/engravedraw/DrawnFreeTexts.h"

#include <vector>

#include "scrivel/layout/Measure.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureFreeText.h"
#include "scrivel/symbols/EngraveFreeTextLink.h"
#include "scrivel/symbols/FreeText.h"

namespace KE {

int ClearDrawnFreeTexts(CMeasure& staffMeasure) {
    // A list of its own, so neither the loop nor the returned count depends on what the deletions
    // do to the measure.
    const std::vector<COndrel*> doomed = staffMeasure.GetFreeTexts();
    for (COndrel* text : doomed) text->DeleteHierarchy(true, true, 0, 0);
    return int(doomed.size());
}

int BuildDrawnFreeTexts(CMeasure& staffMeasure, CTrackMeasure& measure) {
    int made = 0;
    for (CTrackMeasureFreeText* text = measure.GetFirstFreeText(); text; text = text->GetNextInMeasure()) {
        auto* engraved = dynamic_cast<CEngraveFreeTextLink*>(text);
        if (!engraved || text->GetLinkedOndrel()) continue;
        if (engraved->IsSymbol())
            new CSymbol(&staffMeasure, engraved);
        else
            new CFreeText(&staffMeasure, engraved);
        ++made;
    }
    return made;
}

}  // namespace KE
