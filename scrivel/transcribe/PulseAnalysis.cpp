/*
 * Turns cluster onsets in milliseconds into tick times by finding regular pulses among them.
 * Accents rate each cluster, chains join clusters that lie about equally far apart, and chains
 * that run in proportion to each other yield scored links. The best runs of links form a path from
 * the first cluster to the last, and tick lengths spread from one chain to others that share
 * clusters with it. The steps share m_data and m_chains and build on each other in the order they
 * stand here: pulse qualities, duration chains, role links, best links, beat path. The results go
 * into the clusters as pulseQuality and time.
 */
#include "scrivel/transcribe/PulseAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/transcribe/NoteClusterArray.h"

namespace KE {

namespace {
constexpr std::int64_t kNeighbourhood = 4000;  // ms either side for the accents
// Limits the interval tried, not the link: with the tolerance of 125 a link can still span 2625
// ms.
constexpr std::int32_t kLongestCandidate = 2500;
constexpr std::int32_t kMaxStoredLength = 32767;
}  // namespace

// Sized once with a record per cluster, so the clusters must be built before and their number must
// not change afterwards.
CPulseAnalysis::CPulseAnalysis(CNoteClusterArray& clusters)
    : m_clusters(clusters), m_data(static_cast<size_t>(clusters.GetSize())) {}

// The tolerance falls from a quarter of b to an eighth at 1000, then stays at 125. In between the
// factor drops in whole 128ths: b = 500 gives 32 - 6 = 26, so 500 * 26 / 128 = 101. Below 4 the
// result is 0.
std::int32_t CPulseAnalysis::GetTolerance(std::int32_t b) {
    if (b <= 125) return b * 32 / 128;
    if (b <= 1000) return b * (32 + (b - 125) * (16 - 32) / (1000 - 125)) / 128;
    return 16000 / 128;
}

// Accepts 15 or 20 times a power of two: 120 is 15 * 8 and 160 is 20 * 8, while 45 is 15 * 3 and
// fails.
bool CPulseAnalysis::IsValidLength(std::int64_t length) {
    for (std::int64_t base : {15, 20}) {
        if (length < base || length % base != 0) continue;
        std::int64_t k = length / base;
        if ((k & (k - 1)) == 0) return true;
    }
    return false;
}

// -1 means that nothing is recorded for the chain; a recorded 0 means that no length could be
// derived.
std::int32_t CPulseAnalysis::GetChainLength(int chain) const {
    auto it = m_lengths.find(chain);
    return it == m_lengths.end() ? -1 : it->second;
}

// ---------------------------------------------------------------- pulse qualities

void CPulseAnalysis::ComputePulseQualities() {
    const int n = m_clusters.GetSize();
    const CTranscribeNoteArray& notes = m_clusters.GetNotes();
    auto onset = [&](int i) -> std::int64_t { return m_clusters[i].onset; };

    // Duration accent: how much longer a cluster's interval is than the one before.
    if (n >= 2) {
        // There are only n - 1 intervals, so the last cluster gets no duration accent here.
        std::vector<std::int64_t> c(static_cast<size_t>(n - 1));
        for (int i = 0; i + 1 < n; ++i) {
            std::int64_t longest = 0;
            const CNoteCluster& k = m_clusters[i];
            for (int q = 0; q < k.noteCount; ++q)
                longest = std::max<std::int64_t>(longest,
                                                 notes[k.firstNote + q].workEnd - notes[k.firstNote + q].workStart);
            // A note held beyond the next onset counts in full, so a long bass under quick notes
            // still gives its cluster a long interval.
            c[i] = std::max(onset(i + 1) - onset(i), longest);
        }
        // b is the largest growth from one interval to the next and sets the scale: intervals 200,
        // 600, 400 give b = 400 and accents 25, 50, 0.
        std::int64_t b = 0;
        for (size_t i = 1; i < c.size(); ++i) b = std::max(b, c[i] - c[i - 1]);
        if (b > 0) {
            // Nothing comes before the first cluster, so its whole interval counts as growth,
            // capped at b to keep the accent within 50.
            m_data[0].durationAccent = static_cast<std::int32_t>(50 * std::min(b, c[0]) / b);
            for (size_t i = 1; i < c.size(); ++i)
                m_data[i].durationAccent = c[i] > c[i - 1] ? static_cast<std::int32_t>(50 * (c[i] - c[i - 1]) / b) : 0;
        }
    }

    std::vector<int> lowest(static_cast<size_t>(n), 127), loudest(static_cast<size_t>(n), 0);
    std::int64_t totalNotes = 0;
    int largest = 0;
    for (int i = 0; i < n; ++i) {
        const CNoteCluster& k = m_clusters[i];
        for (int q = 0; q < k.noteCount; ++q) {
            lowest[i] = std::min(lowest[i], notes[k.firstNote + q].pitch);
            loudest[i] = std::max(loudest[i], notes[k.firstNote + q].velocity);
        }
        totalNotes += k.noteCount;
        largest = std::max(largest, k.noteCount);
    }

    // Low-note and velocity accents against the clusters of the surrounding four seconds.
    std::vector<std::int64_t> lowProminence(static_cast<size_t>(n)), loudProminence(static_cast<size_t>(n));
    // The window start only moves forward, which relies on ascending onsets; it stops at x at the
    // latest.
    int from = 0;
    for (int x = 0; x < n; ++x) {
        while (onset(x) - onset(from) > kNeighbourhood) ++from;
        std::int64_t higher = 0, lower = 0, louder = 0;
        for (int y = from; y < n && onset(y) - onset(x) <= kNeighbourhood; ++y) {
            if (y == x) continue;
            // The weight falls with the square of the distance: 2000 ms away it is a quarter, so a
            // lowest note 12 higher gives w = 3.
            const std::int64_t near = kNeighbourhood - std::llabs(onset(y) - onset(x));
            const std::int64_t weight = near * near;
            const std::int64_t w = (lowest[y] - lowest[x]) * weight / (kNeighbourhood * kNeighbourhood);
            if (w > 0) higher = std::max(higher, w);
            if (w < 0) lower = std::max(lower, -w);
            louder = std::max(louder, loudest[y] * weight / (kNeighbourhood * kNeighbourhood));
        }
        // Only the strongest higher and the strongest lower neighbour count, so a low note close
        // to a much lower one does not stand out.
        lowProminence[x] = std::max<std::int64_t>(0, higher - lower);
        loudProminence[x] = std::max<std::int64_t>(0, loudest[x] - louder);
    }
    const std::int64_t maxLow = *std::max_element(lowProminence.begin(), lowProminence.end());
    const std::int64_t maxLoud = *std::max_element(loudProminence.begin(), loudProminence.end());
    const double mean = n ? double(totalNotes) / n : 0.0;
    for (int i = 0; i < n; ++i) {
        SClusterData& d = m_data[i];
        if (maxLow > 0) d.lowNoteAccent = static_cast<std::int32_t>(50 * lowProminence[i] / maxLow);
        if (maxLoud > 0) d.velocityAccent = static_cast<std::int32_t>(50 * loudProminence[i] / maxLoud);
        // Only clusters above the average size gain: with a mean of 2 and a largest size of 4,
        // four notes give 50 * 2 / 4 = 25.
        if (m_clusters[i].noteCount > mean && largest > 0)
            d.chordSizeAccent = static_cast<std::int32_t>(50 * (m_clusters[i].noteCount - mean) / largest);
        // BuildDurationChains reads this sum to choose between clusters that fit the same
        // interval.
        m_clusters[i].pulseQuality = d.durationAccent + d.lowNoteAccent + d.velocityAccent + d.chordSizeAccent;
    }
}

// ---------------------------------------------------------------- duration chains

int CPulseAnalysis::positionIn(int chain, int cluster) const {
    // The clusters of a chain ascend without repeats, so the first match is the only one.
    const std::vector<int>& c = m_chains[chain].clusters;
    auto it = std::find(c.begin(), c.end(), cluster);
    return it == c.end() ? -1 : static_cast<int>(it - c.begin());
}

// Gives -1 both for a cluster outside the chain and for the chain's last one; deriveLength treats
// that as a failure.
int CPulseAnalysis::clusterAfter(int chain, int cluster) const {
    const int p = positionIn(chain, cluster);
    const std::vector<int>& c = m_chains[chain].clusters;
    return p >= 0 && p + 1 < static_cast<int>(c.size()) ? c[p + 1] : -1;
}

// Records the steps f to j and j to e as one pulse. A chain whose last link is f to j grows by e,
// otherwise a new chain starts. chainsLastLink lists the chains whose last link begins at that
// cluster, so a chain that grows moves from f's list to j's.
void CPulseAnalysis::link(int f, int j, int e) {
    std::vector<int>& lastLinks = m_data[f].chainsLastLink;
    for (auto it = lastLinks.begin(); it != lastLinks.end(); ++it) {
        if (m_chains[*it].clusters.back() != j) continue;
        const int chain = *it;
        m_chains[chain].clusters.push_back(e);
        // Erasing invalidates the iterator, hence the index copied beforehand and the return right
        // after.
        lastLinks.erase(it);
        m_data[j].chainsLastLink.push_back(chain);
        return;
    }
    const int chain = static_cast<int>(m_chains.size());
    m_chains.push_back(SChain{{f, j, e}});
    m_data[f].chainsStarting.push_back(chain);
    m_data[j].chainsLastLink.push_back(chain);
}

// Takes each inner cluster as a middle and looks for partners about equally far away on both
// sides. With onsets 0, 500 and 1000 the middle one tries 500, tolerance 101, and links all three.
// Middles run from left to right, so a chain ending in f to j exists before j tries to extend it.
void CPulseAnalysis::BuildDurationChains() {
    const int n = m_clusters.GetSize();
    auto onset = [&](int i) -> std::int64_t { return m_clusters[i].onset; };
    auto quality = [&](int i) { return m_clusters[i].pulseQuality; };
    for (int j = 1; j < n; ++j) {
        const std::int64_t g = onset(j);
        int left = j - 1, right = j + 1;
        // Candidates grow outwards: each is longer than the one before.
        std::int64_t tried = 0;
        for (;;) {
            // A side that has run out reports the largest value, so the length test below ends the
            // loop once both have.
            const std::int64_t dl = left >= 0 ? g - onset(left) : std::numeric_limits<std::int64_t>::max();
            const std::int64_t dr = right < n ? onset(right) - g : std::numeric_limits<std::int64_t>::max();
            const std::int64_t b = std::min(dl, dr);
            if (b > kLongestCandidate) break;
            // Skips an interval already tried, as when both sides lie equally far away, and
            // clusters that share the onset of j.
            if (b <= tried) {
                if (dl <= dr)
                    --left;
                else
                    ++right;
                continue;
            }
            tried = b;
            const std::int64_t t = GetTolerance(static_cast<std::int32_t>(b));
            int f = -1, e = -1;
            // The walk starts next to j and the comparison is strict, so on equal quality the
            // nearer cluster stays.
            for (int i = j - 1; i >= 0 && g - onset(i) <= b + t; --i)
                if (g - onset(i) > b - t && (f < 0 || quality(i) > quality(f))) f = i;
            if (f >= 0)
                for (int i = j + 1; i < n && onset(i) - g <= b + t; ++i)
                    if (onset(i) - g > b - t && (e < 0 || quality(i) > quality(e))) e = i;
            if (f >= 0 && e >= 0) {
                link(f, j, e);
                // The side with the shorter step moves on beyond its partner, so the clusters it
                // passes raise no further candidate.
                if (g - onset(f) <= onset(e) - g)
                    left = std::min(left, f) - 1;
                else
                    right = std::max(right, e) + 1;
            } else if (dl <= dr) {
                --left;
            } else {
                ++right;
            }
        }
    }
    // The last member is left out, so a chain listed in chainsThrough has a next cluster after
    // this one; BuildRoleLinks indexes px + 1 without a check because of that.
    for (int c = 0; c < static_cast<int>(m_chains.size()); ++c) {
        const std::vector<int>& members = m_chains[c].clusters;
        for (size_t k = 0; k + 1 < members.size(); ++k) m_data[members[k]].chainsThrough.push_back(c);
    }
}

// ---------------------------------------------------------------- role links

void CPulseAnalysis::BuildRoleLinks() {
    // Looks for two chains through x where the finer one, r, reaches p's next cluster in two or
    // more steps. Chains 0,4,8 and 0,2,4,6,8 meet at 4 with step = 2 and again at 8, so the
    // strength is 2.
    const int n = m_clusters.GetSize();
    auto addLink = [&](int to, int from, int chain, int strength) {
        // Several partner chains can yield the same link; the strongest finding counts and they
        // are not added up.
        for (SRoleLink& l : m_data[to].incoming)
            if (l.chain == chain && l.from == from) {
                l.strength = std::max(l.strength, strength);
                return;
            }
        m_data[to].incoming.push_back({from, chain, strength});
    };
    for (int x = 0; x < n; ++x) {
        const std::vector<int>& through = m_data[x].chainsThrough;
        for (int p : through) {
            const std::vector<int>& pc = m_chains[p].clusters;
            const int px = positionIn(p, x);
            const int q = pc[px + 1];
            for (int r : through) {
                if (r == p) continue;
                const std::vector<int>& rc = m_chains[r].clusters;
                const int rx = positionIn(r, x);
                const int rq = positionIn(r, q);
                if (rx < 0 || rq < 0 || rq <= rx + 1) continue;
                const int step = rq - rx;
                int strength = 1;
                for (int k = 1; px + 1 + k < static_cast<int>(pc.size()) && rq + k * step < static_cast<int>(rc.size());
                     ++k) {
                    if (pc[px + 1 + k] != rc[rq + k * step]) break;
                    ++strength;
                }
                for (int k = 1; px - k >= 0 && rx - k * step >= 0; ++k) {
                    if (pc[px - k] != rc[rx - k * step]) break;
                    ++strength;
                }
                // The coarse link and the first fine link after x both gain from the agreement.
                addLink(q, x, p, strength);
                addLink(rc[rx + 1], x, r, strength);
            }
        }
    }
}

// Links come from earlier clusters, whose scores are final by the time j is reached. The score is
// thus the largest sum of strengths over a run of links ending at j, and chosen keeps the last
// link of that run.
void CPulseAnalysis::ChooseBestLinks() {
    const int n = m_clusters.GetSize();
    // Breaks ties by closeness to 500 ms as a factor: 400 gives 1.25 and 1000 gives 2, so 400
    // wins.
    auto ratio = [&](int from, int to) {
        const double interval = double(m_clusters[to].onset) - m_clusters[from].onset;
        if (interval <= 0) return std::numeric_limits<double>::max();
        return std::max(interval, 500.0) / std::min(interval, 500.0);
    };
    for (int j = 1; j < n; ++j) {
        SClusterData& d = m_data[j];
        std::int64_t best = 0;
        for (int k = 0; k < static_cast<int>(d.incoming.size()); ++k) {
            const SRoleLink& l = d.incoming[k];
            const std::int64_t total = m_data[l.from].score + l.strength;
            if (d.chosen < 0 || total > best ||
                (total == best && ratio(l.from, j) < ratio(d.incoming[d.chosen].from, j))) {
                d.chosen = k;
                best = total;
            }
        }
        if (d.chosen >= 0) d.score = best;
    }
}

// ---------------------------------------------------------------- lengths

std::int32_t CPulseAnalysis::deriveLength(int target, int source, std::int32_t a, int x, int y) const {
    // a is the known length of the source's link from x to y; the result is the target's link from
    // x. With a = 240, a target that reaches y in two steps gets 120, and one whose next cluster
    // lies two source steps beyond y gets 720. 0 means that the chains do not fit.
    if (a <= 0 || y < 0) return 0;
    const std::vector<int>& t = m_chains[target].clusters;
    const int px = positionIn(target, x);
    if (px < 0 || px + 1 >= static_cast<int>(t.size())) return 0;
    const int q = t[px + 1];
    if (q <= y) {
        // T steps more finely: it must reach Y after n of its steps.
        int steps = 0;
        for (int k = px + 1; k < static_cast<int>(t.size()); ++k) {
            ++steps;
            if (t[k] >= y) {
                // Stepping past y, a remainder or an odd length is refused: 240 in five steps
                // would be 48, which IsValidLength rejects.
                if (t[k] != y || a % steps != 0 || !IsValidLength(a / steps)) return 0;
                return a / steps;
            }
        }
        return 0;
    }
    // T steps more coarsely: K must reach q after m further steps.
    const std::vector<int>& k = m_chains[source].clusters;
    const int py = positionIn(source, y);
    if (py < 0) return 0;
    int steps = 0;
    for (int i = py + 1; i < static_cast<int>(k.size()); ++i) {
        ++steps;
        if (k[i] >= q) {
            if (k[i] != q) return 0;
            // The added one is the step from x to y. IsValidLength is not asked here, so 360 can
            // result from 120.
            const std::int64_t r = std::int64_t(a) * (steps + 1);
            return r <= kMaxStoredLength ? static_cast<std::int32_t>(r) : 0;
        }
    }
    return 0;
}

std::int32_t CPulseAnalysis::chainLinkLength(int chain, int from, int to) {
    auto store = [&](std::int32_t length) {
        m_lengths[chain] = length;
        // Chains through the same cluster that step in proportion learn it too.
        for (int other : m_data[from].chainsThrough) {
            // A chain keeps the first length it gets.
            if (other == chain || m_lengths.count(other)) continue;
            const std::int32_t l = deriveLength(other, chain, length, from, to);
            if (l > 0) m_lengths[other] = l;
        }
        return length;
    };
    // The first link sets the scale for the others: d doubles from 45 until it covers the
    // interval, and two thirds of it is the length. 500 ms gives d = 720 and 480 ticks.
    if (m_lengths.empty()) {
        std::int64_t d = 45;
        while (d < std::int64_t(m_clusters[to].onset) - m_clusters[from].onset) d *= 2;
        return store(static_cast<std::int32_t>(std::min<std::int64_t>(2 * d / 3, kMaxStoredLength)));
    }
    if (auto it = m_lengths.find(chain); it != m_lengths.end()) return it->second;
    for (int k : m_data[from].chainsThrough) {
        auto it = m_lengths.find(k);
        if (it == m_lengths.end()) continue;
        const std::int32_t l = deriveLength(chain, k, it->second, from, clusterAfter(k, from));
        if (l > 0) return store(l);
    }
    // Otherwise look for a chain p through this cluster that meets a chain r of known length
    // elsewhere. The r with a link starting nearest in time is preferred, and the first found
    // stays on a tie.
    int bestChain = -1, bestAt = -1;
    std::int32_t bestLength = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    const std::int64_t x = m_clusters[from].onset;
    for (int p : m_data[from].chainsThrough) {
        for (int q : m_chains[p].clusters) {
            for (int r : m_data[q].chainsThrough) {
                auto it = m_lengths.find(r);
                if (it == m_lengths.end()) continue;
                std::int64_t distance = 0;
                if (r != p) {
                    distance = std::numeric_limits<std::int64_t>::max();
                    const std::vector<int>& rc = m_chains[r].clusters;
                    for (size_t i = 0; i + 1 < rc.size(); ++i)
                        distance = std::min<std::int64_t>(distance,
                                                          std::llabs(std::int64_t(m_clusters[rc[i]].onset) - x));
                }
                if (distance >= bestDistance) continue;
                const std::int32_t l = deriveLength(p, r, it->second, q, clusterAfter(r, q));
                if (l <= 0) continue;
                bestChain = p;
                bestAt = q;
                bestLength = l;
                bestDistance = distance;
            }
        }
    }
    // Nothing is recorded, so the chain can be tried again when more lengths are known.
    if (bestChain < 0) return 0;
    return store(deriveLength(chain, bestChain, bestLength, bestAt, clusterAfter(bestChain, bestAt)));
}

// Finds a length for a gap without usable links. It borrows a known chain link over the middle of
// the gap, u ticks in s ms, and takes the multiple or fraction of u whose tempo comes closest to
// the wanted one.
std::int32_t CPulseAnalysis::lengthBetween(int a, int b, std::int32_t tempo) const {
    const std::int64_t oa = m_clusters[a].onset, ob = m_clusters[b].onset;
    const std::int64_t distance = std::max<std::int64_t>(1, ob - oa);
    const std::int64_t middle = (oa + ob) / 2;
    std::int64_t u = 0, s = 0, cover = std::numeric_limits<std::int64_t>::max();
    for (const auto& [chain, length] : m_lengths) {
        if (length <= 0) continue;
        const std::vector<int>& c = m_chains[chain].clusters;
        for (size_t i = 0; i + 1 < c.size(); ++i) {
            const std::int64_t x = m_clusters[c[i]].onset, y = m_clusters[c[i + 1]].onset;
            if (x > middle || y < middle) continue;
            const std::int64_t span = std::llabs(x - oa) + std::llabs(y - ob);
            if (span < cover) {
                cover = span;
                u = length;
                s = y - x;
            }
        }
    }
    if (u <= 0 || s <= 0) {
        // Nothing known nearby: the first chain's rule.
        std::int64_t d = 45;
        while (d < distance) d *= 2;
        return static_cast<std::int32_t>(std::min<std::int64_t>(2 * d / 3, kMaxStoredLength));
    }
    // A shorter known length that divides u replaces it, and s shrinks in proportion.
    for (const auto& [chain, length] : m_lengths)
        if (length > 0 && length < u && u % length == 0) {
            s = s * length / u;
            u = length;
        }
    // Makes u divisible by 3 and drops a surplus factor: 360 becomes 120 and 160 becomes 480.
    if (u % 9 == 0) {
        u /= 3;
        s /= 3;
    }
    if (u % 3 != 0) {
        u *= 3;
        s *= 3;
    }
    // The tempo is in ms per 480 ticks.
    const double wanted = tempo > 0 ? tempo : 500.0;
    if (s < distance) {
        std::int64_t best = u;
        double bestDiff = std::numeric_limits<double>::max();
        for (std::int64_t m = 1; m * u <= kMaxStoredLength; ++m) {
            // The tempo falls as m grows, so its difference shrinks and then rises, and the first
            // rise may end the loop. 1500 ms with u = 480 stops at m = 4 and gives 1440.
            if (m != 1 && m % 2 != 0 && m % 3 != 0) continue;
            const double diff = std::fabs(double(distance) * 480 / double(m * u) - wanted);
            if (diff > bestDiff) break;
            bestDiff = diff;
            best = m * u;
        }
        return static_cast<std::int32_t>(best);
    }
    std::int64_t best = u;
    double bestDiff = std::numeric_limits<double>::max();
    // The gap fits into one unit, so u is divided: 250 ms with u = 480 reaches 500 at d = 2 and
    // gives 240. Without a valid divisor u itself is returned.
    for (std::int64_t d = 1; d <= u; ++d) {
        if (u % d != 0 || !IsValidLength(u / d)) continue;
        const double diff = std::fabs(double(distance) * 480 * d / double(u) - wanted);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = u / d;
        }
    }
    return static_cast<std::int32_t>(best);
}

// ---------------------------------------------------------------- beat path

void CPulseAnalysis::setLink(int from, int to, std::int32_t length) {
    KE_CHECK(length >= 1);
    m_data[from].next = to;
    m_data[from].linkLength = length;
}

// Lays the path piece by piece. Each round follows the chosen links back from the highest-scoring
// cluster and leaves the stretches on either side: in 0 to 10, a run from 8 back to 3 leaves 0 to
// 3 and 8 to 10.
void CPulseAnalysis::handleStretch(int first, int last, std::int32_t& tempo) {
    std::vector<std::pair<int, int>> pending{{first, last}};
    while (!pending.empty()) {
        // A copy, since pop_back destroys the pair.
        auto [a, z] = pending.back();
        pending.pop_back();
        if (z <= a) continue;
        int chosen = -1;
        for (int i = a + 1; i <= z; ++i)
            if (m_data[i].score > 0 && (chosen < 0 || m_data[i].score >= m_data[chosen].score)) chosen = i;
        int earliest = chosen;
        if (chosen >= 0) {
            // Back along the chosen links while they stay inside the stretch.
            for (int cur = chosen; m_data[cur].chosen >= 0;) {
                const SRoleLink& l = m_data[cur].incoming[m_data[cur].chosen];
                if (l.from < a) break;
                const std::int32_t length = chainLinkLength(l.chain, l.from, cur);
                // The run ends here, and the part up to this cluster becomes a stretch of its own.
                if (length < 1) break;
                setLink(l.from, cur, length);
                tempo = static_cast<std::int32_t>((std::int64_t(m_clusters[cur].onset) - m_clusters[l.from].onset) *
                                                  480 / length);
                cur = l.from;
                earliest = cur;
                if (cur == a) break;
            }
        }
        // With no link laid, one link spans the stretch. Other rounds leave only shorter
        // stretches, so the loop ends.
        if (chosen < 0 || earliest == chosen) {
            setLink(a, z, lengthBetween(a, z, tempo));
            continue;
        }
        // Pushed first so that the earlier stretch is taken first and the work goes on from left
        // to right.
        pending.push_back({chosen, z});
        if (earliest > a) pending.push_back({a, earliest});
    }
}

void CPulseAnalysis::BuildBeatPath() {
    const int n = m_clusters.GetSize();
    if (n == 0) return;
    std::int32_t tempo = 0;
    handleStretch(0, n - 1, tempo);
    // Path clusters take the running sum; those between interpolate.
    m_clusters[0].time = 0;
    for (int i = 0; m_data[i].next >= 0;) {
        const int j = m_data[i].next;
        KE_CHECK(j > i);
        const std::int64_t ti = m_clusters[i].time;
        const std::int64_t tj = ti + m_data[i].linkLength;
        const std::int64_t oi = m_clusters[i].onset, oj = m_clusters[j].onset;
        // Between onsets 0 and 1000 with 480 ticks, an onset at 250 gets 120. Equal onsets take
        // the start time, which avoids a division by 0.
        for (int k = i + 1; k < j; ++k)
            m_clusters[k].time = static_cast<std::int32_t>(
                oj > oi ? ti + (m_clusters[k].onset - oi) * (tj - ti) / (oj - oi) : ti);
        m_clusters[j].time = static_cast<std::int32_t>(std::min<std::int64_t>(tj, INT32_MAX));
        i = j;
    }
}

}  // namespace KE
