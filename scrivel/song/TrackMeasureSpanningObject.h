#pragma once
// CTrackMeasureSpanningObject: what a track measure uses of a slur, hairpin,
// octave line, pedal or line shape that starts in it. The measure's chain
// links through the objects.
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrack;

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

    // What region edits ask of the engraved spanning objects; the defaults
    // stand for an object that neither moves nor is copied.
    // Where the object ends; false when it cannot tell.
    virtual bool GetEndLocation(CLocation& end) const {
        (void)end;
        return false;
    }
    // A copy of the object in the track, moved by the ticks.
    virtual void CopyIntoTrack(CUndoManager* undo, CTrack* track, LONG shift) { (void)undo, (void)track, (void)shift; }
    // The end moves by the ticks: time was inserted or removed inside the object.
    virtual void StretchBy(CUndoManager* undo, LONG ticks) { (void)undo, (void)ticks; }
    // After an edit of [start, end) that moved the music after it by the
    // shift: the object follows, or is trimmed to what is left.
    virtual void AdjustToEdit(CUndoManager* undo, const CLocation& start, const CLocation& end, LONG shift) {
        (void)undo, (void)start, (void)end, (void)shift;
    }
};

}  // namespace KE
