/*
 * Boils a list of notes down to loudness figures and a straight line of velocity against time.
 * Compute clears the object, sorts its own copy of the notes, keeps one note for each time and
 * fills the public fields. LineAt and StatusText only read those fields, so they describe the last
 * Compute.
 */
#include "app/tools/NoteLoudnessStats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace CX {

bool CNoteLoudnessStats::Compute(std::vector<SNote> notes) {
    *this = CNoteLoudnessStats();
    if (notes.empty()) return false;
    count = int(notes.size());
    std::stable_sort(notes.begin(), notes.end(), [](const SNote& a, const SNote& b) {
        // Within one tick the louder note sorts first, so the first note of each run is the
        // loudest; the loop that fills marked relies on it.
        return a.tick != b.tick ? a.tick < b.tick : a.baseVelocity > b.baseVelocity;
    });
    earliest = notes.front().tick;
    latest = notes.back().tick;
    high = low = notes.front().baseVelocity;
    // The loudest note of each time stands for its chord.
    std::vector<SNote> marked;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        high = std::max(high, notes[i].baseVelocity);
        low = std::min(low, notes[i].baseVelocity);
        if (i == 0 || notes[i].tick != notes[i - 1].tick) marked.push_back(notes[i]);
    }
    const int m = int(marked.size());
    distinctTicks = m;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    long sumY = 0;
    for (const SNote& n : marked) {
        const double x = double(n.tick), y = double(n.baseVelocity);
        sx += x, sy += y, sxy += x * y, sxx += x * x;
        sumY += n.baseVelocity;
    }
    // Adding half the divisor rounds to the nearest: 60 and 65 give (125 + 1) / 2 = 63.
    average = int((sumY + m / 2) / m);
    const double denominator = m * sxx - sx * sx;
    if (m >= 2 && denominator != 0) {
        slope = (m * sxy - sx * sy) / denominator;
        intercept = (sy * sxx - sxy * sx) / denominator;
        crescendo = int(std::trunc(double(latest - earliest) * slope + 0.5));
    } else {
        // One time only: no line, no crescendo.
        slope = 0;
        intercept = double(average);
    }
    if (m >= 3) {
        long distance = 0;
        for (const SNote& n : marked) distance += std::labs(n.baseVelocity - LineAt(n.tick));
        contrast = int((distance + m / 2) / m);
    } else if (m == 2) {
        // A line through two points leaves no distance to measure, so half the difference of their
        // current velocities is taken.
        contrast = std::abs(marked[0].currentVelocity - marked[1].currentVelocity) / 2;
    }
    return true;
}

long CNoteLoudnessStats::LineAt(long tick) const { return long(std::trunc(slope * double(tick) + intercept)); }

QString CNoteLoudnessStats::StatusText() const {
    return QStringLiteral("Loudness Avg: %1 (Hi/Lo: %2/%3)  Cresc: %4  Contrast: %5  for %6 notes")
        .arg(average)
        .arg(high)
        .arg(low)
        .arg(crescendo)
        .arg(contrast)
        .arg(count);
}

}  // namespace CX
