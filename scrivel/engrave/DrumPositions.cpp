#include "scrivel/engrave/DrumPositions.h"

#include <algorithm>
#include <numeric>

namespace KE {

namespace {

struct SKitEntry {
    int key;
    int position;
    bool cross;
};

// Staff positions count down from the top line (F5 on a treble staff).
constexpr SKitEntry kKit[] = {
    {35, 7, false},  // acoustic bass drum
    {36, 7, false},  // bass drum
    {37, 3, true},   // side stick
    {38, 3, false},  // snare
    {39, 3, true},   // hand clap
    {40, 3, false},  // electric snare
    {41, 6, false},  // low floor tom
    {42, -1, true},  // closed hi-hat
    {43, 5, false},  // high floor tom
    {44, 9, true},   // pedal hi-hat
    {45, 4, false},  // low tom
    {46, -1, true},  // open hi-hat
    {47, 2, false},  // low-mid tom
    {48, 1, false},  // high-mid tom
    {49, -2, true},  // crash cymbal
    {50, 0, false},  // high tom
    {51, 0, true},   // ride cymbal
    {52, -3, true},  // Chinese cymbal
    {53, 0, true},   // ride bell
    {54, 1, true},   // tambourine
    {55, -3, true},  // splash cymbal
    {56, 1, true},   // cowbell
    {57, -2, true},  // crash cymbal 2
    {59, 0, true},   // ride cymbal 2
};

// Keys outside the kit stand where a treble staff writes their white key.
int TreblePosition(int key) {
    static constexpr int kLetterOf[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    const int step = (key / 12) * 7 + kLetterOf[key % 12];
    // F5 (pitch 77, diatonic step 45) is the top line.
    return std::clamp(45 - step, -6, 12);
}

}  // namespace

SDrumPlace DrumPlaceOf(int key, int lineCount) {
    if (lineCount == 1) return {0, false};
    for (const SKitEntry& e : kKit)
        if (e.key == key) return {e.position, e.cross};
    return {TreblePosition(std::clamp(key, 0, 127)), false};
}

void PlaceDrumNotes(SWrittenMeasure& measure, int lineCount) {
    // Where each head of a chord goes once its heads are ordered by place.
    std::vector<std::vector<int>> moved(measure.chords.size());
    for (size_t c = 0; c < measure.chords.size(); ++c) {
        std::vector<SWrittenHead>& heads = measure.chords[c].heads;
        for (SWrittenHead& h : heads) {
            const SDrumPlace place = DrumPlaceOf(h.pitch, lineCount);
            h.staffPosition = place.staffPosition;
            h.accidental = place.crossHead ? kDrumCrossHeadCode : kNoAccidentalCode;
        }
        std::vector<int> order(heads.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return heads[size_t(a)].staffPosition < heads[size_t(b)].staffPosition; });
        std::vector<SWrittenHead> sorted;
        moved[c].resize(heads.size());
        for (size_t k = 0; k < order.size(); ++k) {
            sorted.push_back(heads[size_t(order[k])]);
            moved[c][size_t(order[k])] = int(k);
        }
        heads = std::move(sorted);
    }
    auto remap = [&](SHeadRef& ref) {
        if (ref.IsSet() && size_t(ref.chord) < moved.size() && size_t(ref.head) < moved[size_t(ref.chord)].size())
            ref.head = moved[size_t(ref.chord)][size_t(ref.head)];
    };
    for (SWrittenChord& c : measure.chords)
        for (SWrittenHead& h : c.heads) {
            remap(h.tiedFrom);
            remap(h.tiedTo);
        }
}

}  // namespace KE
