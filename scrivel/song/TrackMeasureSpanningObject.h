#pragma once
// CTrackMeasureSpanningObject: what a track measure uses of a slur, hairpin,
// octave line, pedal or line shape that starts in it. The measure's chain
// links through the objects.
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrackMeasureSpanningObject : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsSpanningObject() const override { return 1; }
    virtual CTrackMeasureSpanningObject* GetNextInMeasure() const = 0;
    virtual void SetNextInMeasure(CTrackMeasureSpanningObject* next) = 0;
    virtual CTrackMeasureSpanningObject* GetPrevInMeasure() const = 0;
    virtual void SetPrevInMeasure(CTrackMeasureSpanningObject* prev) = 0;
    virtual CSlice GetStartSlice() const = 0;
    virtual int GetVerticalValue() const = 0;
};

}  // namespace KE
