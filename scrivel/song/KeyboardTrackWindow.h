#pragma once
// The working state of the staff-suggestion analysis: the last three tracks
// looked at (whether each is a keyboard track) and the keyboard tracks met.
// Stepping it over the song's tracks finds keyboard parts to split into hands
// and hand staves that stand in the wrong order.
#include <vector>

#include "scrivel/song/StaffSuggestion.h"

namespace KE {

class CTrack;

class CKeyboardTrackWindow {
public:
    struct SSlot {
        CTrack* track = nullptr;
        int keyboard = 0;
    };

    // -1 empty; 0, 1 or 2: how many slots back from the current one are in play.
    int state = -1;
    SSlot current, previous, earlier;
    CTrack* firstKeyboard = nullptr;
    CTrack* secondKeyboard = nullptr;
    int moreThanTwo = 0;

    void Observe(CTrack* track, int keyboard);
    void Shift(int count);
    void Step(const SStaffSuggestionChecks& checks, bool final, std::vector<CStaffSuggestion>& list);
};

// A program of the piano, chromatic percussion or organ families with notes, off the drum channel.
bool IsKeyboardTrack(const CTrack* track);
bool IsGuitarTrack(const CTrack* track);
// A split suggestion when more than 4% of the slices with notes span more than an octave.
bool CheckSplitHands(CTrack* track, std::vector<CStaffSuggestion>& list);
// A reverse suggestion when, where both play, the lower track plays above the
// upper one in at least 80% of the comparable slices.
bool CheckReversedHands(CTrack* upper, CTrack* lower, std::vector<CStaffSuggestion>& list);

}  // namespace KE
