/*
 * Fits one straight line to the stem ends the chords of a beam already have. The slope comes from
 * two outer chords and is limited by ClampBeamSlope; the height is then shifted past the stems and
 * the obstacles between them. Heights grow downward, so an upward beam takes minima and a downward
 * one maxima.
 */
#include "scrivel/engrave/BeamStemEnds.h"

#include <algorithm>

#include "scrivel/symbols/BeamSlope.h"

namespace KE {

namespace {

constexpr int kUp = 1;
constexpr int kObstacleClearance = 64;

std::vector<int> Pitches(const SWrittenChord& c) {
    std::vector<int> out;
    for (const SWrittenHead& h : c.heads) out.push_back(h.pitch);
    return out;
}

}  // namespace

bool IsRepeatedFigure(const SWrittenMeasure& m, const SWrittenBeam& beam) {
    const size_t n = beam.nodes.size();
    if (n < 4 || n % 2 != 0) return false;
    // Pitches are compared in stored head order: 60 64 60 64 repeats, 60 64 60 65 does not. Two
    // chords without heads count as equal.
    for (size_t i = 2; i < n; ++i)
        if (Pitches(m.chords[size_t(beam.nodes[i].chord)]) != Pitches(m.chords[size_t(beam.nodes[i - 2].chord)]))
            return false;
    return true;
}

void ComputeBeamStemEnds(SWrittenMeasure& m, const SBeamFitContext& context) {
    for (SWrittenBeam& beam : m.beams) {
        if (beam.nodes.empty()) continue;
        const bool up = beam.direction == kUp;
        int first = beam.nodes.front().chord;
        int last = beam.nodes.back().chord;
        // A chord without heads at either end must not tilt an upward beam, so the slope is taken
        // between the outer chords with heads when there are two.
        if (up) {
            std::vector<int> withHeads;
            for (const SBeamNode& n : beam.nodes)
                if (m.chords[size_t(n.chord)].HasHeads()) withHeads.push_back(n.chord);
            if (withHeads.size() >= 2) {
                first = withHeads.front();
                last = withHeads.back();
            }
        }
        const SWrittenChord& a = m.chords[size_t(first)];
        const SWrittenChord& b = m.chords[size_t(last)];
        long dy = long(b.stemEnd) - a.stemEnd;
        long dx = long(b.x) - a.x;
        if (dx <= 0 || IsRepeatedFigure(m, beam)) {
            dy = 0;
            dx = 1;
        }
        const SBeamSlope slope = ClampBeamSlope(dy, dx);
        const long e = slope.rise, f = slope.run;
        const int x0 = m.chords[size_t(beam.nodes.front().chord)].x;
        const auto line = [&](long x) { return (x - x0) * e / f; };
        long c = 0;
        bool any = false;
        for (const SBeamNode& n : beam.nodes) {
            const SWrittenChord& chord = m.chords[size_t(n.chord)];
            const long v = chord.stemEnd - line(chord.x);
            // With a flat upward beam and stem ends at 100 and 80, the smaller value 80 wins: the
            // first stem grows and neither is cut short.
            c = !any ? v : up ? std::min(c, v) : std::max(c, v);
            any = true;
        }
        const LONG from = m.chords[size_t(beam.nodes.front().chord)].position;
        const LONG to = m.chords[size_t(beam.nodes.back().chord)].position;
        for (const SBeamObstacle& o : context.obstacles) {
            if (o.position <= from || o.position >= to) continue;
            const long right = std::max(o.left, o.right);
            if (up)
                c = std::min(c, o.top - kObstacleClearance - line(right));
            else
                c = std::max(c, o.bottom + kObstacleClearance - line(right));
        }
        // Small beams move back toward their heads, which is downward for stems up.
        if (m.chords[size_t(beam.nodes.front().chord)].IsSmall())
            c += up ? context.beamSpacing / 4 : -context.beamSpacing / 8;
        for (SBeamNode& n : beam.nodes) n.stemEnd = int(line(m.chords[size_t(n.chord)].x) + c);
    }
}

}  // namespace KE
