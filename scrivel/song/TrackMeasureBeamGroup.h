#pragma once
// CTrackMeasureBeamGroup: what a slice voice uses of the user's beaming
// command it holds (the engraving layer's CEngraveBeamGroup).
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrackMeasureSliceVoice;

class CTrackMeasureBeamGroup : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsBeamGroup() const override { return 1; }
    // A copy held by another voice record.
    virtual CTrackMeasureBeamGroup* CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) = 0;
};

}  // namespace KE
