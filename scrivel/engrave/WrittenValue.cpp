/*
 * Turns a position and length in a measure into flag counts, dots and a leftover, by finding the
 * beat group that holds the position and looking up constant tables. ComputeWrittenValue reads the
 * grouping, handles spans of whole groups first, cuts values that may not cross the group's end,
 * then hands the rest to the sixths or the subdivision lookup of one writer object. That writer
 * overwrites the counts and dots but adds to the remainder, so the remainder collects what each
 * stage could not write. The span tests further down answer yes or no from the same group lookup,
 * and the plain decomposition of ticks uses neither grouping nor tables.
 */
#include "scrivel/engrave/WrittenValue.h"

#include <algorithm>
#include <vector>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// Left count, right count, dots and remainder at the table's reference size.
struct SEntry {
    // The counts are relative and get shifted to the real size. The remainder is in 256ths for a
    // group of 64 in the simple table and of 96 in the compound and sixths tables; in the
    // subdivision tables it counts eighths of the current unit. Row 0 holds the full length, as
    // rows are taken modulo the table size.
    int left, right, dots, rem;
};

// Simple groups: [covered or length][start column]
constexpr SEntry kSimple[4][4] = {
    {{-2, -2, 0, 0}, {-1, -1, 1, 64}, {-1, -1, 0, 128}, {0, 0, 0, 192}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {{-1, -1, 0, 0}, {-1, -1, 0, 0}, {-1, -1, 0, 0}, {0, 0, 0, 64}},
    {{-1, -1, 1, 0}, {-1, -1, 1, 0}, {-1, -1, 0, 64}, {0, 0, 0, 128}},
};
// Compound groups, notes: [covered or length][start column]
constexpr SEntry kCompound[4][4] = {
    {{-2, -2, 1, 0}, {0, 0, 1, 288}, {-1, -1, 1, 192}, {0, 0, 1, 288}},
    {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}},
    {{-1, -1, 1, 0}, {0, 0, 1, 96}, {-1, -1, 1, 0}, {0, 0, 1, 96}},
    {{-1, -1, 1, 96}, {0, 0, 1, 192}, {-1, -1, 1, 96}, {0, 0, 1, 192}},
};
// Sixths, notes: [covered or length][start column]
constexpr SEntry kSixthsNotes[6][6] = {
    {{0, 0, 1, 0}, {2, 0, 0, 80}, {0, 0, 0, 32}, {2, 1, 0, 80}, {1, 0, 0, 64}, {2, 0, 0, 80}},
    {{0, 2, 0, 0}, {2, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}},
    {{0, 1, 0, 0}, {2, 1, 0, 16}, {1, 1, 0, 0}, {2, 1, 0, 16}, {1, 1, 0, 0}, {2, 0, 0, 16}},
    {{0, 1, 1, 0}, {2, 1, 0, 32}, {1, 1, 0, 16}, {2, 1, 0, 32}, {1, 0, 0, 16}, {2, 0, 0, 32}},
    {{0, 0, 0, 0}, {2, 1, 0, 48}, {0, 0, 0, 0}, {2, 1, 0, 48}, {1, 0, 0, 32}, {2, 0, 0, 48}},
    {{0, 0, 0, 16}, {2, 0, 0, 64}, {0, 0, 0, 16}, {2, 1, 0, 64}, {1, 0, 0, 48}, {2, 0, 0, 64}},
};
// Sixths, rests: [covered or length][start column]
constexpr SEntry kSixthsRests[6][6] = {
    {{0, 0, 1, 0}, {2, 0, 0, 80}, {0, 0, 0, 32}, {2, 1, 0, 80}, {1, 0, 0, 64}, {2, 0, 0, 80}},
    {{0, 2, 0, 0}, {2, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}},
    {{0, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 16}, {1, 0, 0, 0}, {2, 0, 0, 16}},
    {{0, 1, 1, 0}, {2, 1, 0, 32}, {1, 1, 0, 16}, {2, 1, 0, 32}, {1, 0, 0, 16}, {2, 0, 0, 32}},
    {{0, 0, 0, 0}, {2, 1, 0, 48}, {1, 1, 0, 32}, {2, 1, 0, 48}, {1, 0, 0, 32}, {2, 0, 0, 48}},
    {{0, 0, 0, 16}, {2, 0, 0, 64}, {0, 0, 0, 16}, {2, 1, 0, 64}, {1, 0, 0, 48}, {2, 0, 0, 64}},
};
// Subdivision, notes: [covered or length][start column]
constexpr SEntry kSubdivisionNotes[8][8] = {
    {{0, 0, 0, 0}, {1, 1, 2, 1}, {1, 1, 1, 2}, {3, 1, 0, 7}, {1, 0, 0, 4}, {2, 2, 1, 5}, {2, 0, 0, 6}, {3, 0, 0, 7}},
    {{0, 3, 0, 0}, {3, 2, 0, 0}, {2, 3, 0, 0}, {3, 1, 0, 0}, {1, 3, 0, 0}, {3, 2, 0, 0}, {2, 3, 0, 0}, {3, 0, 0, 0}},
    {{0, 2, 0, 0}, {2, 2, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 1}, {1, 2, 0, 0}, {2, 2, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 1}},
    {{0, 2, 1, 0}, {2, 2, 1, 0}, {2, 1, 0, 1}, {3, 1, 0, 2}, {1, 2, 1, 0}, {2, 2, 1, 0}, {2, 0, 0, 1}, {3, 0, 0, 2}},
    {{0, 1, 0, 0}, {2, 2, 1, 1}, {1, 1, 0, 0}, {3, 1, 0, 3}, {1, 0, 0, 0}, {2, 2, 1, 1}, {2, 0, 0, 2}, {3, 0, 0, 3}},
    {{0, 1, 0, 1}, {2, 2, 1, 2}, {2, 1, 0, 3}, {3, 1, 0, 4}, {1, 0, 0, 1}, {2, 2, 1, 2}, {2, 0, 0, 3}, {3, 0, 0, 4}},
    {{0, 1, 1, 0}, {2, 2, 1, 3}, {1, 1, 1, 0}, {3, 1, 0, 5}, {1, 0, 0, 2}, {2, 2, 1, 3}, {2, 0, 0, 4}, {3, 0, 0, 5}},
    {{0, 1, 2, 0}, {1, 1, 2, 0}, {1, 1, 1, 1}, {3, 1, 0, 6}, {1, 0, 0, 3}, {2, 2, 1, 4}, {2, 0, 0, 5}, {3, 0, 0, 6}},
};
// Subdivision, rests shorter than a quarter: [covered or length][start column]
constexpr SEntry kSubdivisionShortRests[8][8] = {
    {{0, 0, 0, 0}, {1, 1, 2, 1}, {1, 1, 1, 2}, {3, 3, 0, 7}, {1, 1, 0, 4}, {2, 2, 1, 5}, {2, 2, 0, 6}, {3, 3, 0, 7}},
    {{3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}},
    {{2, 2, 0, 0}, {2, 2, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 1}, {2, 2, 0, 0}, {2, 2, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 1}},
    {{2, 2, 1, 0}, {2, 2, 1, 0}, {2, 2, 0, 1}, {3, 3, 0, 2}, {2, 2, 1, 0}, {2, 2, 1, 0}, {2, 2, 0, 1}, {3, 3, 0, 2}},
    {{1, 1, 0, 0}, {2, 2, 1, 1}, {1, 1, 0, 0}, {3, 3, 0, 3}, {1, 1, 0, 0}, {2, 2, 1, 1}, {2, 2, 0, 2}, {3, 3, 0, 3}},
    {{1, 1, 0, 1}, {2, 2, 1, 2}, {2, 2, 0, 3}, {3, 3, 0, 4}, {1, 1, 0, 1}, {2, 2, 1, 2}, {2, 2, 0, 3}, {3, 3, 0, 4}},
    {{1, 1, 1, 0}, {2, 2, 1, 3}, {1, 1, 1, 0}, {2, 2, 1, 3}, {1, 1, 0, 2}, {2, 2, 1, 3}, {2, 2, 0, 4}, {3, 3, 0, 5}},
    {{1, 1, 2, 0}, {1, 1, 2, 0}, {1, 1, 1, 1}, {3, 3, 0, 6}, {1, 1, 0, 3}, {2, 2, 1, 4}, {2, 2, 0, 5}, {3, 3, 0, 6}},
};
// Subdivision, rests of a quarter or longer: [covered or length][start column]
constexpr SEntry kSubdivisionLongRests[8][8] = {
    {{0, 0, 0, 0}, {3, 2, 0, 7}, {2, 1, 0, 6}, {3, 1, 0, 7}, {1, 0, 0, 4}, {3, 2, 0, 7}, {2, 0, 0, 6}, {3, 0, 0, 7}},
    {{0, 3, 0, 0}, {3, 2, 0, 0}, {2, 3, 0, 0}, {3, 1, 0, 0}, {1, 3, 0, 0}, {3, 2, 0, 0}, {2, 3, 0, 0}, {3, 0, 0, 0}},
    {{0, 2, 0, 0}, {2, 2, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 1}, {1, 2, 0, 0}, {2, 2, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 1}},
    {{0, 2, 0, 1}, {3, 2, 0, 2}, {2, 1, 0, 1}, {3, 1, 0, 2}, {1, 2, 0, 1}, {3, 2, 0, 2}, {2, 0, 0, 1}, {3, 0, 0, 2}},
    {{0, 1, 0, 0}, {3, 2, 0, 3}, {1, 1, 0, 0}, {3, 1, 0, 3}, {1, 0, 0, 0}, {3, 2, 0, 3}, {2, 0, 0, 2}, {3, 0, 0, 3}},
    {{0, 1, 0, 1}, {3, 2, 0, 4}, {2, 1, 0, 3}, {3, 1, 0, 4}, {1, 0, 0, 1}, {3, 2, 0, 4}, {2, 0, 0, 3}, {3, 0, 0, 4}},
    {{0, 1, 0, 2}, {3, 2, 0, 5}, {2, 1, 0, 4}, {3, 1, 0, 5}, {1, 0, 0, 2}, {2, 3, 0, 5}, {2, 0, 0, 4}, {3, 0, 0, 5}},
    {{0, 1, 0, 3}, {3, 2, 0, 6}, {2, 1, 0, 5}, {3, 1, 0, 6}, {1, 0, 0, 3}, {3, 2, 0, 6}, {2, 0, 0, 5}, {3, 0, 0, 6}},
};

// floor(log2(x)) for x > 0.
int Log2(LONG x) {
    // Starting at -1 makes x = 1 give 0 and x = 64 give 6; zero or a negative x gives -1.
    int e = -1;
    while (x > 0) {
        x >>= 1;
        ++e;
    }
    return e;
}

bool IsPowerOfTwo(LONG x) { return x > 0 && (x & (x - 1)) == 0; }

// The grouping as numerator groups (up to four) and its unit in 256ths.
struct SGrouping {
    std::vector<int> groups;
    int denominator = 4;
    // Exact, because Read only lets through denominators that divide 256.
    LONG Unit() const { return 256 / denominator; }
    LONG Length(size_t i) const { return Unit() * groups[i]; }
};

// Takes at most four groups and stops at the first zero one. The accepted denominators are the
// powers of two from 1 to 256.
SGrouping Read(const CMeterDef& meter) {
    SGrouping g;
    for (int i = 0; i < 4 && meter.m_groups[i]; ++i) g.groups.push_back(meter.m_groups[i]);
    g.denominator = meter.m_den;
    // Halving must end at 1, so 6 ends at 3 and is an error. A denominator of 0 stays 0 and fails
    // the first test below, before it could divide 256.
    LONG d = meter.m_den;
    while (d > 1 && d % 2 == 0) d /= 2;
    // Beam counts are powers of two apart: only such units can be written.
    if (d != 1 || g.groups.empty() || 256 % g.denominator != 0) KE_INTERNAL_ERROR();
    return g;
}

// Rests are judged against halves and wholes where the beats pair up.
void MergeRestGrouping(SGrouping& g) {
    // Only these exact patterns are merged, and the sum of the groups stays the same, so the
    // measure length does not change. With {2, 2} over 4, a rest of 256 at 0 then fills one group
    // and becomes a whole rest.
    const std::vector<int>& v = g.groups;
    if (v == std::vector<int>{2, 2})
        g.groups = {4};
    else if (v == std::vector<int>{2, 2, 2, 2} || v == std::vector<int>{4, 4})
        g.groups = {8};
    else if (v == std::vector<int>{4, 4, 4, 4})
        g.groups = {16};
}

// Returns the number of groups when they match and 0 otherwise, so it serves as a truth value. It
// reads the first group, which Read guarantees to exist.
int AllGroupsEqual(const SGrouping& g) {
    for (int x : g.groups)
        if (x != g.groups[0]) return 0;
    return int(g.groups.size());
}

bool AllGroupsEqualHalves(const SGrouping& g) {
    // The product is half a group's length in 256ths: {2, 2} over 4 gives 64 and passes, {1, 1, 1,
    // 1} over 4 gives 32 and does not.
    return AllGroupsEqual(g) && (LONG(g.groups[0]) * 128 / g.denominator) % 64 == 0;
}

// Walks the groups, taking each length off the position. With {3, 3, 2} over 8 the lengths are 96,
// 96 and 64, so position 200 is offset 8 in group 2. A position past the measure stays in the last
// group, with an offset beyond its length.
SBeatGroup Find(LONG p, const SGrouping& g) {
    SBeatGroup out;
    for (size_t i = 0; i < g.groups.size(); ++i) {
        out.index = int(i);
        out.length = g.Length(i);
        out.beats = g.groups[i];
        out.offset = p;
        if (p < out.length || i + 1 == g.groups.size()) break;
        p -= out.length;
    }
    return out;
}

// A remainder at the table's size moved to the real size (shift s, base i0).
LONG Shifted(LONG rem, int i, int base) {
    // Both sizes are given as powers of two. A simple remainder of 64 (base 6) in groups of 128 (i
    // = 7) becomes 128; in groups of 32 it becomes 32.
    if (i == base) return rem;
    const int s = base - i;
    return s > 0 ? rem >> s : rem << (i - base);
}

class CValueWriter {
public:
    // Keeps references to the grouping and the result, so both must outlive the writer.
    CValueWriter(bool rest, const SGrouping& g, SWrittenValue& v) : m_rest(rest), m_g(g), m_v(v) {}

    // For a value that starts on a group boundary: d is split into m whole groups of length G, and
    // the part short of a group goes to the remainder. The beat count n matters only to the
    // compound branch.
    void WriteGroupValue(LONG d, int n, LONG G, int k) {
        m_v.remainder += d % G;
        const int m = int(d / G);
        if (G % 3 != 0)
            WriteSimpleValue(k, m, G);
        else
            WriteCompoundValue(n, k, m, G);
    }

    void WriteSimpleValue(int k, int m, LONG G) {
        // Must come before the lookup, since it may change both k and m and add to the remainder.
        FitToFourGroups(k, m, G);
        const SEntry& e = kSimple[m % 4][k];
        const int i = Log2(G);
        // The table is written for quarter groups. Groups of 128 give s = -1, so one such group,
        // entry 0, becomes -1, a half.
        const int s = 6 - i;
        m_v.left = e.left + s;
        m_v.right = e.right + s;
        m_v.dots = e.dots;
        m_v.remainder += Shifted(e.rem, i, 6);
    }

    void WriteCompoundValue(int n, int k, int m, LONG G) {
        FitToFourGroups(k, m, G);
        const SEntry& e = kCompound[m % 4][k];
        const int D = m_g.denominator;
        // The table is written for groups of three eighths. Over 4 each value is twice as long, so
        // the counts drop by one: a single {3} over 4 turns entry 0 with a dot into a dotted half.
        const int t = D == 4 ? -1 : D == 8 ? 0 : D == 16 ? 1 : Log2(D) - 3;
        m_v.left = e.left + t;
        m_v.right = e.right + t;
        LONG rem = e.rem;
        // Larger groups hold 3 beats times a power of two, and each doubling takes one flag off.
        // {6, 6} over 8 has h = 1, so one group is a dotted half and the table remainder doubles.
        if (n != 3 && n > 3) {
            const int h = Log2(n / 3);
            m_v.left -= h;
            m_v.right -= h;
            rem <<= h;
        }
        m_v.remainder += t == 0 ? rem : t < 0 ? rem << -t : rem >> t;
        m_v.dots = e.dots;
    }

    // Writes a value inside a group of three beats on a grid of six equal steps. Values that start
    // off the grid or are shorter than a step are passed to the subdivision lookup.
    void WriteSixthsValue(LONG G, LONG o, LONG d) {
        const LONG e = G / 6;
        if (e <= 0) KE_INTERNAL_ERROR();
        if (o % e != 0 || d < e) {
            // f is what reaches past the end of the step the value starts in. With G = 96 a step
            // is 16, so offset 8 and length 16 give f = 8: 8 is written and 8 goes to the
            // remainder.
            const LONG f = o % e + d - e;
            if (f > 0) {
                m_v.remainder += f;
                d -= f;
            }
            WriteSubdivisionValue(o, d);
            // The subdivision lookup treats 64 as a quarter boundary and may end the beams there,
            // but in a longer group 64 lies inside. A note of 8 at offset 56 comes back with 3
            // left and 0 right, and the right becomes 1.
            if (G > 64) {
                if (m_v.right == 0 && o + d == 64) m_v.right = 1;
                if (m_v.left == 0 && o == 64) m_v.left = 1;
            }
            return;
        }
        const int i = Log2(G / 3);
        m_v.remainder += d % e;
        d -= d % e;
        const LONG column = o * 6 / G;
        // A full group wraps to row 0. With G = 96, offset 16 and length 64 give column 1 and row
        // 4: counts 2 and 1 with remainder 48, a sixteenth tied onward.
        const LONG row = (6 * d / G) % 6;
        if (column < 0 || column > 5 || row < 0 || row > 5) KE_INTERNAL_ERROR();
        const SEntry& entry = (m_rest ? kSixthsRests : kSixthsNotes)[row][column];
        // The reference group is 96, whose third is 32 or 2 to the 5th; a group half as long adds
        // one flag.
        const int s = 5 - i;
        m_v.left = entry.left + s;
        m_v.right = entry.right + s;
        m_v.dots = entry.dots;
        m_v.remainder += Shifted(entry.rem, i, 5);
    }

    // Halves offset and length together until they fit a grid of eight steps, then looks up the
    // entry. After the loop a step is 2^(3 - v) 256ths and eight steps make a value with v flags.
    // Offset 0 and length 40 end at v = 0, q = 5: an eighth with one step, 8, left over.
    void WriteSubdivisionValue(LONG o, LONG d) {
        int v = 3;
        LONG q = d;
        while (o % 2 == 0) {
            // An odd q that fits the table stops the halving, as another would lose a step; from v
            // = 0 down, any q up to 7 stops it. The bound of -2 below also ends the loop for
            // offset 0, which stays even forever.
            if (q <= 7 && (q % 2 != 0 || v <= 0)) break;
            if (v <= -2) break;
            o /= 2;
            q /= 2;
            --v;
        }
        LONG e;
        if (q > 7) {
            e = q % 8;
            // f is the length of eight steps. Whole runs of eight go to the remainder, except that
            // an exact multiple keeps one run to be written from row 0.
            const LONG f = LONG(1) << (6 - v);
            m_v.remainder += e != 0 ? f * (q / 8) : f * (q / 8 - 1);
        } else {
            // Whatever the halving dropped from q is found again by comparing with the original
            // length.
            m_v.remainder += d - (q << (3 - v));
            e = q;
        }
        if (e < 0 || e > 7) KE_INTERNAL_ERROR();
        // The choice goes by the original length, not the halved one. At offset 0 a note of 96 is
        // a dotted quarter, while a rest of 96 takes the long table, which has no dots, and leaves
        // 32.
        const SEntry(*table)[8] = !m_rest ? kSubdivisionNotes : d < 64 ? kSubdivisionShortRests : kSubdivisionLongRests;
        const SEntry& entry = table[e][((o % 8) + 8) % 8];
        if (v < 1) {
            m_v.left = v + entry.left;
            m_v.right = v + entry.right;
        } else {
            // For short units a 0 in the table means that side lies on the edge of the eight
            // steps, so the count depends on the wider position. The bits of o above the grid take
            // lines off: offset 32 with length 3 keeps v = 3 and h runs 4, 2, leaving 2 on the
            // left; at offset 0 it falls to 0.
            if (entry.left != 0) {
                m_v.left = v + entry.left;
            } else {
                m_v.left = v;
                if (!(o & 8))
                    for (LONG h = o / 8; m_v.left > 0 && !(h & 2); h /= 2) --m_v.left;
            }
            if (entry.right != 0) {
                m_v.right = v + entry.right;
            } else {
                m_v.right = v;
                if (o & 8)
                    for (LONG g = o / 8; m_v.right > 0 && (g & 2); g /= 2) --m_v.right;
            }
        }
        if (entry.rem > 0) m_v.remainder += LONG(entry.rem) << (3 - v);
        m_v.dots = entry.dots;
    }

private:
    // At most four groups can be written from the first one. With quarter groups, k = 2 and m = 4
    // move 2 × 64 = 128 to the remainder and leave m = 2.
    void FitToFourGroups(int& k, int& m, LONG G) {
        if (k + m > 4) {
            m_v.remainder += G * (k + m - 4);
            k %= 4;
            m = 4 - k;
        }
    }

    bool m_rest;
    const SGrouping& m_g;
    SWrittenValue& m_v;
};

bool IsQuarterOrHalf(LONG length) { return length == 64 || length == 128; }

}  // namespace

SBeatGroup FindBeatGroup(LONG position, const CMeterDef& grouping) { return Find(position, Read(grouping)); }

SWrittenValue WriteSubdivisionValue(bool rest, LONG offset, LONG length) {
    // Only satisfies the constructor; the subdivision lookup never reads the grouping.
    SGrouping plain;
    plain.groups = {1};
    SWrittenValue v;
    CValueWriter(rest, plain, v).WriteSubdivisionValue(offset, length);
    return v;
}

bool SpansHalfNoteBeats(LONG p, LONG d, const CMeterDef& grouping) {
    const SGrouping g = Read(grouping);
    const size_t count = g.groups.size();
    // Forward, pairing quarter groups into halves from the measure start.
    LONG start = 0;
    // The running sum, kept modulo 128, tells whether the current quarter group completes a half.
    // A group that is neither a quarter nor a half ends this pass and leaves the decision to the
    // backward one.
    LONG sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const LONG len = g.Length(i);
        if (!IsQuarterOrHalf(len)) break;
        sum += len;
        const bool paired = sum % 128 == 0;
        if (p >= start && p < start + len) {
            if (len == 128) return true;
            const bool quarterPair = i + 1 < count && g.Length(i + 1) == 64;
            if (p % 128 + d <= 128 && (paired || quarterPair)) return true;
            break;
        }
        sum %= 128;
        start += len;
    }
    // Backward, pairing from the measure end.
    LONG total = 0;
    for (size_t i = 0; i < count; ++i) total += g.Length(i);
    LONG end = total;
    sum = 0;
    for (size_t j = count; j-- > 0;) {
        const LONG len = g.Length(j);
        if (!IsQuarterOrHalf(len)) return false;
        sum += len;
        const bool paired = sum % 128 == 0;
        if (p >= end - len && p < end) {
            if (len == 128) return true;
            // Shifts the position so that the measure end falls on a multiple of 128. In {1, 1, 1}
            // over 4 the total is 192, so a half at 64 fails forward (64 + 128 is over 128) but
            // shifts to 0 here and passes.
            const LONG shifted = (p + 128 - total % 128) % 128;
            const bool quarterPair = j + 1 < count && g.Length(j + 1) == 64;
            return shifted + d <= 128 && (paired || quarterPair);
        }
        sum %= 128;
        end -= len;
    }
    return false;
}

SWrittenValue ComputeWrittenValue(bool rest, LONG p, LONG d, const CMeterDef& grouping) {
    SGrouping g = Read(grouping);
    if (rest) MergeRestGrouping(g);
    SWrittenValue v;
    // A half note starting a quarter into a half stays one note, as in quarter, half, quarter over
    // {2, 2}, instead of being split at the middle. Rests do not take this path.
    if (!rest && d == 128 && p % 128 == 64 && AllGroupsEqualHalves(g)) {
        v.left = v.right = -1;
        return v;
    }
    const SBeatGroup group = Find(p, g);
    const LONG G = group.length;
    const LONG o = group.offset;
    const int n = group.beats;
    const int k = group.index;
    CValueWriter writer(rest, g, v);
    if (o == 0 && d >= G && AllGroupsEqual(g)) {
        const LONG before = v.remainder;
        writer.WriteGroupValue(d, n, G, k);
        // Tries the value again on groups half as long and keeps that only if it leaves less. In
        // {2, 2} over 4 a note of 192 at 0 is first a half with 64 left; in quarter groups it is a
        // dotted half with nothing left.
        if (n % 2 == 0 && k % 2 == 0) {
            SWrittenValue halved;
            halved.remainder = before;
            CValueWriter(rest, g, halved).WriteGroupValue(d, 2 * n, G / 2, k / 2);
            if (halved.remainder < v.remainder) v = halved;
        }
        return v;
    }
    if (o + d > G) {
        // A value may cross the group's end if it keeps to the half-note beats, or if the groups
        // are equal and its length divides them, such as a quarter at 32 in {1, 1, 1, 1} over 4.
        // Testing d > 0 first keeps the modulo from dividing by zero.
        const bool keep = (G == 64 && d <= 128 && SpansHalfNoteBeats(p, d, grouping)) ||
                          (d > 0 && G % d == 0 && AllGroupsEqual(g));
        if (!keep) {
            const LONG before = v.remainder;
            // Otherwise it is cut at the group's end. In {3, 3} over 8, offset 64 and length 64
            // leave 32 to write and 32 as remainder.
            v.remainder += o + d - G;
            d = G - o - before;
        }
    }
    // Groups of 3 beats shorter than a quarter go by sixths; groups of 6 or 12 beats, and those
    // with quarter beats, go by subdivision.
    if (n > 0 && G / n < 64 && n % 3 == 0 && n % 6 != 0) {
        writer.WriteSixthsValue(G, o, d);
        return v;
    }
    writer.WriteSubdivisionValue(o, d);
    if (rest) return v;
    // The table may drop the beams at a quarter, but inside a longer group one line has to go on.
    // In {2, 2} over 4 an eighth at 32 comes back with 0 on the right and gets 1, as it ends at 64
    // of 128.
    if (v.left < 1 && d < 64 && o > 0) v.left = 1;
    if (v.right < 1 && d - v.remainder < 64 && o + d < G) v.right = 1;
    return v;
}

bool IsWithinOneBeatGroup(LONG start, LONG end, const CMeterDef& grouping) {
    const SBeatGroup group = FindBeatGroup(start, grouping);
    const LONG G = group.length;
    const LONG o = group.offset;
    const LONG s = end - start;
    if (s <= 0) return true;
    if (o == 0) {
        if (s == G) return true;
        if (s > G) return false;
    }
    if (o + s > G) return false;
    // Becomes the alignment of the start: the largest power of two dividing the offset, or at
    // offset 0 the first one not below G. Offset 0 needs its own branch, since the second loop
    // would never end on it. At offset 32, lengths 32 and 16 pass but 64 does not.
    LONG u = 1;
    if (o == 0) {
        while (u < G) u <<= 1;
    } else {
        while (o % (u * 2) == 0) u <<= 1;
    }
    if (u % s != 0) return false;
    return u == s || IsPowerOfTwo(u / s);
}

bool IsWithinOneBeat(LONG start, LONG end, const CMeterDef& grouping) {
    const SBeatGroup group = FindBeatGroup(start, grouping);
    const LONG G = group.length;
    const LONG o = group.offset;
    const LONG s = end - start;
    if (s <= 0) return true;
    if (o + s > G) return false;
    if (!IsPowerOfTwo(G)) return true;
    const LONG beat = std::min<LONG>(G, 64);
    // The end is exclusive, hence the - 1: offset 32 with length 32 ends at 63, in the same
    // quarter, while length 64 reaches 95, in the next.
    return o / beat == (o + s - 1) / beat;
}

// Works in units of 15 ticks, a 128th with five flags, so 480 ticks are 32 units and give 0 flags.
// Lengths under 15 return all zeros.
SPlainValue ComputeValueOfLength(LONG ticks) {
    SPlainValue out;
    LONG u = ticks / 15;
    if (u <= 0) return out;
    const int e = Log2(u);
    out.flagCount = 5 - e;
    u -= LONG(1) << e;
    int parts = 0;
    while (u > 0 && parts < 2) {
        u -= LONG(1) << Log2(u);
        ++parts;
    }
    out.dots = parts;
    // Three dots mark that something is left after two further parts. 900 ticks are 60 units, 32 +
    // 16 + 8 + 4, and the last 4 come back as 60 ticks.
    if (u > 0) {
        out.dots = 3;
        out.remainderTicks = u * 15;
    }
    return out;
}

}  // namespace KE
