/*
 * Spells the heads of a staff measure by finding the best-scoring route through its cells.
 * SpellStaffMeasure reduces a cell to its pitch classes above the tonic, CellCandidates supplies
 * the possible spellings from a cache per thread, and the scores weigh a spelling by itself,
 * against the key and against the cell before. A spelling is a bit set of 21 tonic-relative
 * positions, which CSpellingKey turns into letters and accidentals, so SetKey has to run first.
 * The functions at the end respell single notes by scale degree or by neighbouring letter.
 */
#include "scrivel/engrave/PitchSpelling.h"

#include <algorithm>
#include <map>
#include <span>
#include <tuple>
#include <utility>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/engrave/ShownAccidentals.h"
#include "scrivel/engrave/SpellingPositions.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// Position first[i] spells pitchClasses[i], and second[i] does so in the alternative; a second
// that starts with -1 means there is none. The row {0, 4, 7} with {1, 7, 13} is the major triad on
// the tonic.
struct SPattern {
    int pitchClasses[3];
    int first[3];
    int second[3];
};

// Affinity of a position (row) for a position that follows or sounds with it (column).
constexpr int kTransition[21][21] = {
    {5, 0, 6, 0, 0, 5, 0, 0, 0, 5, 0, 5, 0, 3, 5, 0, 0, 5, 0, 7, 0},
    {0, 10, 8, 7, 10, 3, 10, 10, 0, 0, 10, 6, 0, 10, 3, 10, 10, 0, 8, 10, 0},
    {7, 4, 10, 0, 8, 5, 0, 8, 0, 5, 3, 5, 0, 6, 5, 0, 8, 5, 7, 8, 0},
    {0, 8, 0, 10, 4, 0, 5, 0, 5, 0, 10, 0, 5, 0, 0, 5, 5, 0, 5, 0, 5},
    {0, 10, 7, 8, 10, 8, 7, 10, 0, 0, 10, 8, 3, 10, 5, 5, 10, 2, 8, 10, 0},
    {5, 3, 5, 0, 4, 10, 0, 8, 0, 5, 0, 5, 0, 0, 5, 0, 5, 5, 0, 7, 0},
    {0, 10, 0, 5, 8, 0, 10, 4, 5, 0, 7, 5, 5, 10, 0, 5, 5, 0, 5, 5, 5},
    {0, 10, 8, 2, 10, 7, 8, 10, 0, 3, 10, 8, 2, 10, 8, 2, 10, 4, 8, 10, 0},
    {0, 0, 0, 5, 0, 0, 5, 0, 5, 0, 0, 0, 5, 0, 0, 5, 0, 0, 5, 0, 5},
    {5, 0, 5, 0, 0, 5, 0, 2, 0, 5, 0, 5, 0, 0, 5, 0, 0, 5, 0, 0, 0},
    {0, 10, 3, 10, 10, 2, 8, 10, 4, 0, 10, 8, 7, 10, 3, 10, 10, 2, 8, 10, 0},
    {5, 6, 5, 0, 8, 5, 5, 8, 0, 5, 4, 10, 0, 8, 5, 0, 7, 5, 0, 7, 0},
    {0, 0, 0, 5, 5, 0, 5, 0, 5, 0, 8, 0, 10, 4, 0, 5, 0, 0, 5, 0, 5},
    {3, 10, 6, 0, 10, 0, 10, 10, 0, 0, 10, 7, 8, 10, 8, 7, 10, 3, 10, 10, 0},
    {5, 3, 5, 0, 5, 5, 0, 7, 0, 5, 3, 5, 0, 4, 10, 0, 8, 5, 0, 7, 0},
    {0, 10, 0, 5, 5, 0, 5, 0, 5, 0, 10, 0, 5, 8, 0, 10, 4, 0, 5, 0, 5},
    {0, 10, 8, 2, 10, 5, 5, 10, 0, 0, 10, 8, 2, 10, 7, 8, 10, 8, 7, 10, 0},
    {5, 0, 5, 0, 0, 5, 0, 5, 0, 5, 0, 5, 0, 3, 5, 0, 4, 10, 0, 8, 0},
    {0, 8, 0, 5, 7, 0, 5, 5, 5, 0, 7, 0, 5, 10, 0, 5, 8, 0, 10, 4, 5},
    {0, 10, 8, 2, 10, 8, 2, 10, 0, 0, 10, 8, 2, 10, 8, 2, 10, 7, 8, 10, 0},
    {0, 0, 0, 5, 0, 0, 5, 0, 5, 0, 0, 0, 5, 0, 0, 5, 0, 0, 5, 0, 10},
};
// Chord patterns: pitch classes above the tonic and one or two spellings.
constexpr SPattern kPatterns[38] = {
    {{0, 4, 7}, {1, 7, 13}, {-1, -1, -1}},   {{2, 7, 11}, {4, 13, 19}, {-1, -1, -1}},
    {{0, 5, 9}, {1, 10, 16}, {-1, -1, -1}},  {{2, 5, 9}, {4, 10, 16}, {-1, -1, -1}},
    {{0, 4, 9}, {1, 7, 16}, {-1, -1, -1}},   {{4, 7, 11}, {7, 13, 19}, {-1, -1, -1}},
    {{2, 5, 11}, {4, 10, 19}, {-1, -1, -1}}, {{0, 3, 7}, {1, 6, 13}, {-1, -1, -1}},
    {{2, 5, 10}, {4, 10, 18}, {-1, -1, -1}}, {{2, 6, 9}, {4, 11, 16}, {-1, -1, -1}},
    {{2, 7, 10}, {4, 13, 18}, {-1, -1, -1}}, {{0, 5, 8}, {1, 10, 15}, {-1, -1, -1}},
    {{3, 7, 10}, {6, 13, 18}, {-1, -1, -1}}, {{0, 3, 8}, {1, 6, 15}, {0, 5, 14}},
    {{1, 4, 9}, {2, 7, 16}, {-1, -1, -1}},   {{4, 8, 11}, {7, 14, 19}, {8, 15, 20}},
    {{1, 5, 10}, {3, 10, 18}, {2, 9, 17}},   {{1, 5, 8}, {3, 10, 15}, {2, 9, 14}},
    {{3, 6, 10}, {6, 12, 18}, {5, 11, 17}},  {{1, 6, 10}, {3, 12, 18}, {2, 11, 17}},
    {{3, 6, 11}, {5, 11, 19}, {6, 12, 20}},  {{2, 6, 11}, {4, 11, 19}, {-1, -1, -1}},
    {{1, 6, 9}, {2, 11, 16}, {-1, -1, -1}},  {{1, 4, 7}, {2, 7, 13}, {3, 7, 13}},
    {{2, 5, 8}, {4, 10, 15}, {4, 10, 14}},   {{3, 6, 9}, {5, 11, 16}, {6, 11, 16}},
    {{4, 7, 10}, {7, 13, 18}, {7, 13, 17}},  {{5, 8, 11}, {10, 15, 20}, {10, 14, 19}},
    {{0, 6, 9}, {1, 11, 16}, {1, 12, 16}},   {{1, 7, 10}, {3, 13, 18}, {2, 13, 17}},
    {{2, 8, 11}, {4, 14, 19}, {4, 15, 19}},  {{0, 3, 9}, {1, 6, 16}, {1, 5, 16}},
    {{1, 4, 8}, {2, 7, 14}, {3, 8, 15}},     {{3, 8, 11}, {5, 14, 19}, {6, 15, 20}},
    {{0, 4, 8}, {1, 7, 14}, {1, 7, 15}},     {{1, 5, 9}, {2, 10, 16}, {3, 10, 16}},
    {{3, 7, 11}, {5, 13, 19}, {6, 13, 19}},  {{2, 6, 10}, {4, 11, 17}, {4, 12, 18}},
};

// The same affinities for positions sounding together, with seconds and
// other clashes between neighbouring letters taken out.
struct SInternal {
    int value[21][21];
    // The table starts as a full copy, so a pair that is not listed below keeps its transition
    // affinity.
    constexpr SInternal() : value{} {
        for (int r = 0; r < 21; ++r)
            for (int c = 0; c < 21; ++c) value[r][c] = kTransition[r][c];
        const int zero[][2] = {{0, 19},  {1, 2},   {2, 1},   {3, 4},   {4, 3},   {4, 5},   {5, 4},   {6, 7},
                               {7, 6},   {7, 9},   {9, 7},   {10, 11}, {11, 7},  {11, 10}, {12, 13}, {13, 12},
                               {13, 14}, {14, 13}, {15, 16}, {16, 15}, {16, 17}, {17, 16}, {18, 19}, {19, 18}};
        for (const auto& z : zero) value[z[0]][z[1]] = 0;
        // The one entry that is raised, from 0 to 7. With 2 in the opposite direction, positions
        // 12 and 16 together add 2 * (7 + 2) = 18 to the sum in InternalScore.
        value[12][16] = 7;
    }
};
constexpr SInternal kInternal;

// The tonic triad as positions, the same as in the first row of kPatterns; KeyScore measures
// against it.
constexpr int kKeyReference[3] = {1, 7, 13};
// Which two pitch classes seed the spelling when no pattern fits, the preferred ones first. All
// twelve are listed, so a set of two or more always yields a pair.
constexpr int kFallbackOrder[12] = {2, 7, 9, 0, 5, 10, 6, 3, 8, 1, 4, 11};
// The tonic tables are indexed by the number of sharps or flats: two sharps give tonic 2 with
// letter 1 (D), three flats give tonic 3 with letter 2 (E-flat). Letters count from C as 0.
constexpr int kSharpTonics[8] = {0, 7, 2, 9, 4, 11, 6, 1};
constexpr int kSharpTonicLetters[8] = {0, 4, 1, 5, 2, 6, 3, 0};
constexpr int kFlatTonics[8] = {0, 5, 10, 3, 8, 1, 6, 11};
constexpr int kFlatTonicLetters[8] = {0, 3, 6, 2, 5, 1, 4, 0};
// Rank of each letter (C .. B) in the order of sharps and of flats.
constexpr int kSharpRank[7] = {2, 4, 6, 1, 3, 5, 7};
constexpr int kFlatRank[7] = {6, 4, 2, 7, 5, 3, 1};
// The code with which a letter writes a pitch class (0: it cannot).
constexpr int kDegreeSpelling[12][7] = {
    {3, 5, 0, 0, 0, 0, 1}, {1, 4, 0, 0, 0, 0, 2}, {2, 3, 5, 0, 0, 0, 0}, {0, 1, 4, 0, 0, 0, 0},
    {0, 2, 3, 4, 0, 0, 0}, {0, 0, 1, 3, 5, 0, 0}, {0, 0, 2, 1, 4, 0, 0}, {0, 0, 0, 2, 3, 5, 0},
    {0, 0, 0, 0, 1, 4, 0}, {0, 0, 0, 0, 2, 3, 5}, {0, 0, 0, 0, 0, 1, 4}, {4, 0, 0, 0, 0, 2, 3},
};

// These codes are also the entries of kDegreeSpelling, so renumbering them means rewriting that
// table. 0 stays free for "no accidental possible".
constexpr int kSharp = 1, kDoubleSharp = 2, kNatural = 3, kFlat = 4, kDoubleFlat = 5;
// Scores are averages in whole numbers; multiplying before the division keeps the fraction that
// decides between close candidates.
constexpr int kScoreScale = 4096;

int Raise(int a) { return a == kFlat ? kNatural : a == kNatural ? kSharp : a == kSharp ? kDoubleSharp : a; }
int Lower(int a) { return a == kSharp ? kNatural : a == kNatural ? kFlat : a == kFlat ? kDoubleFlat : a; }

// Unpacks a candidate into its position numbers in ascending order.
std::vector<int> Positions(int mask) {
    std::vector<int> out;
    for (int p = 0; p < kSpellingPositionCount; ++p)
        if (mask & (1 << p)) out.push_back(p);
    return out;
}

int Bit(int position) { return 1 << position; }

// Every combination of the positions of two pitch classes, x first.
std::vector<int> PairCandidates(int x, int y) {
    std::vector<int> out;
    for (int a : kPitchClassPositions[x]) {
        // A negative entry fills the second place of a pitch class that has only one spelling. Two
        // classes with two spellings each give four candidates.
        if (a < 0) continue;
        for (int b : kPitchClassPositions[y])
            if (b >= 0) out.push_back(Bit(a) | Bit(b));
    }
    return out;
}

int CountBits(int set) {
    int n = 0;
    for (; set; set &= set - 1) ++n;
    return n;
}

// One step of the route: a cell with heads, or the repeated cell at the end. It owns none of what
// it points to.
struct SSlice {
    int pitchClassSet = 0;
    int count = 0;
    // Both pointers lead into the map of CellCandidates, whose entries do not move when further
    // ones are added.
    const std::vector<int>* candidates = nullptr;
    const std::vector<std::vector<int>>* positions = nullptr;  // of each candidate
    // Where the scores and predecessors of its candidates start in the measure's lists.
    size_t first = 0;
    std::span<const int> cell;  // whose chords with heads it spells
    bool copy = false;
};

// Sums over every pair, from as row and to as column, so swapping the arguments changes the
// result. The sum grows with the chord sizes, and callers that compare chords of different size
// divide it.
int Score(const std::vector<int>& from, const std::vector<int>& to, const int (*matrix)[21]) {
    int sum = 0;
    for (int a : from)
        for (int b : to) sum += matrix[a][b];
    return sum;
}

// Each pair counts in both directions and each position also with itself, so even a lone note
// prefers some spellings: position 1 scores 2 * 10 * 4096 = 81920, position 0 only 2 * 5 * 4096 =
// 40960. Dividing by n * n makes large and small chords comparable.
int InternalScore(const std::vector<int>& positions) {
    int sum = 0;
    for (int d : positions)
        for (int f : positions) sum += kInternal.value[d][f] + kInternal.value[f][d];
    const int n = int(positions.size());
    return n ? sum * kScoreScale / (n * n) : 0;
}

// The average affinity of the tonic triad for the positions. Pitch class 4 as position 7 gets 10
// from each of the three rows, 30 * 4096 / 3 = 40960; as position 8 it gets 0.
int KeyScore(const std::vector<int>& positions, int count) {
    int sum = 0;
    for (int p : positions)
        for (int r : kKeyReference) sum += kTransition[r][p];
    return count ? sum * kScoreScale / (3 * count) : 0;
}

// The pitch the head shows: its sound moved by the lines over it.
int SpellingPitch(const SWrittenHead& h) { return std::clamp(h.pitch + h.octaveShift, 0, 127); }

// E-sharp, B-sharp, F-flat, C-flat and every double accidental. In keys of
// up to four accidentals each pitch has a plainer spelling, yet the key and
// transition affinities alone pick these even for plain notes (a lone B in
// A-flat major as C-flat, F in E major as E-sharp).
bool IsStrainedSpelling(const CSpellingKey& key, int position) {
    const int accidental = key.GetAccidental(position);
    const int letter = key.GetLetter(position);
    return accidental == kDoubleSharp || accidental == kDoubleFlat ||
           (accidental == kFlat && (letter == 0 || letter == 3)) ||
           (accidental == kSharp && (letter == 2 || letter == 6));
}

// Candidates with a strained spelling drop out while others remain, so that
// the route keeps a spelling that agrees across the measure (D-sharp, C-sharp
// and B rather than E-flat, D-flat and B). When every candidate has one, each
// strained position gives way to the other spelling of its pitch class.
// In keys of more accidentals E-sharp and B-sharp belong to the scale, and
// only a chord of three or more pitch classes (a dominant of a minor key)
// calls for a double accidental: a lone note or a pair does not.
void AvoidStrainedSpellings(const CSpellingKey& key, int pitchClassCount, std::vector<int>& candidates) {
    constexpr int kMostPlainKeyAccidentals = 4;
    constexpr int kChordPitchClasses = 3;
    const bool manyAccidentals = key.GetCount() > kMostPlainKeyAccidentals;
    if (manyAccidentals && pitchClassCount >= kChordPitchClasses) return;
    const auto isStrained = [&](int position) {
        if (!manyAccidentals) return IsStrainedSpelling(key, position);
        const int accidental = key.GetAccidental(position);
        return accidental == kDoubleSharp || accidental == kDoubleFlat;
    };
    const auto strained = [&](int candidate) {
        for (int p : Positions(candidate))
            if (isStrained(p)) return true;
        return false;
    };
    std::vector<int> kept;
    for (int candidate : candidates)
        if (!strained(candidate)) kept.push_back(candidate);
    if (kept.empty()) {
        for (int candidate : candidates) {
            // The list is made once, before the loop body runs, so changing candidate inside does
            // not disturb the walk. A replacement writes the same pitch class, which keeps the
            // count of pitch classes valid.
            for (int p : Positions(candidate)) {
                if (!isStrained(p)) continue;
                const int* both = kPitchClassPositions[kPositionSemitones[p]];
                const int other = both[0] == p ? both[1] : both[0];
                if (other >= 0 && !isStrained(other)) candidate = (candidate & ~Bit(p)) | Bit(other);
            }
            // Two candidates that differed only in a strained position can become equal here; one
            // of them is enough.
            if (std::find(kept.begin(), kept.end(), candidate) == kept.end()) kept.push_back(candidate);
        }
    }
    candidates = std::move(kept);
}

}  // namespace

void CSpellingKey::SetKey(LONG count, LONG kind) {
    // A count beyond seven is cut to the size of the tonic tables. A count of 0 or an unknown kind
    // both end as the key without accidentals, with tonic 0 and letter 0.
    m_count = int(std::clamp<LONG>(count, 0, 7));
    m_kind = m_count == 0 ? kNatural : kind == kKeySharps ? kSharp : kind == kKeyFlats ? kFlat : kNatural;
    if (m_kind == kNatural) m_count = 0;
    m_tonic = m_kind == kSharp ? kSharpTonics[m_count] : m_kind == kFlat ? kFlatTonics[m_count] : 0;
    m_tonicLetter = m_kind == kSharp ? kSharpTonicLetters[m_count] : m_kind == kFlat ? kFlatTonicLetters[m_count] : 0;
    for (int p = 0; p < kSpellingPositionCount; ++p) {
        const int letter = (m_tonicLetter + kPositionLetterStep[p]) % 7;
        int accidental = kPositionBaseAccidental[p];
        // A letter is altered when its rank is within the count: two sharps reach ranks 1 and 2, F
        // and C. The base accidental is moved one step along with it, so that a position keeps its
        // distance from the tonic in each key.
        if (m_kind == kSharp && kSharpRank[letter] <= m_count) accidental = Raise(accidental);
        if (m_kind == kFlat && kFlatRank[letter] <= m_count) accidental = Lower(accidental);
        m_letter[p] = letter;
        m_accidental[p] = accidental;
    }
}

// Bits of the set are pitch classes above the tonic, not absolute ones, and bits above the twelfth
// are dropped. One or two classes list all their spellings; three or more start from a chord
// pattern or a seed pair and add the rest. An empty set returns no candidates.
SSpellingCandidates ChooseSpellingCandidates(int set) {
    SSpellingCandidates out;
    out.pitchClassSet = set & 0xFFF;
    out.pitchClassCount = CountBits(out.pitchClassSet);
    std::vector<int> classes;
    for (int pc = 0; pc < 12; ++pc)
        if (out.pitchClassSet & (1 << pc)) classes.push_back(pc);
    if (classes.empty()) return out;
    if (classes.size() == 1) {
        for (int p : kPitchClassPositions[classes[0]])
            if (p >= 0) out.candidates.push_back(Bit(p));
        return out;
    }
    if (classes.size() == 2) {
        out.candidates = PairCandidates(classes[0], classes[1]);
        return out;
    }
    int pattern = 0;
    const SPattern* match = nullptr;
    // The first row contained in the set wins, so the order of the table matters: {0, 4, 7, 9}
    // holds both {0, 4, 7} and {0, 4, 9}, but the earlier row takes it and 9 is left to be added.
    for (const SPattern& row : kPatterns) {
        int bits = 0;
        for (int pc : row.pitchClasses) bits |= 1 << pc;
        if ((out.pitchClassSet & bits) == bits) {
            match = &row;
            pattern = bits;
            break;
        }
    }
    if (match) {
        for (const int* spelling : {match->first, match->second}) {
            if (spelling[0] < 0) continue;
            out.candidates.push_back(Bit(spelling[0]) | Bit(spelling[1]) | Bit(spelling[2]));
        }
    } else {
        // At least three classes are present here, so both x and y get set before they are used as
        // shift counts. For {0, 1, 2} the seeds are 2 and then 0, and 1 is added afterwards.
        int x = -1, y = -1;
        for (int pc : kFallbackOrder) {
            if (!(out.pitchClassSet & (1 << pc))) continue;
            if (x < 0) {
                x = pc;
            } else {
                y = pc;
                break;
            }
        }
        pattern = (1 << x) | (1 << y);
        out.candidates = PairCandidates(std::min(x, y), std::max(x, y));
    }
    // The pitch classes beyond the pattern take the spelling that suits the pattern best.
    for (int& candidate : out.candidates) {
        // Taken before anything is added, so that each further class is judged against the pattern
        // alone and not against other added ones.
        const std::vector<int> base = Positions(candidate);
        for (int pc : classes) {
            if (pattern & (1 << pc)) continue;
            const int first = kPitchClassPositions[pc][0];
            const int second = kPitchClassPositions[pc][1];
            int chosen = first;
            // A tie keeps the first spelling. For {0, 4, 7, 10} the base is {1, 7, 13}: position
            // 18 scores 8 + 8 + 10 = 26 and position 17 scores 0 + 4 + 3 = 7, so 10 is written as
            // 18.
            if (second >= 0 && Score(base, {second}, kTransition) > Score(base, {first}, kTransition)) chosen = second;
            candidate |= Bit(chosen);
        }
    }
    return out;
}

// A cell's candidates, each with its positions, as its pitch classes and the
// key give them.
struct SCellCandidates {
    int count = 0;
    std::vector<int> candidates;
    std::vector<std::vector<int>> positions;
};

// Cells of the same pitch classes in the same key have the same candidates:
// each set is worked out once on a thread. The entries stay where they are.
const SCellCandidates& CellCandidates(const CSpellingKey& key, LONG keyCount, LONG keyKind, int set) {
    // The entry depends on the key passed in but is filed under keyCount and keyKind, so key must
    // have been set from those same two values; otherwise a later call would get spellings made
    // for another key.
    thread_local std::map<std::tuple<LONG, LONG, int>, SCellCandidates> known;
    auto [at, added] = known.try_emplace({keyCount, keyKind, set});
    SCellCandidates& cell = at->second;
    if (added) {
        const SSpellingCandidates chosen = ChooseSpellingCandidates(set);
        cell.candidates = chosen.candidates;
        AvoidStrainedSpellings(key, chosen.pitchClassCount, cell.candidates);
        cell.count = chosen.pitchClassCount;
        // Unpacked once here, because the route search reads the positions of a candidate again
        // for each pair of neighbouring candidates.
        for (int c : cell.candidates) cell.positions.push_back(Positions(c));
    }
    return cell;
}

// Works in three stages: collect the cells, search forward for the best score of each candidate,
// then walk back from the best end and write accidentals and staff positions into the heads.
// Accidental display is settled last.
void SpellStaffMeasure(SWrittenMeasure& measure, const SSpellingContext& context) {
    // Rests alone leave nothing to spell.
    if (std::none_of(measure.chords.begin(), measure.chords.end(), [](const SWrittenChord& c) { return c.HasHeads(); }))
        return;
    CSpellingKey key;
    key.SetKey(context.key.m_count, context.key.m_kind);
    const int tonic = key.GetTonic();

    // One slice per cell with notes. Lent, as every staff measure with notes is spelled.
    CScratchVector<SSlice> sliceBuffer;
    std::vector<SSlice>& slices = *sliceBuffer;
    for (const std::span<const int> cell : measure.Cells()) {
        SSlice slice;
        slice.cell = cell;
        bool heads = false;
        const LONG at = measure.chords[size_t(cell.front())].position;
        int shift = 0;
        // Both ends of a line belong to it, and shifts of overlapping lines add up. The place of
        // the cell's first chord decides for the whole cell.
        for (const SOctaveRange& line : context.octaveLines)
            if (line.shift != 0 && at >= line.from && at <= line.to) shift += line.shift;
        for (int c : cell) {
            SWrittenChord& chord = measure.chords[size_t(c)];
            if (!chord.HasHeads()) continue;
            heads = true;
            for (SWrittenHead& h : chord.heads) {
                // Must come before SpellingPitch, which reads the shift. Without a line the head
                // keeps the shift it already had.
                if (shift) h.octaveShift = shift;
                // Adding 12 keeps the remainder from going negative when the pitch is below the
                // tonic. With tonic 2, pitch 64 gives (64 - 2 + 12) % 12 = 2.
                slice.pitchClassSet |= 1 << ((SpellingPitch(h) - tonic + 12) % 12);
            }
        }
        // A cell of rests takes no step in the route, so the cells on either side of it are judged
        // as direct neighbours.
        if (!heads) continue;
        slices.push_back(slice);
    }
    if (slices.empty()) return;
    // The cell before last once more, so that the last cell is judged from both sides.
    const bool lookBack = slices.size() >= 2;
    if (lookBack) {
        // Cells A B C become A B C B. Copied by value before push_back, which may move the list's
        // storage.
        SSlice copy = slices[slices.size() - 2];
        copy.copy = true;
        slices.push_back(copy);
    }

    size_t total = 0;
    for (SSlice& s : slices) {
        const SCellCandidates& cell = CellCandidates(key, context.key.m_count, context.key.m_kind, s.pitchClassSet);
        s.candidates = &cell.candidates;
        s.count = cell.count;
        s.positions = &cell.positions;
        // Offsets into the two flat lists: cells with 2, 4 and 2 candidates start at 0, 2 and 6,
        // with a total of 8.
        s.first = total;
        total += cell.candidates.size();
    }
    CScratchVector<int> scoreBuffer, predecessorBuffer;
    std::vector<int>& scores = *scoreBuffer;
    std::vector<int>& predecessors = *predecessorBuffer;
    scores.assign(total, 0);
    predecessors.assign(total, 0);
    // The best route: each candidate keeps its best predecessor.
    for (size_t i = 0; i < slices[0].candidates->size(); ++i) {
        const std::vector<int>& positions = (*slices[0].positions)[i];
        // The first cell has nothing before it, so the key stands in for a predecessor.
        scores[slices[0].first + i] = KeyScore(positions, slices[0].count) + InternalScore(positions);
    }
    for (size_t s = 1; s < slices.size(); ++s) {
        SSlice& here = slices[s];
        const SSlice& before = slices[s - 1];
        for (size_t i = 0; i < here.candidates->size(); ++i) {
            const std::vector<int>& positions = (*here.positions)[i];
            const int internal = InternalScore(positions);
            // Affinities are not negative, so starting at 0 loses nothing: if every sum is 0,
            // predecessor 0 still names a real candidate. The strict comparison below keeps the
            // earlier one on a tie.
            int best = 0, from = 0;
            for (size_t j = 0; j < before.candidates->size(); ++j) {
                // Neither count can be 0, as only cells with heads became slices. A step adds at
                // most 81920 from the internal score and 40960 from the transition, which leaves
                // an int room for thousands of cells.
                const int transition = Score((*before.positions)[j], positions, kTransition) * kScoreScale /
                                       (here.count * before.count);
                const int sum = internal + transition + scores[before.first + j];
                if (sum > best) {
                    best = sum;
                    from = int(j);
                }
            }
            scores[here.first + i] = best;
            predecessors[here.first + i] = from;
        }
    }
    SSlice& last = slices.back();
    for (size_t i = 0; i < last.candidates->size(); ++i)
        scores[last.first + i] += KeyScore((*last.positions)[i], last.count);

    size_t candidate = 0;
    for (size_t i = 1; i < last.candidates->size(); ++i)
        if (scores[last.first + i] > scores[last.first + candidate]) candidate = i;
    // Walks from the end to the start, since a candidate knows only its predecessor.
    for (size_t s = slices.size(); s-- > 0;) {
        SSlice& slice = slices[s];
        if (candidate >= slice.candidates->size()) KE_INTERNAL_ERROR();
        // The repeated cell only steers the choice before it; its own cell is written when the
        // walk reaches the real slice.
        if (!slice.copy) {
            const int set = (*slice.candidates)[candidate];
            for (int c : slice.cell) {
                SWrittenChord& chord = measure.chords[size_t(c)];
                if (!chord.HasHeads()) continue;
                for (SWrittenHead& h : chord.heads) {
                    const int pitch = SpellingPitch(h);
                    const int r = (pitch - tonic + 12) % 12;
                    // The candidate holds one position for each pitch class of the cell. If that
                    // is not the first spelling of this pitch, it is the second.
                    int position = kPitchClassPositions[r][0];
                    if (!(set & Bit(position)) && kPitchClassPositions[r][1] >= 0)
                        position = kPitchClassPositions[r][1];
                    h.accidental = key.GetAccidental(position);
                    const int letter = key.GetLetter(position);
                    // Counts letters from the C of octave 0: pitch 60 as C gives 5 * 7 + 0 = 35.
                    // The same pitch as B-sharp gives 41, less 7 is 34, the B just below. Pitch 59
                    // as C-flat gives 28, plus 7 is 35.
                    int step = (pitch / 12) * 7 + letter;
                    const int sounding = pitch % 12;
                    // A B written sharp sounds in the octave above, a C written flat in the one below.
                    if (letter == 6 && (h.accidental == kSharp || h.accidental == kDoubleSharp) && sounding <= 1)
                        step -= 7;
                    if (letter == 0 && (h.accidental == kFlat || h.accidental == kDoubleFlat) && sounding >= 10)
                        step += 7;
                    h.staffPosition = int(GetStaffPositionForClef(step, chord.clef));
                }
            }
        }
        if (s > 0) {
            const int from = predecessors[slice.first + candidate];
            if (from < 0 || size_t(from) >= slices[s - 1].candidates->size()) KE_INTERNAL_ERROR();
            candidate = size_t(from);
        }
    }

    // Only now do all heads have their accidental and place, which the two calls receive through
    // the measure.
    SShownAccidentalsContext shown;
    shown.key = context.key;
    shown.parenthesisedAccidentals = context.parenthesisedAccidentals;
    ApplyTiesAndCourtesyAccidentals(measure, shown);
    ResolveMeasureAccidentals(measure, shown);
}

// The incoming staffPosition picks the octave and is overwritten, as is accidental, even when the
// result is false. False means the letter of that degree cannot write the pitch: 61 can be C-sharp
// or D-flat, but on E the table gives 0. Degrees may be negative or above 6.
bool SpellWithKeyDegree(int pitch, int degree, const CKeySigDef& key, LONG clef, int& accidental, int& staffPosition) {
    const int tonicLetter = int(key.GetTonicLetterIndex());
    const int tonicPosition = int(key.GetTonicStaffPosition(clef));
    const int letter = (tonicLetter + ((degree % 7) + 7) % 7) % 7;
    accidental = kDegreeSpelling[((pitch % 12) + 12) % 12][letter];
    int p = tonicPosition - degree;
    const int e = staffPosition;
    // Whole octaves of seven places bring p to within four places of the old position. With p = 10
    // and e = 1 the step is 7 * ((9 + 2) / 7) = 7, so p ends at 3.
    if (p >= e)
        p -= 7 * ((p - e + 2) / 7);
    else
        p += 7 * ((e - p + 2) / 7);
    staffPosition = p;
    return accidental != 0;
}

// Gives 0 for the tonic's letter up to 6 for the one below it, whatever the octave. In D, with
// tonic letter 1, a place on C gives (0 - 1 + 7) % 7 = 6.
int GetKeyDegreeOfStaffPosition(int staffPosition, const CKeySigDef& key, LONG clef) {
    const LONG step = StepOfStaffPosition(staffPosition, clef);
    return int(((step % 7 + 7) % 7 - key.GetTonicLetterIndex() + 7) % 7);
}

// Writes the same sound with the next letter up or down. If that would need more than a double
// accidental, or the code is 0, it returns false and leaves both values as they were.
bool RespellByLetter(LONG clef, bool upward, int& staffPosition, int& accidental) {
    const int letter = int(((StepOfStaffPosition(staffPosition, clef) % 7) + 7) % 7);
    // Only the part below 8 counts, and on success the plain code without any multiple of 8 is
    // stored.
    const int a = accidental % 8;
    int result = 0;
    if (upward) {
        // E and B lie a half step below the next letter, so the accidental drops by one: E natural
        // becomes F-flat. The other letters lie a whole step below and drop by two: C-sharp
        // becomes D-flat.
        if (letter == 2 || letter == 6)
            result = a == kSharp         ? kNatural
                     : a == kDoubleSharp ? kSharp
                     : a == kNatural     ? kFlat
                     : a == kFlat        ? kDoubleFlat
                                         : 0;
        else
            result = a == kSharp ? kFlat : a == kDoubleSharp ? kNatural : a == kNatural ? kDoubleFlat : 0;
    } else {
        // The mirror case: C and F lie a half step above the letter below, so C natural becomes
        // B-sharp, while D natural needs C double sharp.
        if (letter == 0 || letter == 3)
            result = a == kSharp        ? kDoubleSharp
                     : a == kNatural    ? kSharp
                     : a == kFlat       ? kNatural
                     : a == kDoubleFlat ? kFlat
                                        : 0;
        else
            result = a == kNatural ? kDoubleSharp : a == kFlat ? kSharp : a == kDoubleFlat ? kNatural : 0;
    }
    if (!result) return false;
    accidental = result;
    // Staff positions count downwards, so a higher letter has a smaller number.
    staffPosition += upward ? -1 : 1;
    return true;
}

}  // namespace KE
