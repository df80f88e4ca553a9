#pragma once
// CTrackMeasureArticulation: what a slice voice uses of the articulation
// record it holds (the engraving layer's CEngraveArticulation).
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrackMeasureSliceVoice;

class CTrackMeasureArticulation : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsArticulation() const override { return 1; }
    // A copy held by another voice record.
    virtual CTrackMeasureArticulation* CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) = 0;
};

}  // namespace KE
