/*
 * Looks over the tracks of a song for staves that probably need fixing and words each finding for
 * the user. FindStaffSuggestions feeds the tracks in turn to a CKeyboardTrackWindow, which appends
 * to the same list as the checks made here, then runs the window empty and judges a lone keyboard
 * by what the window has gathered. Format turns one record into its sentence.
 */
#include "scrivel/song/StaffSuggestion.h"

#include <cstdio>
#include <vector>

#include "scrivel/song/Conductor.h"
#include "scrivel/song/KeyboardTrackWindow.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

namespace {

std::string fill(const char* pattern, const std::string& a, const std::string& b = std::string()) {
    // The room is the two names plus 256 characters for the pattern, so a long track name is not
    // cut off.
    std::vector<char> text(256 + a.size() + b.size());
    std::snprintf(text.data(), text.size(), pattern, a.c_str(), b.c_str());
    return text.data();
}

}  // namespace

void CStaffSuggestion::Format(std::string& out, bool question) const {
    out.clear();
    const std::string name = track ? track->GetName() : std::string();
    // The first flag in this order decides the text. A record with both singleNote and guitar set
    // reads as a single-note suggestion.
    if (split) {
        out = fill(question ? "Track '%s' probably needs to be split into RH and LH staves"
                            : "Splitting RH and LH staves for: '%s' ...",
                   name);
    } else if (reverse) {
        const std::string other = secondTrackForReversing ? secondTrackForReversing->GetName() : std::string();
        out = fill(question ? "Tracks '%s' and '%s' are probably LH and RH staves which order should be reversed"
                            : "Reversing RH and LH order of staves: '%s' and '%s'",
                   name, other);
    } else if (moveToTop) {
        out = fill("Track '%s' probably should be moved to the top of the staves", name);
    } else if (singleNote) {
        out = fill("Track '%s' probably is a single-note instrument that should not have chords", name);
    } else if (guitar) {
        out = fill("Track '%s' probably is a guitar which notes should be shown an octave higher", name);
    }
}

void CSong::FindStaffSuggestions(const SStaffSuggestionChecks& checks, std::vector<CStaffSuggestion>& list) const {
    CKeyboardTrackWindow window;
    POSITION pos = nullptr;
    for (CTrack* track = GetFirstTrack(pos, 1); track; track = GetNextTrack(pos)) {
        const int keyboard = IsKeyboardTrack(track) ? 1 : 0;
        window.Observe(track, keyboard);
        if (!keyboard) {
            CStaffSuggestion record;
            bool made = false;
            if (checks.singleNote) {
                const double overlap = track->GetChordOverlapPercentage();
                // No overlap gives nothing to suggest, and 6 or more counts as real chords: 5.9
                // makes a record, 0 and 6 do not.
                if (overlap > 0 && overlap < 6) {
                    record.track = track;
                    record.singleNote = 1;
                    made = true;
                }
            }
            if (checks.guitar && IsGuitarTrack(track)) {
                record.track = track;
                record.guitar = 1;
                made = true;
            }
            if (made) list.push_back(record);
        }
        window.Step(checks, false, list);
    }
    while (window.state >= 0) {
        const int before = window.state;
        window.Step(checks, true, list);
        // A step that changes nothing would be repeated without end, so the window is shifted by
        // hand.
        if (window.state == before) window.Shift(0);
    }
    if (checks.keyboardAtTop && window.firstKeyboard && !window.moreThanTwo && !window.secondKeyboard) {
        CTrack* afterConductor = m_pTrackList->GetTrackAfter(GetConductor());
        // The keyboard must be the last track without being the first after the conductor:
        // conductor, voice, piano gives a record, conductor, piano does not.
        if (afterConductor != window.firstKeyboard && !m_pTrackList->GetTrackAfter(window.firstKeyboard)) {
            CStaffSuggestion record;
            record.track = window.firstKeyboard;
            record.moveToTop = 1;
            list.push_back(record);
        }
    }
}

}  // namespace KE
