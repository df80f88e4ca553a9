#include "scrivel/transcribe/ClefChooser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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

// Ledger lines of a written pitch on the treble and on the bass staff, a
// black key spelled with a flat when `flats`, else with a sharp.
struct SLedgers {
    int treble = 0;
    int bass = 0;
};

SLedgers ledgerLines(int pitch, bool flats) {
    static constexpr int kSharpLetter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr int kFlatLetter[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    const int step = (pitch / 12 - 1) * 7 + (flats ? kFlatLetter : kSharpLetter)[pitch % 12];
    // Outer lines as diatonic steps: E4 and F5, G2 and A3.
    // From the fourth ledger line on, each line weighs double: a reader
    // counts them.
    auto off = [step](int bottom, int top) {
        const int lines = step > top ? (step - top) / 2 : step < bottom ? (bottom - step) / 2 : 0;
        return lines + std::max(lines - 3, 0);
    };
    return {off(30, 38), off(18, 26)};
}

// Whether the track's notes read best in a flat key (F major to G flat major
// by the major scale their pitch classes fill most): their black keys are
// then written with flats. The key is settled later, for the whole song.
bool readsInFlats(const CWrittenTrack& written, int shift) {
    std::array<std::int64_t, 12> weight{};
    for (int i = 0; i < written.GetMeasureCount(); ++i)
        for (const auto& s : written.GetMeasure(i)->GetSlices())
            for (const CWrittenSegment* p : s->GetPieces())
                if (!p->IsTied()) ++weight[size_t(((p->GetPitch() + shift) % 12 + 12) % 12)];
    static constexpr int kMajor[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
    int tonic = 0;
    std::int64_t best = -1;
    for (int t = 0; t < 12; ++t) {
        std::int64_t score = 0;
        for (int pc = 0; pc < 12; ++pc) score += kMajor[(pc - t + 12) % 12] * weight[size_t(pc)];
        if (score > best) {
            best = score;
            tonic = t;
        }
    }
    // F, B flat, E flat, A flat, D flat, G flat.
    return tonic == 5 || tonic == 10 || tonic == 3 || tonic == 8 || tonic == 1 || tonic == 6;
}

// One position with notes, as the clef search sees it.
struct SClefUnit {
    int measure;
    std::int32_t tick;
    int ledgers[2];  // treble, bass
    int stretchClef;
    // Whether a note starts here: only those count towards the notes a clef stands for.
    bool struck;
};

// Costs in thousandths of a ledger line. A clef change costs four ledger
// lines at a barline and five inside a measure, where it stops the eye; a
// position whose clef differs from the stretch rule's costs a thousandth, so
// that rule settles what the ledger lines leave open.
constexpr int kPerLedger = 1000;
constexpr int kBarlineChange = 4 * kPerLedger;
constexpr int kMidMeasureChange = 5 * kPerLedger;
constexpr int kOffStretch = 1;
// A clef that comes or goes inside a measure stands for this many positions
// at least: nobody changes clef for one or two notes.
constexpr int kFewestUnderMidChange = 3;
// But notes that would stand far off the staff (two on four ledger lines or
// more, one on six) get their clef however few the change stands for: a left
// hand that leaps from a low bass to a chord high above reads it in the
// treble clef.
constexpr int kFarLedgers = 8;

// The clef of every position with notes, treble or bass, as the fewest
// ledger lines over the whole track call for them, clef changes counted in.
// States: clef, positions since its last change (capped), whether that
// change stood inside a measure.
std::vector<int> searchClefs(const std::vector<SClefUnit>& units) {
    constexpr int kRuns = kFewestUnderMidChange;
    constexpr int kStates = 2 * kRuns * 2;
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max() / 4;
    auto state = [](int clef, int run, int mid) { return (clef * kRuns + (run - 1)) * 2 + mid; };
    const size_t n = units.size();
    std::vector<std::array<std::int64_t, kStates>> cost(n);
    std::vector<std::array<std::int8_t, kStates>> from(n);
    auto unitCost = [&](size_t u, int clef) {
        const int code = clef == 0 ? int(kClefTreble) : int(kClefBass);
        return std::int64_t(units[u].ledgers[clef]) * kPerLedger + (units[u].stretchClef == code ? 0 : kOffStretch);
    };
    for (size_t u = 0; u < n; ++u) {
        cost[u].fill(kNone);
        from[u].fill(-1);
    }
    if (n == 0) return {};
    // The clef the track starts with is no change: it may stand for a note.
    for (int c = 0; c < 2; ++c) cost[0][size_t(state(c, kRuns, 0))] = unitCost(0, c);
    for (size_t u = 1; u < n; ++u) {
        const bool barline = units[u].measure != units[u - 1].measure;
        for (int c = 0; c < 2; ++c)
            for (int run = 1; run <= kRuns; ++run)
                for (int mid = 0; mid < 2; ++mid) {
                    const int s = state(c, run, mid);
                    const std::int64_t here = cost[u - 1][size_t(s)];
                    if (here >= kNone) continue;
                    auto offer = [&](int to, std::int64_t extra) {
                        const std::int64_t total = here + extra;
                        if (total < cost[u][size_t(to)]) {
                            cost[u][size_t(to)] = total;
                            from[u][size_t(to)] = std::int8_t(s);
                        }
                    };
                    const int next = units[u].struck ? std::min(run + 1, kRuns) : run;
                    offer(state(c, next, mid), unitCost(u, c));
                    // Clefs change at a barline or before a note that
                    // starts, and the clef before stood long enough if a
                    // change inside a measure brought it, unless the note
                    // would stand far off its staff.
                    const bool far = units[u].struck && units[u].ledgers[c] >= kFarLedgers;
                    if ((mid && run < kRuns && !far) || (!units[u].struck && !barline)) continue;
                    if (barline)
                        offer(state(1 - c, 1, 0), kBarlineChange + unitCost(u, 1 - c));
                    else if (run >= kRuns || far)
                        // For a note that far off, the change stops the eye no more than the lines would.
                        offer(state(1 - c, 1, 1), (far ? kBarlineChange : kMidMeasureChange) + unitCost(u, 1 - c));
                }
    }
    // A clef brought inside a measure stands to the end for enough notes too.
    int best = -1;
    for (int s = 0; s < kStates; ++s) {
        // Unless the clef came for the last note alone, which stands far off the one before.
        const int run = ((s / 2) % kRuns) + 1;
        const bool shortMid = (s & 1) && run < kRuns &&
                              !(run == 1 && units[n - 1].ledgers[1 - s / (2 * kRuns)] >= kFarLedgers);
        if (shortMid || cost[n - 1][size_t(s)] >= kNone) continue;
        if (best < 0 || cost[n - 1][size_t(s)] < cost[n - 1][size_t(best)]) best = s;
    }
    std::vector<int> clefs(n);
    for (size_t u = n; u-- > 0;) {
        clefs[u] = best / (2 * kRuns) == 0 ? int(kClefTreble) : int(kClefBass);
        best = from[u][size_t(best)];
    }
    return clefs;
}

// Gives every measure the clef its first notes are read in (an empty measure
// keeps the clef before it) and a change inside it where the clef of its
// notes changes.
void applyClefs(CWrittenTrack& written, const std::vector<SClefUnit>& units, const std::vector<int>& clefs,
                const std::vector<int>& stretch) {
    const int count = written.GetMeasureCount();
    int current = clefs.empty() ? (stretch.empty() ? int(kClefTreble) : stretch.front()) : clefs.front();
    size_t u = 0;
    for (int i = 0; i < count; ++i) {
        CWrittenMeasure& m = *written.GetMeasure(i);
        m.clefChanges.clear();
        if (u < units.size() && units[u].measure == i) current = clefs[u];
        m.clef = current;
        for (; u < units.size() && units[u].measure == i; ++u) {
            if (clefs[u] == current) continue;
            current = clefs[u];
            m.clefChanges.push_back({units[u].tick, current});
        }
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
    std::vector<int> stretch = stretchClefs(written, settings.writtenShift);
    correctFarClefs(written, settings.writtenShift, stretch);
    const bool flats = readsInFlats(written, settings.writtenShift);
    std::vector<SClefUnit> units;
    for (int i = 0; i < count; ++i)
        for (const auto& s : written.GetMeasure(i)->GetSlices()) {
            if (s->IsEmpty()) continue;
            SClefUnit unit{i, s->GetTick(), {0, 0}, stretch[size_t(i)], false};
            for (const CWrittenSegment* p : s->GetPieces()) {
                // A held note is read where it starts: what holds on here
                // is mostly cut back or given to another voice later. But a
                // note held into a measure is written again at its start,
                // under that measure's clef.
                if (p->IsTied() && s->GetTick() != 0) continue;
                const SLedgers l = ledgerLines(std::clamp(p->GetPitch() + settings.writtenShift, 0, 127), flats);
                unit.ledgers[0] += l.treble;
                unit.ledgers[1] += l.bass;
                unit.struck = unit.struck || !p->IsTied();
            }
            units.push_back(unit);
        }
    applyClefs(written, units, searchClefs(units), stretch);
}

}  // namespace KE
