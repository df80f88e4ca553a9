#include "scrivel/transcribe/RhythmQuantiser.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/TupletKinds.h"

namespace KE {

namespace {
constexpr std::int64_t kNoCost = std::numeric_limits<std::int64_t>::max();
}

CRhythmQuantiser::CRhythmQuantiser(CNoteClusterArray& clusters, const CTranscriptionOptions& options,
                                   const CMeasureGrid& grid)
    : m_clusters(clusters), m_options(options), m_grid(grid) {}

std::int32_t CRhythmQuantiser::GetGridUnit(const CMeterDef& meter, std::int32_t measureLength) {
    // Eighths and shorter: the meter's own note value, so that every beat of a
    // compound x/16 meter (dotted eighths) falls on a grid point.
    if (meter.GetDenominator() > 4) return std::max<std::int32_t>(30, 1920 / meter.GetDenominator());
    if (measureLength % 240 != 0) return 120;
    std::int32_t u = 240;
    while (measureLength % (u * 2) == 0) u *= 2;
    return u;
}

namespace {
// How far a beat's onset lies from both the sixteenth and the eighth-triplet grid.
std::int32_t offGrid(std::int32_t p) {
    const std::int32_t duple = std::min(p % 120, 120 - p % 120);
    const std::int32_t triple = std::min(p % 160, 160 - p % 160);
    return std::min(duple, triple);
}
// A played onset counts for one grid only when it lies this much nearer to it.
constexpr std::int32_t kVoteMargin = 20;
// Onsets more for one grid than for the other, in a measure and its
// neighbours, that make the rhythm of the stretch.
constexpr int kContextVotes = 4;
// The middle onset near the beats lies this close to them where the playing
// centres on the file's beat.
constexpr std::int32_t kBeatCentre = 8;
// The typical onset of played input lies at least this far off both grids.
constexpr std::int32_t kPlayedScatter = 4;
}  // namespace

// Between the two grids a played onset may lie anywhere: a sixteenth struck
// early looks like a triplet, a triplet's second note struck late like a
// sixteenth. One onset cannot tell; its neighbours can, for a piece keeps to
// triplets or to sixteenths for a while. Quantised input (onsets on the grids)
// has the tables alone decide.
void CRhythmQuantiser::gatherTupletEvidence() {
    const std::vector<CNoteCluster>& clusters = m_clusters.GetClusters();
    std::vector<std::int32_t> scatter;
    scatter.reserve(clusters.size());
    m_tupletVotes.assign(static_cast<size_t>(m_grid.GetMeasureOfTick(clusters.back().time)) + 1, 0);
    for (const CNoteCluster& c : clusters) {
        const int m = m_grid.GetMeasureOfTick(c.time);
        const std::int32_t p = std::max<std::int32_t>(0, c.time - m_grid.GetStartTick(m)) % 480;
        scatter.push_back(offGrid(p));
        if (m_grid.GetMeter(m).GetDenominator() > 4 || p <= 60 || p >= 420) continue;
        const std::int32_t duple = std::abs(p - ((p + 60) / 120) * 120);
        const std::int32_t triple = std::min(std::abs(p - 160), std::abs(p - 320));
        if (duple - triple >= kVoteMargin) ++m_tupletVotes[size_t(m)];
        if (triple - duple >= kVoteMargin) --m_tupletVotes[size_t(m)];
    }
    std::nth_element(scatter.begin(), scatter.begin() + scatter.size() / 2, scatter.end());
    m_played = scatter[scatter.size() / 2] >= kPlayedScatter;
    // Onsets near the beats lie on both sides of them, unless the playing
    // runs ahead of or behind the file's beat throughout.
    std::vector<std::int32_t> beatSides;
    for (const CNoteCluster& c : clusters) {
        const int m = m_grid.GetMeasureOfTick(c.time);
        const std::int32_t p = std::max<std::int32_t>(0, c.time - m_grid.GetStartTick(m)) % 480;
        if (p <= 60 || p >= 420) beatSides.push_back(p <= 60 ? p : p - 480);
    }
    m_onBeat = false;
    if (!beatSides.empty()) {
        std::nth_element(beatSides.begin(), beatSides.begin() + beatSides.size() / 2, beatSides.end());
        m_onBeat = std::abs(beatSides[beatSides.size() / 2]) <= kBeatCentre;
    }
}

std::int64_t CRhythmQuantiser::weightOf(const SInterval& iv, const std::int32_t* positions, int n, std::int32_t weight,
                                        int tuplet) const {
    if (!m_played) return weight;
    if (tuplet == 0) {
        // A played onset scatters by about a thirty-second either way: a
        // pattern finer than sixteenths fits the scatter, not the music.
        for (int k = 0; k < n; ++k)
            if (std::int64_t(iv.length) * positions[k] / 480 % 120 != 0) return std::int64_t(weight) * 2;
        return weight;
    }
    if (tuplet != 3) return weight;
    int votes = 0;
    for (int m = iv.measure - 1; m <= iv.measure + 1; ++m)
        if (m >= 0 && m < static_cast<int>(m_tupletVotes.size())) votes += m_tupletVotes[size_t(m)];
    if (votes >= kContextVotes) return std::int64_t(weight) * 3 / 4;
    if (votes <= -kContextVotes) return std::int64_t(weight) * 2;
    return weight;
}

void CRhythmQuantiser::QuantiseRhythm() {
    const int n = m_clusters.GetSize();
    for (CNoteCluster& c : m_clusters.GetClusters()) {
        c.location = SMeasurePos::Undefined();
        c.tupletKind = 0;
        c.tupletPosition = 0;
        c.tupletSpan = 0;
    }
    if (n == 0) return;
    gatherTupletEvidence();
    const std::int32_t window = m_options.captureWindow;

    int startAnchor = m_clusters.FindNearestCluster(0, 0, window);
    std::int32_t startTick = 0;
    int search = 0;
    if (startAnchor >= 0) {
        m_clusters[startAnchor].location = SMeasurePos(0, 0);
        startTick = m_clusters[startAnchor].time;
        search = startAnchor;
    }

    const int lastMeasure = m_grid.GetMeasureOfTick(m_clusters[n - 1].time);
    for (int m = 0; m <= lastMeasure; ++m) {
        const std::int32_t length = m_grid.GetLength(m);
        const std::int32_t measureStart = m_grid.GetStartTick(m);
        // No anchor behind and no cluster anywhere the measure's grid points
        // look: each interval would find nothing and place nothing, so a run
        // of silent measures is passed over, measure by measure.
        if (startAnchor < 0 &&
            noClusterBetween(search, std::min<std::int64_t>(startTick, std::int64_t(measureStart) - window),
                             std::int64_t(measureStart) + length + window)) {
            startTick = measureStart + length;
            continue;
        }
        const std::int32_t u = GetGridUnit(m_grid.GetMeter(m), length);
        // The last grid point is the barline itself: a meter that is not a whole
        // number of grid units (5/16, 7/16) ends on a shorter interval, so the
        // next downbeat is a grid point and the next measure starts on it.
        for (std::int32_t previous = 0; previous < length; previous += u) {
            const std::int32_t step = std::min(u, length - previous);
            const std::int32_t gridTick = measureStart + previous + step;
            int endAnchor = m_clusters.FindNearestCluster(gridTick, search, window);
            std::int32_t endTick = gridTick;
            if (endAnchor >= 0 && std::abs(m_clusters[endAnchor].time - gridTick) <= kAnchorDistance &&
                endAnchor > startAnchor)
                endTick = m_clusters[endAnchor].time;
            else
                endAnchor = -1;
            quantiseInterval({startTick, startAnchor, endTick, endAnchor, m, previous, step, search});
            startAnchor = endAnchor;
            if (endAnchor >= 0) search = endAnchor;
            startTick = endTick;
        }
    }
    for (const CNoteCluster& c : m_clusters.GetClusters()) KE_CHECK(c.location.IsDefined());
}

bool CRhythmQuantiser::noClusterBetween(int from, std::int64_t lo, std::int64_t hi) const {
    // The clusters are in time order.
    const int n = m_clusters.GetSize();
    int i = std::max(from, 0);
    while (i < n && m_clusters[i].time < lo) ++i;
    return i == n || m_clusters[i].time > hi;
}

std::int64_t CRhythmQuantiser::error(const SInterval& iv, std::int32_t position, int cluster) const {
    std::int64_t predicted;
    const std::int64_t d = iv.length;
    if (d == 0) {
        predicted = iv.endTick != iv.startTick ? iv.endTick : iv.startTick;
    } else {
        const std::int64_t q = d * position / 480;
        predicted = iv.startTick + q * (std::int64_t(iv.endTick) - iv.startTick) / d;
        // Played anchors scatter too: a late start and an early end squeeze
        // the interval. Where the playing centres on the file's beat, the
        // beat has half the say.
        if (m_played && m_onBeat) {
            const std::int64_t nominalStart = std::int64_t(m_grid.GetStartTick(iv.measure)) + iv.offset;
            if (std::llabs(iv.startTick - nominalStart) <= kAnchorDistance &&
                std::llabs(iv.endTick - (nominalStart + d)) <= kAnchorDistance)
                predicted = (predicted + nominalStart + q) / 2;
        }
    }
    return std::llabs(predicted - m_clusters[cluster].time);
}

void CRhythmQuantiser::place(const SInterval& iv, int cluster, std::int32_t position, int tuplet) {
    CNoteCluster& c = m_clusters[cluster];
    const std::int32_t nominal = static_cast<std::int32_t>(std::int64_t(iv.length) * position / 480);
    c.location = m_grid.Normalise(SMeasurePos(iv.measure, iv.offset + nominal));
    if (tuplet == 0) {
        c.tupletKind = 0;
        c.tupletPosition = 0;
        c.tupletSpan = 0;
        return;
    }
    c.tupletKind = tuplet;
    c.tupletPosition = tuplet * nominal / GetTupletNormalCount(tuplet);
    c.tupletSpan = iv.length;
    if (iv.startAnchor >= 0) {
        m_clusters[iv.startAnchor].tupletKind = tuplet;
        m_clusters[iv.startAnchor].tupletSpan = iv.length;
    }
}

std::int64_t CRhythmQuantiser::quantiseInterval(const SInterval& iv) {
    if (iv.endAnchor >= 0) place(iv, iv.endAnchor, 480, 0);

    int inner[5];
    int count = 0;
    const int n = m_clusters.GetSize();
    if (iv.startAnchor >= 0 && iv.endAnchor >= 0) {
        count = iv.endAnchor - iv.startAnchor - 1;
        for (int k = 0; k < count && k < 5; ++k) inner[k] = iv.startAnchor + 1 + k;
    } else {
        const int begin = iv.startAnchor >= 0 ? std::max(iv.startAnchor + 1, iv.search) : iv.search;
        const int stop = iv.endAnchor >= 0 ? iv.endAnchor : n;
        for (int i = begin; i < stop; ++i) {
            const std::int32_t t = m_clusters[i].time;
            if (t > iv.endTick) break;
            if (t < iv.startTick) continue;
            if (count == 4) {
                count = 5;
                break;
            }
            inner[count++] = i;
        }
    }

    const std::int32_t d = iv.length;
    const bool bothAnchors = iv.startAnchor >= 0 && iv.endAnchor >= 0;
    if (count == 0) return 0;
    if (count == 1 && d <= m_options.oneClusterLimit) return placeOne(iv, inner[0]);
    if (count == 2) return placeTwo(iv, inner[0], inner[1]);
    // The cheaper of halving the interval and the table's best row.
    const auto halvesOrTableRow = [&](const auto& t, int clusterCount) {
        const std::int64_t h = splitInHalves(iv);
        int chosen = -1;
        const std::int64_t cost = bestTableRow(iv, t.data(), static_cast<int>(t.size()), inner, clusterCount, chosen);
        if (chosen < 0 || h < cost) return h;
        placeRow(iv, t[chosen], inner, clusterCount);
        return cost;
    };
    if (count == 3) return halvesOrTableRow(m_options.threeClusterTable, 3);
    if (count == 4 && bothAnchors) return halvesOrTableRow(m_options.fourClusterTable, 4);
    if (d < 30) {
        // Too many clusters in too little time: each one on its own.
        const int begin = iv.startAnchor >= 0 ? std::max(iv.startAnchor + 1, iv.search) : iv.search;
        const int stop = iv.endAnchor >= 0 ? iv.endAnchor : n;
        for (int i = begin; i < stop; ++i) {
            const std::int32_t t = m_clusters[i].time;
            if (t > iv.endTick) break;
            if (t < iv.startTick) continue;
            placeOne(iv, i);
        }
        return m_options.denseIntervalCost;
    }
    return splitInHalves(iv);
}

std::int64_t CRhythmQuantiser::splitInHalves(const SInterval& iv) {
    std::int32_t middle = static_cast<std::int32_t>((std::int64_t(iv.startTick) + iv.endTick) / 2);
    const std::int32_t half = iv.length / 2;
    // The middle anchor must lie inside the interval, between its own anchors.
    const auto anchorNear = [&](std::int32_t tick) {
        const int a = m_clusters.FindNearestCluster(tick, iv.search, m_options.captureWindow);
        if (a < 0) return -1;
        const std::int32_t t = m_clusters[a].time;
        if (std::abs(t - tick) > kAnchorDistance || t < iv.startTick || t > iv.endTick ||
            (iv.startAnchor >= 0 && a <= iv.startAnchor) || (iv.endAnchor >= 0 && a >= iv.endAnchor))
            return -1;
        return a;
    };
    int anchor = anchorNear(middle);
    // Played beats scatter both ways: an anchor struck late and the next one
    // early pull the halfway tick off the beat between them. Where the file's
    // own beat finds the struck middle, it holds.
    if (anchor < 0) {
        const std::int32_t nominal = m_grid.GetStartTick(iv.measure) + iv.offset + half;
        if (nominal != middle) anchor = anchorNear(nominal);
    }
    if (anchor >= 0) middle = m_clusters[anchor].time;
    const std::int64_t a = quantiseInterval(
        {iv.startTick, iv.startAnchor, middle, anchor, iv.measure, iv.offset, half, iv.search});
    const std::int64_t b = quantiseInterval({middle, anchor, iv.endTick, iv.endAnchor, iv.measure, iv.offset + half,
                                             half, anchor >= 0 ? anchor : iv.search});
    return a + b;
}

std::int64_t CRhythmQuantiser::placeOne(const SInterval& iv, int cluster) {
    const bool hasStart = iv.startAnchor >= 0, hasEnd = iv.endAnchor >= 0;
    auto matches = [](int condition, bool present) {
        return condition == 2 || (condition == 0 && present) || (condition == 1 && !present);
    };
    // A grid step of a meter counted in eighths is never divided further
    // before it gets here, so a lone note on its middle sixteenth, with
    // neither end struck, would fall a sixteenth early or late: the step may
    // take it as a beat of x/4 takes a lone note on its middle eighth.
    const bool eighthStep = iv.length == 240 && m_grid.GetMeter(iv.measure).GetDenominator() == 8;
    const SOneClusterRow* best = nullptr;
    std::int64_t bestCost = kNoCost;
    std::int32_t lastPosition = -1;
    for (const SOneClusterRow& row : m_options.oneClusterTable) {
        if (row.position == lastPosition) continue;
        const bool loneMiddle = row.position == 240 && row.startCondition == 1 && row.endCondition == 1;
        const std::int32_t minimum = eighthStep && loneMiddle ? std::min(row.minimum, iv.length) : row.minimum;
        if (iv.length < minimum || !matches(row.startCondition, hasStart) || !matches(row.endCondition, hasEnd))
            continue;
        lastPosition = row.position;
        const std::int64_t cost = error(iv, row.position, cluster) *
                                  weightOf(iv, &row.position, 1, row.weight, row.tuplet);
        if (!best || cost < bestCost) {
            best = &row;
            bestCost = cost;
        }
    }
    KE_CHECK(best);
    place(iv, cluster, best->position, best->tuplet);
    return bestCost;
}

std::int64_t CRhythmQuantiser::placeTwo(const SInterval& iv, int first, int second) {
    const auto& table = m_options.twoClusterTable;
    KE_CHECK(!table.empty());
    const int pair[2] = {first, second};
    int chosen = -1;
    std::int64_t cost = bestTableRow(iv, table.data(), static_cast<int>(table.size()), pair, 2, chosen);
    if (chosen < 0) {
        chosen = 0;
        cost = (error(iv, table[0].positions[0], first) + error(iv, table[0].positions[1], second)) *
               weightOf(iv, table[0].positions, 2, table[0].weight, table[0].tuplet);
    }
    const STwoClusterRow& row = table[chosen];
    if (row.tuplet == 0 && iv.length > 120) return splitInHalves(iv);
    placeRow(iv, row, pair, 2);
    return cost;
}

template <class Row>
std::int64_t CRhythmQuantiser::bestTableRow(const SInterval& iv, const Row* rows, int count, const int* clusters, int n,
                                            int& chosen) const {
    chosen = -1;
    std::int64_t best = kNoCost;
    for (int r = 0; r < count; ++r) {
        const Row& row = rows[r];
        if (row.minimum > iv.length || iv.length > row.maximum) continue;
        std::int64_t sum = 0;
        for (int k = 0; k < n; ++k) sum += error(iv, row.positions[k], clusters[k]);
        const std::int64_t cost = sum * weightOf(iv, row.positions, n, row.weight, row.tuplet);
        if (chosen < 0 || cost < best) {
            chosen = r;
            best = cost;
        }
    }
    return best;
}

template <class Row>
void CRhythmQuantiser::placeRow(const SInterval& iv, const Row& row, const int* clusters, int n) {
    for (int k = 0; k < n; ++k) {
        const std::int32_t nominal = static_cast<std::int32_t>(std::int64_t(iv.length) * row.positions[k] / 480);
        // A last member on the interval's end is not part of the tuplet.
        const bool member = row.tuplet != 0 && !(k == n - 1 && nominal == iv.length);
        place(iv, clusters[k], row.positions[k], member ? row.tuplet : 0);
    }
}

}  // namespace KE
