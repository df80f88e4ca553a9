#pragma once
// CTrackMeasureFreeText: what a track measure uses of a free text placed in
// it (the engraving layer's CEngraveFreeText). The measure's chain links
// through the texts; the links are not stored.
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrackMeasureFreeText : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsFreeText() const override { return 1; }
    virtual CTrackMeasureFreeText* GetNextInMeasure() const = 0;
    virtual void SetNextInMeasure(CTrackMeasureFreeText* next) = 0;
    virtual CTrackMeasureFreeText* GetPrevInMeasure() const = 0;
    virtual void SetPrevInMeasure(CTrackMeasureFreeText* prev) = 0;
    virtual CSlice GetSliceValue() const = 0;
};

}  // namespace KE
