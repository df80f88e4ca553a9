#pragma once
// A fix of the staff set-up that an imported song probably needs, found by
// looking at its tracks: a keyboard track to split into right- and left-hand
// staves, two hand staves in the wrong order, a lone keyboard staff to move to
// the top, a single-note instrument that should not have chords, a guitar to
// write an octave higher.
#include <string>

namespace KE {

class CTrack;

// Which of the checks run (the application's settings, each on when absent).
struct SStaffSuggestionChecks {
    bool splitHands = true;
    bool reversedHands = true;
    bool keyboardAtTop = true;
    bool guitar = true;
    bool singleNote = true;
};

class CStaffSuggestion {
public:
    CTrack* track = nullptr;
    CTrack* secondTrackForMoving = nullptr;
    int split = 0;
    int reverse = 0;
    int moveToTop = 0;
    int guitar = 0;
    int singleNote = 0;
    CTrack* secondTrackForReversing = nullptr;

    // The question for the import fix-up dialog, or (without question) the
    // progress line; empty for a record without a flag.
    void Format(std::string& out, bool question) const;
};

}  // namespace KE
