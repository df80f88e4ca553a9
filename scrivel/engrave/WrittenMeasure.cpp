#include "scrivel/engrave/WrittenMeasure.h"

#include <algorithm>
#include <numeric>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

int SWrittenBeam::LineCount() const {
    int lines = 0;
    for (const SBeamNode& n : nodes) lines = std::max({lines, n.leftOuter, n.rightOuter});
    return lines;
}

std::vector<int> SWrittenMeasure::TimeOrder() const {
    std::vector<int> order(chords.size());
    std::iota(order.begin(), order.end(), 0);
    const auto before = [this](int a, int b) {
        const SWrittenChord& x = chords[size_t(a)];
        const SWrittenChord& y = chords[size_t(b)];
        if (x.position != y.position) return x.position < y.position;
        return x.voice < y.voice;
    };
    // Asked for many times a measure, mostly of a few chords: an insertion
    // sort is as stable as std::stable_sort and takes no buffer.
    constexpr size_t kInsertionSortMax = 32;
    if (order.size() > kInsertionSortMax) {
        std::stable_sort(order.begin(), order.end(), before);
        return order;
    }
    for (size_t i = 1; i < order.size(); ++i) {
        const int chord = order[i];
        size_t j = i;
        for (; j > 0 && before(chord, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = chord;
    }
    return order;
}

std::vector<std::vector<int>> SWrittenMeasure::Cells() const {
    std::vector<std::vector<int>> cells;
    const std::vector<int> order = TimeOrder();
    cells.reserve(order.size());
    for (int i : order) {
        if (cells.empty() || chords[size_t(cells.back().front())].position != chords[size_t(i)].position)
            cells.emplace_back();
        cells.back().push_back(i);
    }
    return cells;
}

int SWrittenMeasure::NewBeam() {
    beams.emplace_back();
    return int(beams.size()) - 1;
}

void SWrittenMeasure::AddToBeam(int beam, int chord, int a, int b) {
    SWrittenBeam& B = beams[size_t(beam)];
    SBeamNode node;
    node.chord = chord;
    if (B.nodes.empty()) a = 0;
    node.leftInner = node.leftOuter = a;
    node.rightInner = node.rightOuter = b;
    if (!B.nodes.empty()) {
        SBeamNode& previous = B.nodes.back();
        previous.rightInner = std::min(previous.rightInner, a);
        node.leftInner = std::min(a, previous.rightInner);
    }
    B.nodes.push_back(node);
    chords[size_t(chord)].beam = beam;
}

void SWrittenMeasure::RemoveFromBeam(int chord) {
    const int beam = chords[size_t(chord)].beam;
    if (beam < 0) return;
    auto& nodes = beams[size_t(beam)].nodes;
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [chord](const SBeamNode& n) { return n.chord == chord; }),
                nodes.end());
    chords[size_t(chord)].beam = -1;
}

void SWrittenMeasure::DissolveBeam(int beam) {
    for (const SBeamNode& n : beams[size_t(beam)].nodes) chords[size_t(n.chord)].beam = -1;
    beams[size_t(beam)].nodes.clear();
}

SBeamNode* SWrittenMeasure::NodeOf(int chord) {
    const int beam = chords[size_t(chord)].beam;
    if (beam < 0) return nullptr;
    for (SBeamNode& n : beams[size_t(beam)].nodes)
        if (n.chord == chord) return &n;
    KE_INTERNAL_ERROR();
}

void SWrittenMeasure::CompactBeams() {
    std::vector<SWrittenBeam> kept;
    for (SWrittenBeam& b : beams) {
        if (b.nodes.empty()) continue;
        for (const SBeamNode& n : b.nodes) chords[size_t(n.chord)].beam = int(kept.size());
        kept.push_back(std::move(b));
    }
    beams = std::move(kept);
}

int SWrittenMeasure::LastChordOf(int beam) const {
    const auto& nodes = beams[size_t(beam)].nodes;
    return nodes.empty() ? -1 : nodes.back().chord;
}

}  // namespace KE
