#include "scrivel/transcribe/ClefChooser.h"

#include <algorithm>
#include <vector>

#include "scrivel/engrave/PopulateMeasure.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/WrittenSegment.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Middle lines of the staves: B4 in the treble clef, D3 in the bass clef.
constexpr int kTrebleMiddle = 71;
constexpr int kBassMiddle = 50;
constexpr int kOctave = 12;
// Notes standing entirely on the other staff: two ledger lines or more
// below the treble staff (A3 down), or above the bass staff (E4 up).
constexpr int kBelowTreble = 57;
constexpr int kAboveBass = 64;
// Notes four ledger lines or more off the staff: D3 down under the treble
// staff, B flat 4 up over the bass staff.
constexpr int kFarBelowTreble = 50;
constexpr int kFarAboveBass = 70;

// The stretches of the stored clef rule: each measure is treble or bass from
// how far its notes reach below and above middle C.
std::vector<int> stretchClefs(const CWrittenTrack& written, int shift) {
    const int count = written.GetMeasureCount();
    std::vector<int> clefs(size_t(count), kClefTreble);
    int balance = 0;
    int pending = kClefTreble;
    int lastGiven = -1;
    for (int i = 0; i < count; ++i) {
        const CWrittenMeasure* m = written.GetMeasure(i);
        int sum = 0, low = 0, high = 0;
        for (const auto& s : m->GetSlices()) {
            if (s->IsEmpty()) continue;
            const int top = s->GetPieces().front()->GetPitch() + shift;
            const int bottom = s->GetPieces().back()->GetPitch() + shift;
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
            for (int k = lastGiven + 1; k <= i; ++k) clefs[size_t(k)] = pending;
            lastGiven = i;
            balance = pending == kClefTreble ? 5 : -5;
        }
    }
    return clefs;
}

void collectPitches(const CWrittenMeasure& m, int shift, std::vector<int>& pitches) {
    for (const auto& s : m.GetSlices())
        for (const CWrittenSegment* p : s->GetPieces()) pitches.push_back(p->GetPitch() + shift);
}

// The median of the pitches; -1 without any.
int median(std::vector<int> pitches) {
    if (pitches.empty()) return -1;
    const auto mid = pitches.begin() + std::ptrdiff_t(pitches.size() / 2);
    std::nth_element(pitches.begin(), mid, pitches.end());
    return *mid;
}

int medianPitch(const CWrittenMeasure& m, int shift) {
    std::vector<int> pitches;
    collectPitches(m, shift, pitches);
    return median(std::move(pitches));
}

// Whether notes around the median read on the clef's staff, at most an
// octave from its middle line. Nothing reads the deepest basses better than
// the bass clef, nor the highest notes better than the treble clef: octave
// lines bring their passages to the staff, as an engraver prefers to a clef
// read an octave higher.
bool fits(int clef, int median) {
    if (clef == kClefTreble) return median >= kTrebleMiddle - kOctave;
    return median <= kBassMiddle + kOctave;
}

// The stretch rule decides on the extremes and gives every measure up to a
// decision the decided clef, so a whole stretch can stand far off its staff
// (a melody around E4 in the bass clef because a later measure reaches
// low). In such a stretch each measure takes the clef its notes read on,
// and a measure that had to leave the stretch's clef hands the new one on
// as long as the notes read there.
void correctFarClefs(const CWrittenTrack& written, int shift, std::vector<int>& clefs) {
    const std::vector<int> stretch = clefs;
    std::vector<bool> far(clefs.size(), false);
    for (size_t first = 0; first < clefs.size();) {
        size_t end = first;
        std::vector<int> pitches;
        while (end < clefs.size() && stretch[end] == stretch[first])
            collectPitches(*written.GetMeasure(int(end++)), shift, pitches);
        const int m = median(std::move(pitches));
        if (m >= 0 && !fits(stretch[first], m))
            std::fill(far.begin() + std::ptrdiff_t(first), far.begin() + std::ptrdiff_t(end), true);
        first = end;
    }
    for (size_t i = 0; i < clefs.size(); ++i) {
        if (!far[i]) continue;
        const int pitch = medianPitch(*written.GetMeasure(int(i)), shift);
        const bool previousCorrected = i > 0 && clefs[i - 1] != stretch[i - 1] && stretch[i] == stretch[i - 1];
        if (pitch < 0) {
            if (previousCorrected) clefs[i] = clefs[i - 1];
            continue;
        }
        if (previousCorrected && fits(clefs[i - 1], pitch)) {
            clefs[i] = clefs[i - 1];
            continue;
        }
        if (!fits(clefs[i], pitch)) clefs[i] = pitch > kBassMiddle + kOctave ? kClefTreble : kClefBass;
    }
}

// Where the notes of a measure stay on the other staff for a beat or more,
// the clef changes for them inside the measure (and back again when the
// notes return for a beat). A shorter stretch gets its clef too where it
// reaches four ledger lines off the staff and the notes after it read on the
// first clef again: an engraver changes clef for a brief deep dip, and back
// at once, rather than write a tower of ledger lines. A stretch that
// starts the measure is left to the measure's own clef.
void chooseMidMeasureClefs(CWrittenMeasure& m, int shift) {
    m.clefChanges.clear();
    if (m.clef != kClefTreble && m.clef != kClefBass) return;
    const std::int32_t beat = std::max<std::int32_t>(std::int32_t(m.GetMeter().GetBeatTicks()), 1);
    // The other clef a slice's notes all call for, or 0.
    auto callsFor = [shift](const CWrittenSlice& s, int current) {
        const std::vector<CWrittenSegment*>& pieces = s.GetPieces();
        if (current == kClefTreble && pieces.front()->GetPitch() + shift <= kBelowTreble) return int(kClefBass);
        if (current == kClefBass && pieces.back()->GetPitch() + shift >= kAboveBass) return int(kClefTreble);
        return 0;
    };
    // Whether a slice's notes stand four ledger lines or more off the clef's staff.
    auto farOff = [shift](const CWrittenSlice& s, int current) {
        const std::vector<CWrittenSegment*>& pieces = s.GetPieces();
        if (current == kClefTreble) return pieces.back()->GetPitch() + shift <= kFarBelowTreble;
        return pieces.front()->GetPitch() + shift >= kFarAboveBass;
    };
    std::vector<const CWrittenSlice*> slices;
    for (const auto& s : m.GetSlices())
        if (!s->IsEmpty()) slices.push_back(s.get());
    int current = m.clef;
    for (size_t i = 0; i < slices.size();) {
        const int other = callsFor(*slices[i], current);
        if (!other) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool far = false;
        for (; j < slices.size() && callsFor(*slices[j], current) == other; ++j)
            far = far || farOff(*slices[j], current);
        far = far || farOff(*slices[i], current);
        const std::int32_t start = slices[i]->GetTick();
        const std::int32_t end = j < slices.size() ? slices[j]->GetTick() : m.GetLength();
        if (i > 0 && start > 0 && end - start >= beat) {
            m.clefChanges.push_back({start, other});
            current = other;
        } else if (i > 0 && start > 0 && far && (j == slices.size() || callsFor(*slices[j], other) == current)) {
            // A brief dip: its clef for it alone, and back at once.
            m.clefChanges.push_back({start, other});
            if (j < slices.size()) m.clefChanges.push_back({end, current});
        }
        i = j;
    }
}

}  // namespace

SClefSettings SClefSettings::FromTrack(const CTrack& track) {
    SClefSettings s;
    // The model keeps no staff type: a drum track counts as a percussion staff.
    s.percussionStaff = track.IsDrumTrack() != 0;
    s.clefSetting = track.GetTranscriptionClef();
    s.writtenShift = WrittenPitchOffset(track);
    return s;
}

void ChooseClefs(CWrittenTrack& written, const SClefSettings& settings) {
    const int count = written.GetMeasureCount();
    if (settings.percussionStaff || settings.clefSetting != 1) {
        const int clef = settings.percussionStaff ? kClefPercussion : settings.clefSetting;
        for (int i = 0; i < count; ++i) {
            written.GetMeasure(i)->clef = clef;
            written.GetMeasure(i)->clefChanges.clear();
        }
        return;
    }
    std::vector<int> clefs = stretchClefs(written, settings.writtenShift);
    correctFarClefs(written, settings.writtenShift, clefs);
    for (int i = 0; i < count; ++i) {
        CWrittenMeasure& m = *written.GetMeasure(i);
        m.clef = clefs[size_t(i)];
        chooseMidMeasureClefs(m, settings.writtenShift);
    }
}

}  // namespace KE
