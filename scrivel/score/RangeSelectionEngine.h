#pragma once
// A range selection: a rectangle of the score in musical terms, from one
// staff to another in the part's staff order and from one song location to
// another. It answers what commands over a region ask (which tracks, which
// locations, is a track inside), turns itself into selection regions and
// follows measure insertions. The score view derives its range from it,
// supplying the score and the part, and draws it.
#include <vector>

#include "platform/core/Object.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CScore;
class CSelectedOndrelList;
class CSelectionRegionList;
class CStaffArrangement;
class CTrack;

class CRangeSelectionEngine {
public:
    enum State : int {
        kNoRange = 0,
        // Set by the view while the mouse button is down.
        kPressedOutside = 1,
        kDragging = 2,
        kComplete = 3,
    };

    CRangeSelectionEngine() = default;
    virtual ~CRangeSelectionEngine() = default;

    virtual CScore* GetScore() = 0;
    virtual CStaffArrangement* GetStaffArrangement() = 0;
    // The tracks; the range runs from the first shown measure to the score's current location.
    virtual void SetTrackRange(CTrack* from, CTrack* to);
    // From the part's first shown staff to its last.
    virtual void SelectAllStaves();
    virtual void Reset() { Clear(); }
    // Selects every object of the class inside the range's staves and locations.
    virtual void SelectObjectsInRange(CSelectedOndrelList& selection, const CRuntimeClass* cls);
    virtual void MarkComplete() { State = kComplete; }
    virtual void Clear();

    bool GetRange(CTrack*& from, CTrack*& to, CLocation& start, CLocation& end) const;
    bool GetLocationRange(CLocation& start, CLocation& end) const;
    bool IsTrackInRange(const CTrack* track);
    // The tracks of the shown staves from the first to the last, the conductor left out.
    void CollectTracks(std::vector<CTrack*>& list);
    void CollectSelectedStaves(CSelectionRegionList& regions);
    void SetFromRegionList(const CSelectionRegionList& regions);
    void SetFromSelection(const CSelectedOndrelList& selection);
    bool GetTickRange(LONG& start, LONG& end);
    // Measures inserted at the index: a range they fall into grows, a later one moves.
    void ShiftForInsertedMeasures(int index, int count);
    bool IsRangeAtEndOfSong();

    int State = kNoRange;
    CTrack* FromTrack = nullptr;
    CTrack* ToTrack = nullptr;
    CLocation StartLocation;
    CLocation EndLocation;
    CLocation AnchorLocation;
    int AllStaves = 0;
};

}  // namespace KE
