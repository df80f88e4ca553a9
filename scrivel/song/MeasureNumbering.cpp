/*
 * Turns measure indexes and locations into the numbers shown to the user. Rebuild fills the list
 * kept by the song from the conductor's barlines, and the other methods read it, so it has to run
 * first and again after measures, barlines or the first number change. SplitLocation adds the
 * meters to that list to count beats, and FormatLocationText prints its result.
 */
#include "scrivel/song/MeasureNumbering.h"

#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Song.h"

namespace KE {

void CMeasureNumbering::Rebuild(CSong& song) {
    std::vector<int>& list = song.GetMeasureNumberList();
    list.clear();
    CConductor* conductor = song.GetConductor();
    const int count = conductor ? conductor->GetMeasureCount() : 0;
    list.reserve(static_cast<size_t>(count));
    int n = song.GetFirstMeasureNumber();
    for (int i = 0; i < count; ++i) {
        list.push_back(n);
        const CEngraveBarline* barline = conductor->GetMeasureAt(i)->GetBarline();
        const bool joined = barline && (barline->GetStyle() == kBarlineDotted || barline->GetStyle() == kBarlineDashed);
        // The number stays for the next measure after a joined one: starting at 1 with a dotted
        // barline on the second measure gives 1, 2, 2, 3. A measure without a barline object
        // counts as ordinary.
        if (!joined) ++n;
    }
}

int CMeasureNumbering::GetMeasureNumber(CSong& song, int index, int* same) {
    const std::vector<int>& list = song.GetMeasureNumberList();
    // Has to come before the cast to size_t, which would turn a negative index into a huge one and
    // return 0 as if past the end.
    if (index < 0) RaiseEngineError(kErrMeasureNumberNegativeIndex, nullptr, nullptr);
    if (list.empty()) RaiseEngineError(kErrMeasureNumbersNotBuilt, nullptr, nullptr);
    const size_t i = static_cast<size_t>(index);
    if (i >= list.size()) {
        if (same) *same = 0;
        return 0;
    }
    if (same) *same = i > 0 && list[i] == list[i - 1];
    return list[i];
}

int CMeasureNumbering::SharesMeasureNumberWithPrevious(CSong& song, int index) {
    const std::vector<int>& list = song.GetMeasureNumberList();
    const int value = list.at(static_cast<size_t>(index));
    return index >= 1 && value == list.at(static_cast<size_t>(index - 1));
}

int CMeasureNumbering::IsMeasureNumberBoundary(CSong& song, int index) {
    const std::vector<int>& list = song.GetMeasureNumberList();
    const int length = static_cast<int>(list.size());
    const int value = list.at(static_cast<size_t>(index));
    if (index < length - 2 && value != list.at(static_cast<size_t>(index + 1))) return 0;
    if (index <= 0) return 1;
    return value != list.at(static_cast<size_t>(index - 1));
}

void CMeasureNumbering::GetMeasureNumbering(CSong& song, int& first, int& last) {
    const std::vector<int>& list = song.GetMeasureNumberList();
    first = song.GetFirstMeasureNumber();
    // On an empty list the index wraps round to a huge value and at() throws.
    last = list.at(list.size() - 1);
}

void CMeasureNumbering::SplitLocation(CSong& song, const CLocation& location, int& measure, int& beat, int& tick) {
    CConductor* conductor = song.GetConductor();
    const int m = location.m_measure;
    const LONG beatTicks = conductor->GetMeter(m).GetBeatTicks();
    const LONG ticks = location.m_slice.ToTicks();
    // With 480-tick beats, tick 500 gives one full beat and a remainder of 20; the beat is made
    // 1-based at the end, the tick stays 0-based.
    LONG b = ticks / beatTicks;
    tick = static_cast<int>(ticks % beatTicks);
    int same = 0;
    measure = GetMeasureNumber(song, m, &same);
    // Beats run on through every earlier measure of the group that shares the number.
    const std::vector<int>& list = song.GetMeasureNumberList();
    // Here same tells whether measure k + 1 shares its number with k. If the measure before has 4
    // beats and the same number, the one full beat above becomes 5 and the displayed beat 6.
    for (int k = m - 1; same && k >= 0; --k) {
        b += conductor->GetMeter(k).GetBeatsPerMeasure();
        same = k >= 1 && list[static_cast<size_t>(k)] == list[static_cast<size_t>(k - 1)];
    }
    beat = static_cast<int>(b) + 1;
}

void CMeasureNumbering::FormatLocationText(CSong& song, std::string& out, const CLocation& location) {
    int measure = 0, beat = 0, tick = 0;
    SplitLocation(song, location, measure, beat, tick);
    // The example in SplitLocation, under measure number 2, reads "2/6/20".
    out = std::to_string(measure) + "/" + std::to_string(beat) + "/" + std::to_string(tick);
}

}  // namespace KE
