/*
 * Finds keyboard tracks whose notes suggest two hands on one staff, or two staves whose hands
 * stand in swapped order, and appends a suggestion for each find. Observe pushes a track into a
 * window of three slots and Step then judges that window, so a track has to be observed before it
 * is stepped. Both share state: Observe raises it as slots fill, and Step lowers it once tracks
 * have been dealt with.
 */
#include "scrivel/song/KeyboardTrackWindow.h"

#include <algorithm>

#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

bool IsKeyboardTrack(const CTrack* track) {
    const int program = track->GetProgram();
    return track->GetMidiChannel() != kDrumChannel && track->HasSoundingEvents() &&
           ((program >= 0 && program <= 7) || (program >= 16 && program <= 20));
}

bool IsGuitarTrack(const CTrack* track) {
    const int program = track->GetProgram();
    return track->GetMidiChannel() != kDrumChannel && track->HasSoundingEvents() &&
           ((program >= 24 && program <= 37) || program == 43);
}

bool CheckSplitHands(CTrack* track, std::vector<CStaffSuggestion>& list) {
    int wide = 0;
    int total = 0;
    CTrackSliceIterator it;
    it.Init(track, 1);
    while (CTrackMeasureSlice* s = it.Next()) {
        CTrackMeasureNote* highest = s->GetFirstNote();
        CTrackMeasureNote* lowest = s->GetLastNote();
        if (!highest || !lowest) continue;
        ++total;
        // A span of exactly an octave is not wide: 60 to 72 does not count, 60 to 73 does.
        if (highest->GetPitch() > lowest->GetPitch() + 12) ++wide;
    }
    // The division drops the fraction, so 9 wide slices of 200 give 4 and fail, while 10 give 5
    // and pass.
    if (total == 0 || wide * 100 / total <= 4) return false;
    CStaffSuggestion record;
    record.track = track;
    record.split = 1;
    list.push_back(record);
    return true;
}

bool CheckReversedHands(CTrack* upper, CTrack* lower, std::vector<CStaffSuggestion>& list) {
    int inOrder = 0;
    int reversed = 0;
    CTrackMeasureSlice* u = upper->FindSliceAtOrAfter(CLocation(0, g_sliceZero));
    CTrackMeasureSlice* l = lower->FindSliceAtOrAfter(CLocation(0, g_sliceZero));
    // Walks both tracks like a merge: the earlier slice is passed over until the locations agree,
    // and the walk ends when either track runs out.
    while (u && l) {
        const CLocation a = u->GetLocation();
        const CLocation b = l->GetLocation();
        if (a < b) {
            u = upper->GetNextSlice(u);
            continue;
        }
        if (b < a) {
            l = lower->GetNextSlice(l);
            continue;
        }
        if (l->GetFirstNote() && u->GetLastNote()) {
            const int lowerHigh = l->GetFirstNote()->GetPitch();
            const int lowerLow = l->GetLastNote()->GetPitch();
            const int upperHigh = u->GetFirstNote()->GetPitch();
            const int upperLow = u->GetLastNote()->GetPitch();
            // Overlapping ranges count for neither side: lower 60 to 64 against upper 62 to 70
            // leaves the percentage below unchanged.
            if (lowerHigh < upperLow)
                ++inOrder;
            else if (lowerLow > upperHigh)
                ++reversed;
        }
        u = upper->GetNextSlice(u);
        l = lower->GetNextSlice(l);
    }
    if (inOrder + reversed == 0 || reversed * 100 / (inOrder + reversed) < 80) return false;
    CStaffSuggestion record;
    record.track = upper;
    record.reverse = 1;
    record.secondTrackForReversing = lower;
    list.push_back(record);
    return true;
}

void CKeyboardTrackWindow::Observe(CTrack* track, int keyboard) {
    // Shifting comes first, or the current track would be overwritten before it reached the
    // previous slot.
    Shift(1);
    current = SSlot{track, keyboard};
    if (!keyboard) return;
    if (!firstKeyboard)
        firstKeyboard = track;
    else if (secondKeyboard)
        moreThanTwo = 1;
    else
        secondKeyboard = track;
}

void CKeyboardTrackWindow::Shift(int count) {
    if (count <= 0) {
        --state;
        return;
    }
    for (int i = 0; i < count; ++i) {
        state = std::min(state + 1, 2);
        earlier = previous;
        previous = current;
    }
}

void CKeyboardTrackWindow::Step(const SStaffSuggestionChecks& checks, bool final, std::vector<CStaffSuggestion>& list) {
    auto splitCheck = [&](const SSlot& slot) { return checks.splitHands && CheckSplitHands(slot.track, list); };
    const bool sameProgram = current.track && previous.track &&
                             current.track->GetProgram() == previous.track->GetProgram();
    switch (state) {
    case 0:
        // A lone track waits, as the next one may be its other hand; on the final step it is
        // judged by itself.
        if (!final) return;
        if (current.keyboard) splitCheck(current);
        state = -1;
        return;
    case 1:
        if (current.keyboard) {
            if (!sameProgram || !previous.keyboard) return;
            // A reversed pair is used up: state -1 makes the next observed track start again at 0,
            // without these two.
            if (checks.reversedHands && CheckReversedHands(previous.track, current.track, list)) {
                state = -1;
                return;
            }
            if (splitCheck(previous)) state = 0;
        } else if (previous.keyboard && splitCheck(previous)) {
            state = 0;
        }
        return;
    case 2:
        if (current.keyboard) {
            if (!sameProgram) return;
            // The oldest track drops out of play here, so its split is judged now; state 1 keeps
            // the newer two.
            if (earlier.keyboard) splitCheck(earlier);
            state = 1;
            if (checks.reversedHands && CheckReversedHands(previous.track, current.track, list)) state = -1;
        } else {
            if (earlier.keyboard) splitCheck(earlier);
            if (previous.keyboard) splitCheck(previous);
            state = 0;
        }
        return;
    default:
        return;
    }
}

}  // namespace KE
