#include "scrivel/engravedraw/EngraveDrawLayer.h"

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLayerServices.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engravedraw/DrawnNoteSelection.h"
#include "scrivel/engravedraw/DrawnTextTwins.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

LONG ToDevicePixels(CScrivelDC& dc, LONG units) { return dc.LogToDevX(units); }

bool DrawnDistance(CScore& score, CTrack& track, int measure, const CSlice& from, const CSlice& to, LONG& units) {
    CMeasure* staffMeasure = FindStaffMeasure(score, &track, measure);
    CVerticalMeasure* vm = staffMeasure ? staffMeasure->GetVerticalMeasure() : nullptr;
    if (!vm) return false;
    units = vm->GetXOfPosition(to) - vm->GetXOfPosition(from);
    return true;
}

}  // namespace

void RegisterEngraveDrawLayer() {
    RegisterEngraveLayer();
    CEngraveServices::Register(&CEngraveLayerServices::Instance());
    RegisterDrawnTextTwins();
    RegisterDrawnNoteSelection();
    SGraceNoteGeometry geometry;
    geometry.toDevicePixels = ToDevicePixels;
    geometry.drawnDistance = DrawnDistance;
    CTrackGraceNotes::s_geometry = geometry;
}

}  // namespace KE
