/*
 * Infers a meter by laying ever coarser grids over the accented clusters. The phase on the eighth
 * grid comes first, then eighths per beat, beats per group and, for some quarter-beat meters,
 * groups per measure. Each level builds on the unit and phase the level before it settled, so the
 * order of the steps matters. The winning counts are finally mapped to a written meter.
 */
#include "scrivel/transcribe/MeterFromPulses.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// The sum over consecutive grid points that both hold a cluster of the
// square root of their qualities' product.
double gridStrength(const std::map<std::int32_t, std::int32_t>& at, std::int64_t offset, std::int64_t step,
                    std::int64_t last) {
    double sum = 0;
    // The double modulus brings a negative offset into 0 .. step - 1 as well.
    std::int64_t start = ((offset % step) + step) % step;
    bool havePrevious = false;
    std::int32_t previous = 0;
    for (std::int64_t t = start; t <= last; t += step) {
        auto it = at.find(static_cast<std::int32_t>(t));
        if (it == at.end()) {
            // A grid point without a cluster breaks the chain: qualities 4 and 9 on neighbouring
            // points add 6, but nothing when an empty point lies between them.
            havePrevious = false;
            continue;
        }
        if (havePrevious) sum += std::sqrt(double(previous) * double(it->second));
        previous = it->second;
        havePrevious = true;
    }
    return sum;
}

// Of the grids of `unit` times i (i in [from, to]) shifted by j × unit
// (j < i), the strongest: i and j.
void strongestGrid(const std::map<std::int32_t, std::int32_t>& at, std::int64_t phase, std::int64_t unit, int from,
                   int to, std::int64_t last, int& bestI, int& bestJ) {
    double best = -1;
    bestI = from;
    bestJ = 0;
    for (int i = from; i <= to; ++i)
        for (int j = 0; j < i; ++j) {
            const double s = gridStrength(at, phase + j * unit, i * unit, last);
            // Only a strictly stronger grid replaces the best, so ties go to the smaller multiple
            // and then to the smaller shift.
            if (s > best) {
                best = s;
                bestI = i;
                bestJ = j;
            }
        }
}

}  // namespace

SInferredMeter ChooseMeterFromPulses(const std::vector<std::int32_t>& times,
                                     const std::vector<std::int32_t>& qualities) {
    const size_t n = times.size();
    KE_CHECK(n > 0 && qualities.size() == n);
    std::map<std::int32_t, std::int32_t> at;
    // Clusters sharing a time count once, with their highest quality.
    for (size_t i = 0; i < n; ++i) at[times[i]] = std::max(at[times[i]], qualities[i]);
    const std::int64_t last = *std::max_element(times.begin(), times.end());

    // Phase: the most common position on the eighth grid among the strongest quarter.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return qualities[a] < qualities[b]; });
    int tally[240] = {};
    // The order is ascending, so the strongest quarter is at its end: of 10 clusters the last 3
    // vote, and a single cluster still votes.
    for (size_t k = n * 3 / 4; k < n; ++k) ++tally[((times[order[k]] % 240) + 240) % 240];
    std::int64_t phase = 0;
    for (int r = 1; r < 240; ++r)
        if (tally[r] > tally[phase]) phase = r;

    int eighths = 2, shift = 0;
    strongestGrid(at, phase, 240, 2, 3, last, eighths, shift);
    phase += shift * 240;
    const std::int64_t beat = eighths * 240;

    int beats = 1;
    // One quarter beat per group is not tried, while one dotted beat is, giving 3/8; each outcome
    // therefore has a branch below.
    strongestGrid(at, phase, beat, beat == 480 ? 2 : 1, 4, last, beats, shift);
    phase += shift * beat;

    SInferredMeter result;
    if (beats == 1 && eighths == 3) {
        result.meter = CMeterDef(3, 8);
    } else if (beats == 4) {
        result.meter = eighths == 2 ? CMeterDef(4, 4) : CMeterDef(12, 8);
    } else if ((beats == 2 || beats == 3) && eighths == 3) {
        result.meter = CMeterDef(beats * 3, 8);
    } else if ((beats == 2 || beats == 3) && eighths == 2) {
        int groups = 1;
        // Two quarter beats grouped by 1, 2 or 3 give 2/4, 2/2 or 3/2; three beats grouped by 1 or
        // 2 give 3/4 or 6/4.
        strongestGrid(at, phase, beats * beat, 1, beats == 2 ? 3 : 2, last, groups, shift);
        phase += shift * beats * beat;
        if (beats == 2)
            result.meter = groups == 1 ? CMeterDef(2, 4) : groups == 2 ? CMeterDef(2, 2) : CMeterDef(3, 2);
        else
            result.meter = groups == 1 ? CMeterDef(3, 4) : CMeterDef(6, 4);
    } else {
        KE_INTERNAL_ERROR();
    }
    // Each shift is smaller than its count, so the phase stays below one measure.
    result.phase = static_cast<std::int32_t>(phase);
    return result;
}

}  // namespace KE
