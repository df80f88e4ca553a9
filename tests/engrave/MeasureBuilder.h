#pragma once
// Small written measures for the per-measure steps' tests.
#include <initializer_list>

#include "scrivel/engrave/WrittenMeasure.h"

namespace KE::test {

inline CMeterDef Grouping(std::initializer_list<int> groups, int denominator) {
    CMeterDef m;
    int i = 0;
    for (int g : groups) m.m_groups[i++] = BYTE(g);
    m.m_den = BYTE(denominator);
    return m;
}

inline SWrittenMeasure Measure(const CMeterDef& meter, const CMeterDef& grouping) {
    SWrittenMeasure m;
    m.meter = meter;
    m.grouping = grouping;
    m.length = meter.GetMeasureTicks();
    return m;
}

// A chord of the pitches (highest first), or a rest without pitches.
inline int AddChord(SWrittenMeasure& m, LONG position, LONG duration, std::initializer_list<int> pitches,
                    int voice = 0) {
    SWrittenChord c;
    c.position = position;
    c.duration = duration;
    c.voice = voice;
    c.rest = pitches.size() == 0;
    for (int p : pitches) {
        SWrittenHead h;
        h.pitch = p;
        c.heads.push_back(h);
    }
    m.chords.push_back(c);
    return int(m.chords.size()) - 1;
}

// Each beam as the positions of its chords.
inline std::vector<std::vector<LONG>> BeamPositions(const SWrittenMeasure& m) {
    std::vector<std::vector<LONG>> out;
    for (const SWrittenBeam& b : m.beams) {
        out.emplace_back();
        for (const SBeamNode& n : b.nodes) out.back().push_back(m.chords[size_t(n.chord)].position);
    }
    return out;
}

}  // namespace KE::test
