/*
 * Models a time signature as up to four additive groups over one denominator, ended by a zero
 * byte, and derives lengths, beats, groupings and tempo texts from it. Nearly all timing rests on
 * the ticks of one denominator note, with 480 to a quarter; the measure length is that times the
 * sum of the groups. The beat lengths feed the metronome, the tempo texts and the conversions
 * between ticks and beats. The default beam grouping feeds the split of a measure in two.
 * Conditions that a meter cannot meet raise an internal error instead of giving a value.
 */
#include "scrivel/foundation/MeterDef.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

namespace {
// Gives 4 for 6, and 0 for values below 1.
LONG LargestPowerOfTwoAtMost(LONG v) { return v > 0 ? LONG(1) << FloorLog2(std::uint32_t(v)) : 0; }

// The C library's decimal conversion: leading blanks and a sign, trailing
// non-digits ignored. Saturates instead of overflowing.
long long ParseDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Further digits are dropped once the value has seven, which is still far above the 255 a
        // group may hold, so the caller rejects it all the same.
        if (v < 1000000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    return neg ? -v : v;
}

// Default beam groups of single-group numerators 1..15 (3 is handled apart).
const BYTE kDefaultGroups[16][4] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {3, 2, 0, 0}, {3, 3, 0, 0}, {3, 2, 2, 0},
    {2, 2, 2, 2}, {3, 3, 3, 0}, {3, 2, 3, 2}, {3, 3, 3, 2}, {3, 3, 3, 3}, {4, 3, 3, 3}, {4, 3, 4, 3}, {4, 4, 4, 3},
};
}  // namespace

CMeterDef::CMeterDef(int numerator, int denominator, int symbol) {
    // Values are cut to a byte, so they must fit before they come here; SplitAt checks that for
    // both of its meters.
    m_groups[0] = BYTE(numerator);
    m_den = BYTE(denominator);
    m_symbol = BYTE(symbol);
}

// ----- text and identity -----

void CMeterDef::SetFromText(std::string_view numeratorText, int denominator) {
    m_den = BYTE(denominator);
    // An empty text is accepted and clears the groups, while the denominator is kept.
    if (numeratorText.empty()) {
        for (BYTE& g : m_groups) g = 0;
        m_symbol = 0;
        return;
    }
    if (!ParseNumerator(numeratorText))
        RaiseEngineError(kInvalidMeterNumeratorError, "Invalid meter numerator", nullptr);
    m_symbol = 0;
}

bool CMeterDef::ParseNumerator(std::string_view text) {
    if (text.empty()) return false;
    int g = 0;
    size_t pos = 0;
    for (;;) {
        // The first character is never a separator, so "+2" is the group 2.
        size_t plus = text.find('+', pos == 0 ? 1 : pos);
        std::string_view piece = text.substr(pos, plus == std::string_view::npos ? std::string_view::npos : plus - pos);
        const long long v = ParseDecimal(piece);
        // A group must fit its byte; 0 (and what is not a number) ends the text badly.
        if (v <= 0 || v > 255) return false;
        // Groups are stored as they are read, so after a false return the earlier ones already
        // hold new values. "3+2+3" ends as 3, 2, 3, 0, 0.
        m_groups[g++] = BYTE(v);
        if (plus == std::string_view::npos) break;
        if (g == 4) return false;  // a fifth group
        pos = plus + 1;
    }
    // The fifth byte stays zero as well, since the comparison relies on a terminator after four
    // full groups.
    for (int i = g; i < 5; ++i) m_groups[i] = 0;
    m_symbol = 0;
    return true;
}

std::string CMeterDef::FormatNumerator() const {
    std::string s;
    for (int i = 0; i < 4 && m_groups[i]; ++i) {
        if (i) s += '+';
        s += std::to_string(m_groups[i]);
    }
    return s;
}

bool CMeterDef::operator==(const CMeterDef& o) const {
    if (m_den != o.m_den) return false;
    for (int i = 0; i < 5; ++i) {
        if (m_groups[i] != o.m_groups[i]) return false;
        // Both lists end here, so they are equal and later bytes do not matter. The symbol takes
        // no part in the comparison.
        if (m_groups[i] == 0) return true;
    }
    KE_INTERNAL_ERROR();  // five non-zero group bytes
}

// ----- lengths and beats -----

LONG CMeterDef::GetBeatUnitTicks() const {
    switch (m_den) {
        // clang-format off
        case 0: KE_INTERNAL_ERROR();
        case 2: return 960;
        case 4: return 480;
        case 8: return 240;
        case 16: return 120;
        default: return kSliceDenominator / m_den;
        // clang-format on
    }
}

int CMeterDef::GetGroupCount() const {
    int n = 0;
    while (n < 4 && m_groups[n]) ++n;
    return n;
}

BYTE CMeterDef::GetNumeratorSum() const {
    int s = 0;
    for (int i = 0; i < 4 && m_groups[i]; ++i) s += m_groups[i];
    return BYTE(s);
}

LONG CMeterDef::GetMeasureTicks() const {
    LONG s = 0;
    // Summed again as LONG because GetNumeratorSum returns a byte, which four large groups can
    // exceed. 3/4 gives 3 * 480 = 1440.
    for (int i = 0; i < 4 && m_groups[i]; ++i) s += m_groups[i];
    return s * GetBeatUnitTicks();
}

LONG CMeterDef::GetBeatsPerMeasure() const { return GetMeasureTicks() / GetBeatUnitTicks(); }

int CMeterDef::GetEqualGroupCount() const {
    const int n = GetGroupCount();
    // A single group counts as equal and gives 1; no groups or unequal ones give 0.
    for (int i = 1; i < n; ++i)
        if (m_groups[i] != m_groups[0]) return 0;
    return n;
}

bool CMeterDef::HasHalfNoteGroups() const {
    if (GetEqualGroupCount() == 0 || m_den == 0) return false;
    // Measures a group in 128th notes, of which a half note has 64. The group of 4/4 has 128 and
    // passes, that of 3/4 has 96 and fails.
    return (int(m_groups[0]) * 128 / m_den) % 64 == 0;
}

void CMeterDef::GetBeatLengths(LONG& mainBeat, LONG& countingBeat) const {
    const int d = m_den;
    if (d == 0) KE_INTERNAL_ERROR();
    const int n = m_groups[0];
    // Additive meters, and those without groups, have one beat length, the denominator note.
    if (GetGroupCount() != 1) {
        mainBeat = countingBeat = kSliceDenominator / d;
        return;
    }
    if (d == 4) {
        // 6/4 and 9/4 have a dotted half as main beat and count in quarters; 3/4 keeps the quarter
        // for both.
        if (n % 3 != 0 || n == 3) {
            mainBeat = countingBeat = 480;
        } else {
            mainBeat = 1440;
            countingBeat = 480;
        }
        return;
    }
    if (d == 1) {
        mainBeat = countingBeat = 1920;
        return;
    }
    // Over halves the main beat is the half, but counting goes in quarters, so 2/2 counts four.
    if (d == 2) {
        mainBeat = 960;
        countingBeat = 480;
        return;
    }
    if (d < 8) KE_INTERNAL_ERROR();
    // Compound meters: 6/8 gives 5760 / 8 = 720 for the main beat and 240 for counting.
    if (n % 3 == 0) {
        mainBeat = 5760 / d;
        countingBeat = mainBeat / 3;
    } else if (n < 5) {
        // Up to four short notes make one beat as long as the measure, so 4/8 has a single beat of
        // 960 ticks. Longer ones that are not multiples of 3, such as 5/8, take each denominator
        // note as a beat.
        mainBeat = countingBeat = n * kSliceDenominator / d;
    } else {
        mainBeat = countingBeat = kSliceDenominator / d;
    }
}

LONG CMeterDef::GetMainBeatTicks() const {
    LONG m, c;
    GetBeatLengths(m, c);
    return m;
}

LONG CMeterDef::GetBeatTicks() const {
    LONG m, c;
    GetBeatLengths(m, c);
    return c;
}

// Over quarters the pulse stays a quarter even where the main beat is longer, as in 6/4.
LONG CMeterDef::GetPulseTicks() const { return m_den == 4 ? 480 : GetMainBeatTicks(); }

LONG CMeterDef::GetCountBeatsPerMeasure() const {
    const LONG c = GetBeatTicks();
    if (c <= 0) KE_INTERNAL_ERROR();
    return GetMeasureTicks() / c;
}

void CMeterDef::SplitTicks(LONG ticks, LONG& beat, LONG& remainder) const {
    const LONG c = GetBeatTicks();
    if (c <= 0) KE_INTERNAL_ERROR();
    // The end of the measure counts as the last tick of the last beat: in 4/4, 1920 becomes 1919,
    // which is beat 3 with remainder 479. Only this upper end is clamped.
    const LONG last = GetMeasureTicks() - 1;
    if (ticks > last) ticks = last;
    beat = ticks / c;
    remainder = ticks % c;
}

LONG CMeterDef::BeatToTicks(LONG beat, LONG offset) const {
    // Computed in 64 bits so that a large beat number is clamped and does not overflow. Unlike
    // SplitTicks, this accepts the full measure length as a result.
    const std::int64_t t = std::int64_t(beat) * GetBeatTicks() + offset;
    const LONG len = GetMeasureTicks();
    if (t < 0) return 0;
    if (t > len) return len;
    return LONG(t);
}

LONG CMeterDef::GetBeatUnitAt(LONG t, bool plain) const {
    LONG u = GetBeatUnitTicks();
    if (!plain && GetGroupCount() == 1) {
        const LONG n = m_groups[0];
        // A single group of 1, 2, 4 or another power of two starts from the whole measure, 1920 in
        // 4/4. With a multiple of 3, positions on a group of three return early, such as 720 in
        // 6/8.
        if (IsPowerOfTwo(n)) {
            u = n * u;
        } else if (n % 3 == 0 && t % (3 * u) == 0) {
            return 3 * u;
        }
    }
    LONG r = t % u;
    if (r == 0) return u;
    // Multiples of 15 lie on the halving grid. In 4/4, position 720 goes through 1920, 960 and 480
    // to 240, the first unit that divides it.
    if (r % 15 == 0) {
        while (u > 15 && t % u != 0) u /= 2;
        return u <= 15 ? 15 : u;
    }
    // Other remainders come from divisions by 3 or 5. In 3/4, position 320 has u = 480 and r =
    // 320; nothing fits, r is halved to 160, and 480 is a multiple of that. A position that fits
    // nothing ends in the internal error.
    for (int round = 0; round < 10; ++round) {
        if (r == 0) break;
        if (u % r == 0) return r;
        if ((3 * u) % r == 0) return r / 3;
        if ((5 * u) % r == 0) return r / 5;
        r /= 2;
    }
    KE_INTERNAL_ERROR();
}

LONG CMeterDef::GetGridUnit() const {
    if (m_den == 0) KE_INTERNAL_ERROR();
    const LONG whole = kSliceDenominator / m_den;
    LONG a = GetBeatUnitTicks();
    if (a > 240) a = 240;
    if (a > whole) a = whole;
    // The unit, at most an eighth, is kept while no more than about eight of them fill the
    // measure. 4/4 has 1920 / 8 = 240 and keeps 240; 5/4 has 300 and takes twice the denominator
    // note.
    if (a >= GetMeasureTicks() / 8) return a;
    return 2 * whole;
}

int CMeterDef::GetBeatStrengthAt(LONG t) const {
    if (m_den == 0) KE_INTERNAL_ERROR();
    const LONG u = kSliceDenominator / m_den;
    // Code 1 is the start of a group and 4 a position off the grid; 2 and 3 lie between. The loop
    // finds the group that holds t, and start is left at the beginning of that group for the test
    // below.
    int code = 4;
    LONG start = 0;
    int found = -1;
    for (int i = 0; i < 4 && m_groups[i]; ++i) {
        const LONG len = LONG(m_groups[i]) * u;
        if (t == start) {
            code = 1;
            found = i;
            break;
        }
        if (t > start && t < start + len) {
            code = 4;
            found = i;
            break;
        }
        start += len;
    }
    if (u != 0 && t % u == 0 && code != 1 && found >= 0) {
        const LONG units = m_groups[found];
        const bool middle = LONG(t - start) * 2 == units * u;
        // In 4/4 position 960 is the middle of the group and gets 2, while 480 gets 3. In a group
        // with an odd number of units, each unit after the first gets 2.
        code = (units % 2 == 1 || middle) ? 2 : 3;
    }
    // Halfway between two denominator notes is 3 as well, such as 240 in 4/4.
    if (u != 0 && u % 2 == 0 && t % u == u / 2) return 3;
    return code;
}

int CMeterDef::GetMetronomeBeats(LONG* values, int capacity, LONG& countingBeat) const {
    int n = 0;
    if (m_den == 0) KE_INTERNAL_ERROR();
    if (GetGroupCount() != 1) {
        countingBeat = kSliceDenominator / m_den;
        LONG start = 0;
        for (int i = 0; i < 4 && m_groups[i]; ++i) {
            for (int k = 0; k < m_groups[i]; ++k) {
                // A full buffer ends the list quietly, and the return value is the number of
                // entries written.
                if (n >= capacity) return n;
                const LONG t = start + k * countingBeat;
                // The sign carries the accent: positive at the start of a group, negative
                // elsewhere. 2+3/8 gives 0, -240, 480, -720, -960.
                values[n++] = k == 0 ? t : -t;
            }
            start += m_groups[i] * countingBeat;
        }
        return n;
    }
    LONG main = 0, counting = 0;
    GetBeatLengths(main, counting);
    countingBeat = counting;
    const LONG len = GetMeasureTicks();
    if (counting <= 0 || main <= 0) return 0;
    // Accents fall on multiples of the main beat: 6/8 gives 0, -240, -480, 720, -960, -1200.
    for (LONG t = 0; t < len && n < capacity; t += counting) values[n++] = (t % main == 0) ? t : -t;
    return n;
}

LONG CMeterDef::GetTempoBeat(bool& dotted) const {
    const int n = m_groups[0];
    // 6/8, 9/8 and 12/8 take three counting beats, 3 * 240 = 720, as a dotted beat. A numerator of
    // 3 is excluded and uses the main beat.
    if (GetGroupCount() == 1 && n >= 4 && n % 3 == 0) {
        dotted = true;
        return 3 * GetBeatTicks();
    }
    dotted = false;
    return GetMainBeatTicks();
}

// ----- groupings -----

CMeterDef CMeterDef::GetDefaultBeatGrouping() const {
    CMeterDef g;
    if (m_den == 0) return g;
    const int count = GetGroupCount();
    if (count != 1) {
        for (int i = 0; i < 5; ++i) g.m_groups[i] = m_groups[i];
        g.m_den = m_den;
    } else {
        const int n = m_groups[0];
        // 3/4 turns into 2+2+2 over 8, and 3/2 into 2+2+2 over 4.
        if (n == 3 && m_den <= 4) {
            g.m_groups[0] = g.m_groups[1] = g.m_groups[2] = 2;
            g.m_den = BYTE(m_den * 2);
            return g;
        }
        // 3/8 and 3/16 are one beat of three: split into pairs of the next
        // smaller value, their eighths would never share a beam.
        if (n == 3) {
            g.m_groups[0] = 3;
            g.m_den = m_den;
            return g;
        }
        if (n >= 16) {
            // The last three groups are a quarter of the largest power of two in n, and the first
            // takes the rest: 16 gives 4+4+4+4, 20 gives 8+4+4+4. The table below ends at 15.
            const int e = 1 << (FloorLog2(std::uint32_t(n)) - 2);
            g.m_groups[0] = BYTE(n - 3 * e);
            g.m_groups[1] = g.m_groups[2] = g.m_groups[3] = BYTE(e);
            g.m_den = m_den;
            return g;
        }
        for (int i = 0; i < 4; ++i) g.m_groups[i] = kDefaultGroups[n][i];
        g.m_den = m_den;
    }
    // Halves and quarters are beamed in eighths.
    const int factor = m_den == 2 ? 4 : (m_den == 4 ? 2 : 1);
    if (factor > 1) {
        // All groups are tested before one is changed, so a group too large for a byte leaves the
        // grouping in its old denominator. 4/4 comes out of the table as 1+1+1+1 and becomes
        // 2+2+2+2 over 8.
        bool fits = true;
        for (int i = 0; i < 4 && g.m_groups[i]; ++i)
            if (g.m_groups[i] * factor > 255) fits = false;
        if (fits) {
            for (int i = 0; i < 4 && g.m_groups[i]; ++i) g.m_groups[i] = BYTE(g.m_groups[i] * factor);
            g.m_den = 8;
        }
    }
    return g;
}

void CMeterDef::MergeEqualGroups() {
    const int n = GetGroupCount();
    const int e = GetEqualGroupCount();
    if (n < 2 || e == 0) return;
    const int g = m_groups[0];
    // 2+2 becomes 4, 2+2+2+2 and 4+4 become 8, and four groups of 4 become 16. Three equal groups
    // stay as they are, and the denominator does not change.
    if ((g == 2 && (n == 2 || n == 4)) || (g == 4 && (n == 2 || n == 4))) {
        m_groups[0] = BYTE(g * n);
        for (int i = 1; i < 5; ++i) m_groups[i] = 0;
    }
}

void CMeterDef::CollapseOnes() {
    const int n = GetGroupCount();
    if (n < 2) return;
    // One group other than 1 leaves the meter as it is; 1+1+1 becomes a single 3.
    for (int i = 0; i < n; ++i)
        if (m_groups[i] != 1) return;
    m_groups[0] = BYTE(n);
    for (int i = 1; i < 5; ++i) m_groups[i] = 0;
}

void CMeterDef::Scale(int p, int q) {
    if (p <= 0 || q <= 0 || m_den == 0) KE_INTERNAL_ERROR();
    const int n = GetGroupCount();
    // Each branch multiplies the measure length by p / q and differs only in where the factors go,
    // trying to keep the numbers small. The results are stored as bytes, so they must fit.
    bool allMultipleOfQ = true;
    for (int i = 0; i < n; ++i)
        if (m_groups[i] % q != 0) allMultipleOfQ = false;
    const bool denByP = m_den % p == 0 && IsPowerOfTwo(m_den / p);
    // 6/8 scaled by 2/3 becomes 2/4: 1440 ticks turn into 960.
    if (allMultipleOfQ && denByP) {
        m_den = BYTE(m_den / p);
        for (int i = 0; i < n; ++i) m_groups[i] = BYTE(m_groups[i] / q);
    } else if (allMultipleOfQ && IsPowerOfTwo(p)) {
        for (int i = 0; i < n; ++i) m_groups[i] = BYTE(p * (m_groups[i] / q));
    } else if (!allMultipleOfQ && denByP) {
        m_den = BYTE((m_den / p) * q);
    } else {
        // Here both parts grow: 3/4 scaled by 3/2 becomes 9/8, from 1440 to 2160 ticks.
        m_den = BYTE(m_den * q);
        for (int i = 0; i < n; ++i) m_groups[i] = BYTE(m_groups[i] * p);
    }
}

void CMeterDef::SplitAt(const CSlice& position, CMeterDef& meterBefore, CMeterDef& groupingBefore,
                        CMeterDef& meterAfter, CMeterDef& groupingAfter) const {
    const LONG t = position.ToTicks();
    const LONG measure = GetMeasureTicks();
    // The cut must lie strictly inside the measure and on the grid of 128th notes, 15 ticks each.
    if (t <= 0 || t >= measure || t % 15 != 0) KE_INTERNAL_ERROR();

    // The smallest power-of-two note value that expresses t, at least the denominator.
    LONG c = 128 / gcd(t / 15, 4096);
    // 4/4 cut at 720 has t / 15 = 48 and gcd 16, so c = 8, which gives 3/8 before and 5/8 after. A
    // gcd above 128 makes the division 0, and this line then supplies the denominator.
    if (c < m_den) c = m_den;

    const LONG before = (t / 15) * c / 128;
    const LONG after = c * (measure / 15) / 128 - before;
    if (before <= 0 || before > 255 || after <= 0 || after > 255 || c > 255) KE_INTERNAL_ERROR();
    meterBefore = CMeterDef(int(before), int(c));
    meterAfter = CMeterDef(int(after), int(c));

    const CMeterDef g = GetDefaultBeatGrouping();
    const LONG hUnit = g.GetBeatUnitTicks();
    const LONG h = g.m_den;
    LONG gb[8] = {0};
    int nb = 0;
    LONG ga[8] = {0};
    int na = 0;
    const int ng = g.GetGroupCount();
    LONG start = 0;
    int i = 0;
    for (; i < ng; ++i) {
        const LONG end = start + LONG(g.m_groups[i]) * hUnit;
        // A group that ends exactly at the cut belongs wholly to the first part. In the 4/4
        // example the grouping 2+2+2+2 becomes 2+1 before the cut and 1+2+2 after it.
        if (end <= t) {
            gb[nb++] = c * g.m_groups[i] / h;
            start = end;
            continue;
        }
        // The group that holds t is cut in two.
        const LONG v = c * (t - start) / 1920;
        const LONG w = c * (end - t) / 1920;
        if (v != 0) {
            // With three groups already placed there is room for just one more, so v then stays
            // whole.
            if (IsPowerOfTwo(v) || nb >= 3) {
                gb[nb++] = v;
            } else {
                const LONG pw = LargestPowerOfTwoAtMost(v);
                gb[nb++] = pw;
                gb[nb++] = v - pw;
            }
        }
        if (w != 0) {
            // The remainder comes first here and the power of two second, the mirror of the side
            // before the cut: 3 gives 2+1 before and 1+2 after. If the first group of a four-group
            // meter is cut, w stays whole, because three more groups follow.
            if (!IsPowerOfTwo(w) && !(i == 0 && GetGroupCount() == 4)) {
                const LONG pw = LargestPowerOfTwoAtMost(w);
                ga[na++] = w - pw;
                ga[na++] = pw;
            } else {
                ga[na++] = w;
            }
        }
        ++i;
        break;
    }
    for (; i < ng; ++i) ga[na++] = c * g.m_groups[i] / h;

    if (na > 4) {
        // Surplus groups are folded into the fourth, which must then be a power of two or three
        // times one. 12/8 cut after a sixteenth leaves 1+4+6+6+6, folded to 1+4+6+12, and 12 / 3 =
        // 4 passes.
        for (int k = 4; k < na; ++k) ga[3] += ga[k];
        na = 4;
        const LONG last = ga[3];
        if (!IsPowerOfTwo(last) && !IsPowerOfTwo(last / 3)) {
            CMeterDef shown;
            for (int k = 0; k < 4; ++k) shown.m_groups[k] = BYTE(ga[k]);
            shown.m_den = BYTE(c);
            char text[160];
            std::snprintf(text, sizeof text, "The last division of meter %s would be irregular",
                          shown.FormatNumerator().c_str());
            RaiseEngineError(kIrregularMeterDivisionError, text, nullptr);
        }
    }
    if (nb > 4) KE_INTERNAL_ERROR();
    // Checked before the values are narrowed to bytes, which would hide an overflow.
    for (const LONG* p : {gb, ga})
        for (int k = 0; k < 4; ++k)
            if (p[k] < 0 || p[k] > 255) KE_INTERNAL_ERROR();

    groupingBefore = CMeterDef();
    groupingAfter = CMeterDef();
    for (int k = 0; k < nb; ++k) groupingBefore.m_groups[k] = BYTE(gb[k]);
    for (int k = 0; k < na; ++k) groupingAfter.m_groups[k] = BYTE(ga[k]);
    groupingBefore.m_den = groupingAfter.m_den = BYTE(c);
    groupingBefore.CollapseOnes();
    groupingAfter.CollapseOnes();
}

CMeterDef CMeterDef::Combine(const CMeterDef& first, const CMeterDef& second, int preferredDenominator) {
    const LONG total = first.GetMeasureTicks() + second.GetMeasureTicks();
    int den = preferredDenominator;
    // The preferred denominator holds only if the total is a whole number of its notes; otherwise
    // the larger of the two is used. 3/4 and 3/8 make 2160 ticks, not a multiple of 480, so a
    // preferred 4 gives way to 8 and the result is 9/8.
    if (den <= 0 || den > 1920 || total % (1920 / den) != 0)
        den = first.m_den > second.m_den ? first.m_den : second.m_den;
    const LONG n = LONG(std::int64_t(total) * den / 1920);
    if (n <= 0 || n > 255) KE_INTERNAL_ERROR();
    return CMeterDef(int(n), den);
}

// ----- texts -----

std::string CMeterDef::FormatTempo(LONG quartersPerMinute) const {
    bool dotted = false;
    LONG beat = GetTempoBeat(dotted);
    if (beat <= 0) KE_INTERNAL_ERROR();
    // Converts quarters a minute to beats a minute, rounding down: 90 quarters in 6/8 are 90 * 480
    // / 720 = 60.
    std::string s = std::to_string(std::int64_t(quartersPerMinute) * 480 / beat) + " ";
    if (dotted) {
        s += "dotted ";
        // Removes the dot so that the name can be looked up: 720 becomes 480, a dotted quarter.
        beat = beat * 2 / 3;
    }
    switch (beat) {
        // clang-format off
        case 30: s += "64th "; break;
        case 60: s += "32nd "; break;
        case 120: s += "sixteenth "; break;
        case 240: s += "eight "; break;
        case 480: s += "quarter "; break;
        case 960: s += "half "; break;
        default: break;
        // clang-format on
    }
    s += "notes per minute";
    return s;
}

std::string CMeterDef::FormatTempoMark(LONG microsecondsPerQuarter) const {
    const std::int64_t m = microsecondsPerQuarter;
    int code = 213;
    // Holds the microseconds of one beat. In 6/8 at 500000 a quarter the beat is 750000, which
    // gives 80 a minute; denominators without a case below keep the quarter.
    std::int64_t beat = m;
    const bool dottedGroup = GetGroupCount() == 1 && m_groups[0] % 3 == 0;
    switch (m_den) {
    case 2:
        code = 211;
        beat = m * 2;
        break;
    case 8:
        if (dottedGroup) {
            code = 212;
            beat = m * 3 / 2;
        } else {
            code = 215;
            beat = m / 2;
        }
        break;
    case 16:
        if (dottedGroup) {
            code = 214;
            beat = m * 3 / 4;
        } else {
            code = 216;
            beat = m / 4;
        }
        break;
    default:
        break;
    }
    // Rounded: a file's 666667 microseconds a quarter is 90 a minute, not 89.
    const std::int64_t perMinute = beat > 0 ? (60000000 + beat / 2) / beat : 0;
    return "\\" + std::to_string(code) + "= " + std::to_string(perMinute);
}

// ----- slices against the meter -----

bool CMeterDef::IsIrregularTupletSpan(const CSlice& startSlice, const CSlice& endSlice) const {
    const LONG u = GetBeatUnitTicks();
    LONG start = startSlice.ToTicks();
    LONG end = endSlice.ToTicks();
    const int n = GetGroupCount();
    int i = 0;
    LONG glen = 0;
    for (; i < n; ++i) {
        glen = LONG(m_groups[i]) * u;
        if (start > glen) {
            start -= glen;
            end -= glen;
            continue;
        }
        break;
    }
    if (i >= n) return false;
    auto shiftApart = [](LONG a, LONG b, bool& ok) {
        ok = true;
        // Halves both bounds until one is odd and the other even, which removes the scale of the
        // span. The bounds 0 and 480 become 0 and 1, while 0 and 720 become 0 and 3.
        while ((a & 1) == (b & 1)) {
            a >>= 1;
            b >>= 1;
            // Equal bounds never differ in parity, so without this stop the loop would not end.
            if (b == 0) {
                ok = false;
                break;
            }
        }
        return std::pair<LONG, LONG>(a, b);
    };
    if (end > glen) {
        if (!(n == 1 && IsPowerOfTwo(m_groups[0]) && start == 0)) return false;
        bool ok = false;
        auto [a, b] = shiftApart(start / 15, end / 15, ok);
        if (!ok) return false;
        return b == a + 1;
    }
    bool ok = false;
    auto [a, b] = shiftApart(start / 15, end / 15, ok);
    if (!ok) return false;
    // Within one group, a span that reduces to neighbouring numbers is a plain note value and not
    // irregular.
    return b != a + 1;
}

CSlice CMeterDef::GetTupletUnit(LONG length) const {
    if (m_den == 0) KE_INTERNAL_ERROR();
    const LONG u = kSliceDenominator / m_den;
    // The denominator note is the answer for length 0, when no group is longer than the length,
    // and when FactorTupletRatio finds no ratio.
    LONG result = u;
    if (length != 0) {
        const LONG unit = GetBeatUnitTicks();
        bool longer = false;
        for (int i = 0; i < 4 && m_groups[i]; ++i)
            if (LONG(m_groups[i]) * unit > length) {
                longer = true;
                break;
            }
        LONG level = 0, dots = 0, k = 0;
        if (longer && FactorTupletRatio(length, level, dots, k)) {
            // The limit keeps the shift inside a 32-bit LONG.
            const LONG pow = dots < 31 ? LONG(1) << dots : 0;
            if (dots) {
                if (level > 0)
                    result = pow ? (k ? 480 / k : 480) / (level * pow) : u;
                else
                    result = (k ? u / k : u) * pow;
            } else {
                if (level > 0)
                    result = 480 / (k ? level * k : level);
                else
                    result = k ? u / k : u;
            }
        }
    }
    return CSlice::FromTicks(result);
}

}  // namespace KE
