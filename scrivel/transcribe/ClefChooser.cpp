#include "scrivel/transcribe/ClefChooser.h"

#include <algorithm>

#include "scrivel/song/Track.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

SClefSettings SClefSettings::FromTrack(const CTrack& track) {
    SClefSettings s;
    // The model keeps no staff type: a drum track counts as a percussion staff.
    s.percussionStaff = track.IsDrumTrack() != 0;
    s.clefSetting = track.GetTranscriptionClef();
    return s;
}

void ChooseClefs(CWrittenTrack& written, const SClefSettings& settings) {
    const int count = written.GetMeasureCount();
    if (settings.percussionStaff || settings.clefSetting != 1) {
        const int clef = settings.percussionStaff ? kClefPercussion : settings.clefSetting;
        for (int i = 0; i < count; ++i) written.GetMeasure(i)->clef = clef;
        return;
    }
    int balance = 0;
    int pending = kClefTreble;
    int lastGiven = -1;
    for (int i = 0; i < count; ++i) {
        CWrittenMeasure* m = written.GetMeasure(i);
        int sum = 0, low = 0, high = 0;
        for (const auto& s : m->GetSlices()) {
            if (s->IsEmpty()) continue;
            const int top = s->GetPieces().front()->GetPitch();
            const int bottom = s->GetPieces().back()->GetPitch();
            sum += std::max(top - 60, 0);
            if (bottom < 60) sum += bottom - 60;
            if (bottom < 54) low = std::max(low, 60 - bottom);
            if (top > 68) high = std::max(high, top - 60);
        }
        bool decided = false;
        if (low == 0 && high == 0) {
            balance += sum;
        } else if (high < low) {
            decided = true;
            pending = kClefBass;
        } else if (low < high) {
            decided = true;
            pending = kClefTreble;
        }
        const bool last = i == count - 1;
        if (last && !decided) pending = balance < 0 ? kClefBass : kClefTreble;
        if (decided || last) {
            for (int k = lastGiven + 1; k <= i; ++k) written.GetMeasure(k)->clef = pending;
            lastGiven = i;
            balance = pending == kClefTreble ? 5 : -5;
        }
    }
}

}  // namespace KE
