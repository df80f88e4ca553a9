#include "scrivel/chords/ChordTranscription.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#ifdef KE_CHORD_TRACE
#include <cstdio>
#include <cstdlib>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KE_CHORDS_WIDE 1
#endif

#include "scrivel/chords/ActiveChordTypeList.h"
#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/chords/RecognizedChord.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

using Weights = std::array<float, 12>;

// A chord's family, type and root as one number (two rows may share a
// family and type and then name the same chord).
constexpr int ChordKey(int family, int type, int root) { return (family * 4096 + type) * 12 + root; }
constexpr int kNoChordKey = ChordKey(kChordFamilyNone, 0, 0);

// One chord path: the newest segment of a chain that shares its older nodes
// with other paths. Each node counts the paths and nodes that hold it.
struct SChordPath {
    float score = 0.0f;
    // The chord last chosen from this node and the attack multiplier it got.
    int cachedKey = kNoChordKey;
    float attackMultiplier = 1.0f;
    int refs = 1;
    SChordPath* prev = nullptr;
    bool hasSegment = false;
    int startMs = 0;
    int start = 0;  // location indexes
    int end = 0;
    int chordKey = kNoChordKey;
    CRecognizedChord chord;
};

void Retain(SChordPath* node) { ++node->refs; }

// Hands out path nodes from blocks and takes freed ones back: a run makes
// and drops a great many of them.
class CPathPool {
public:
    SChordPath* Make() {
        SChordPath* node = m_free;
        if (node) {
            m_free = node->prev;
        } else {
            if (m_used == kBlock) {
                m_blocks.push_back(std::make_unique<SChordPath[]>(kBlock));
                m_used = 0;
            }
            node = &m_blocks.back()[m_used++];
        }
        *node = SChordPath{};
        return node;
    }
    // Frees the node once nothing holds it, and so on down its chain.
    void Release(SChordPath* node) {
        while (node && --node->refs == 0) {
            SChordPath* prev = node->prev;
            node->prev = m_free;
            m_free = node;
            node = prev;
        }
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<SChordPath[]>> m_blocks;
    size_t m_used = kBlock;
    SChordPath* m_free = nullptr;
};

// A chord that passed the member test of one segment, with its score
// before the path-dependent factors.
struct SCandidate {
    float score;
    // Its place in root and table order: the first of equal scores wins.
    int order;
    std::uint16_t notes;  // its pitch classes
    std::uint8_t row;     // in the active list
    std::uint8_t root;
    std::int8_t missing;  // the pitch class of a missing fifth, or -1
    // Where its rule factor is in a previous row's tables, counted from the
    // previous root: each row's factors by root distance are held twice over.
    std::uint16_t rule;
};

// A candidate's order counts roots in steps of 32 rows: the table holds fewer.
constexpr int kOrderRootStep = 32;
static_assert(kChordTypeCount <= kOrderRootStep);

// Higher for a better candidate: the score's bits made to sort as the score
// does, then the lower order. Candidates are sorted by their keys alone.
std::uint64_t CandidateKey(float score, int order) {
    std::uint32_t bits;
    std::memcpy(&bits, &score, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return (std::uint64_t(bits) << 32) | (0xffffffffu - std::uint32_t(order));
}

int KeyOrder(std::uint64_t key) { return int(0xffffffffu - std::uint32_t(key)); }

// What a path chooses for a segment: a candidate with its final score, or no chord.
struct SChoice {
    int key = kNoChordKey;
    int row = -1, root = 0, missing = -1;
    float score = 0.0f, raw = 0.0f, fifthFactor = 1.0f;
};

// Twelve roots side by side, four to a vector: a row's member sums and
// member tests over all roots at once.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// The lanes set (all bits) of twelve as a 12-bit mask.
unsigned LaneBits(Int4 m0, Int4 m1, Int4 m2) {
#ifdef KE_CHORDS_WIDE
    // A lane's sign bit tells: the processor gathers them at once.
    return unsigned(_mm_movemask_ps(__m128(m0))) | unsigned(_mm_movemask_ps(__m128(m1))) << 4 |
           unsigned(_mm_movemask_ps(__m128(m2))) << 8;
#else
    const Int4 b0 = {1, 2, 4, 8}, b1 = {16, 32, 64, 128}, b2 = {256, 512, 1024, 2048};
    const Int4 t = (m0 & b0) | (m1 & b1) | (m2 & b2);
    return unsigned(t[0] | t[1] | t[2] | t[3]);
#endif
}

#ifdef KE_CHORDS_WIDE
// Eight roots to a vector and the last four, where the processor has
// eight-wide vectors: the same sums, tests and scores lane for lane.
using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));
__attribute__((target("avx2"))) inline Float8 Load8(const float* p) {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("avx2"))) inline void Store8(float* p, const Float8& v) { std::memcpy(p, &v, sizeof v); }

// The running sums and tests of a row being scored eight roots to a vector.
struct SWideMember {
    Float8& sum8;
    Float4& sum4;
    Int8 &all8, &p8;
    Int4 &all4, &p4;
};

// Adds member j of the row to the sums, reading the weights twice over; p8
// and p4 are true where it is present.
template <typename Row>
__attribute__((target("avx2"), always_inline)) inline void AddWideMember(const Row& m, int j, const float* twice,
                                                                         float threshold, SWideMember& s) {
    const float* v = &twice[size_t(m.interval[size_t(j)])];
    const float w = m.weight[size_t(j)], least = m.normalised[size_t(j)] * threshold;
    const Float8 zero8 = {};
    const Float4 zero4 = {};
    const Float8 v8 = Load8(v);
    const Float4 v4 = Load4(v + 8);
    s.sum8 += w * v8;
    s.sum4 += w * v4;
    if (least > 0.0f) {
        s.p8 = v8 >= least;
        s.p4 = v4 >= least;
    } else {
        s.p8 = (v8 != zero8) & (v8 >= least);
        s.p4 = (v4 != zero4) & (v4 >= least);
    }
    s.all8 &= s.p8;
    s.all4 &= s.p4;
}

__attribute__((target("avx2"))) inline unsigned LaneBits8(const Int8& m8, const Int4& m4) {
    return unsigned(_mm256_movemask_ps(__m256(m8))) | unsigned(_mm_movemask_ps(__m128(m4))) << 8;
}
#endif

struct SNoteRecord {
    int pitch, velocity;
    std::int32_t attack, release;
};

bool IsGraceSlice(const CTrackMeasure& measure, const CTrackMeasureSlice& slice, LONG index) {
    auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(measure.FindOrnamentAt(slice.GetValue(), true));
    return group && group->GetChordRole(CLocation(index, slice.GetValue())) != kGraceRoleMainNote;
}

bool HasNonGraceNote(const CTrackMeasure& measure, const CTrackMeasureSlice& slice, LONG index) {
    return slice.GetFirstNote() && !IsGraceSlice(measure, slice, index);
}

// Locations in a row where a path from a start arrives only below the
// unpromising floor before it is extended no further from that start.
constexpr int kUnpromisingMisses = 4;

// Ticks by which a note must begin before a location and end after it to be
// held through it: humanised notes start and end a little off the beat.
constexpr std::int32_t kHeldMargin = 120;

class CRun {
public:
    CRun(CScore& score, CConductor& conductor, const std::vector<CTrack*>& tracks, CChordAnalysisOptions& options)
        : m_score(score), m_conductor(conductor), m_tracks(tracks), m_options(options) {}

    bool Run(const CLocation& first, const CLocation& last, std::string& message);

private:
    bool Report(int percent) {
        int value = percent;
        return CallEngineHost(m_options.progressRequest, &value) != 0;
    }
    void CollectLocations(const CLocation& first, const CLocation& last);
    void WeighLocations();
    struct SStart;
    // Makes s a start of segments once every path ending there is known.
    void OpenStart(int s);
    // Every open start's segments that end at e, nearest start first.
    void Arrive(int e);
    void ScoreSegment(SStart& start, int e, float floor);
    // Below this score at a location a path is unpromising: head is the best
    // score there, windowHead the best a lookahead before.
    float Floor(float head, float windowHead) const;
    // The first location from `from` on that lies within a lookahead before `at`.
    int WindowStart(int from, int at) const {
        while (from < at && m_ticks[size_t(at)] - m_ticks[size_t(from)] > m_options.msecLookahead) ++from;
        return from;
    }
    // Scores every active row on every root for the running weights.
    void ScoreChords();
    void ScoreUnbalancedChords(const Weights& r, float total, float threshold);
    void ScoreWithoutFifths(size_t k, unsigned without, const std::array<float, 24>& twice, float total,
                            float threshold);
#ifdef KE_CHORDS_WIDE
    // The same with eight roots to a vector, where the processor has them.
    __attribute__((target("avx2"))) void ScoreChordsWide(const Weights& r, float total, float threshold);
#endif
    // Hands out the next band of candidates best first, down to want where
    // that is above zero and below the last band; false when none is left.
    bool NextBand(float want);
    // The next band that holds a candidate.
    bool NextTier(float want = 0.0f);
    SCandidate MakeCandidate(int row, int root) const {
        const unsigned noFifth = (m_seg.withoutFifth[size_t(row)] >> root) & 1u;
        SCandidate c = m_shapes[(size_t(row) * 12 + size_t(root)) * 2 + noFifth];
        c.score = m_seg.score[size_t(row)][size_t(root)];
        return c;
    }
    void ComputeShapes();
    // The largest progression factor a rule can give over the length.
    float MaxProgressionFactor(int length, int previousRow) const;
    float FreshAttackMultiplier(int length) const;
    struct SFrom;
    // h is the node's harmonic-rhythm factor for the length.
    SChoice BestChord(bool strict, int s, int length, float beat, float h, const SFrom& from, SChordPath& node);
    float ProgressionFactor(const SFrom& p, const SCandidate& c, int length, int s);
    CRecognizedChord MakeChord(const SChoice& choice) const;
    void ComputeRuleFactors();
    std::uint16_t RuleSlot(float factor);
    // Where a factor is in the rule tables: rel is the root distance, and
    // the twelve distances after a row's are the same again (up to 23).
    size_t RuleIndex(int previousRow, int row, bool missing, int rel) const {
        return ((size_t(previousRow) * size_t(m_active.GetCount()) + size_t(row)) * 2 + (missing ? 1 : 0)) * 24 +
               size_t(rel);
    }
    float HarmonicRhythmFactor(const SChordPath& node, int startMs, int length) const;
    float HarmonicRhythmPulse(int length, int t, const SChordPath* walk) const;
    float BeatStrengthFactor(int s, const CMeterDef& meter) const;
    // The first active row of the family and type, or -1.
    int ActiveRow(int family, int type) const {
        if (family >= 0 && family < kChordFamilyCount && type >= 0 && type < kTypes)
            return m_rowOf[size_t(family * kTypes + type)];
        return FindActiveChordType(m_active, family, type);
    }
    // True when the path was added.
    bool AddPath(int e, const SChoice& chord, SChordPath& from, int s);
    void WriteNames(const SChordPath& best, const CLocation& first, const CLocation& last);

    CScore& m_score;
    CConductor& m_conductor;
    const std::vector<CTrack*>& m_tracks;
    CChordAnalysisOptions& m_options;
    // Declared first among the path holders: the nodes live in its blocks.
    CPathPool m_pool;
    ActiveChordTypeList m_active;
    std::vector<CLocation> m_locations;
    std::vector<std::int32_t> m_ticks;
    std::vector<std::int32_t> m_ms;
    std::vector<Weights> m_weights;
    std::vector<float> m_totals;
    // Per location: the pitch classes held through it from before, and those attacked there.
    std::vector<std::uint16_t> m_held;
    std::vector<std::uint16_t> m_attacked;
    // Per location: the paths that end there, best first, with their last
    // chords and scores at hand.
    struct SPathEntry {
        int key;
        float score;
        SChordPath* node;
    };
    std::vector<std::vector<SPathEntry>> m_paths;
    int m_end = 0;  // index of the song's end location, or the count when not listed
    // Rule factors by previous row, candidate row, candidate's missing fifth
    // and root distance, and the largest of them after each row. Each run of
    // twelve distances is held twice over: a candidate's factor is then read
    // from its previous root on without working out the distance.
    std::vector<float> m_ruleFactors;
    // The same table as slots of its distinct factors (slot 0: a factor of
    // one), and each slot's factor spread over the segment being scored: a
    // few divisions a segment instead of one a candidate.
    std::vector<std::uint16_t> m_ruleSlots;
    std::vector<float> m_ruleSlotFactor, m_ruleSlotSpread;
    bool m_ruleSlotsUsable = false;
    std::vector<float> m_rowMaxRuleFactor;
    float m_maxRuleFactor = 1.0f;
    // The best score at each location once it is reached, and the first
    // location a lookahead before the one being opened or arrived at.
    std::vector<float> m_headScores;
    int m_windowStart = 0;
    int m_arrivalWindowStart = 0;
    struct SFrom {
        std::uint16_t notes = 0;  // the chord's pitch classes; none after no chord
        int row = -1;             // its active row
        int root = 0;
        int missing = -1;
        bool none = true;
        std::uint32_t sameRows = 0;  // the rows of its family and type
    };
    // A location whose paths are being extended: its paths with what their
    // last chords ask of the next one, each with the count of locations in a
    // row it reached only below the floor there, and the weights from it up
    // to the last end scored.
    struct SStart {
        int s = 0;
        float beat = 1.0f;
        Weights running{};
        std::vector<SChordPath*> nodes;
        std::vector<SFrom> from;
        std::vector<int> misses;
        int live = 0;
    };
    // The open starts, oldest first; closed ones are kept for their vectors.
    std::vector<SStart> m_starts;
    size_t m_openStarts = 0;
    // Locations in a row a path from a start may reach only below the floor
    // before it is extended no further from there.
    int m_missLimit = std::numeric_limits<int>::max();
    // Per active row: its members' intervals, normalised weights and member
    // weights, and the member that is the fifth a chord may miss (-1: none).
    static constexpr size_t kMaxRows = kChordTypeCount;
    struct SRowMembers {
        int count = 0;
        std::array<int, 12> interval{};
        std::array<float, 12> normalised{}, weight{};
        int fifth = -1;
        int fifthInterval = 0;
        int kind = 0;  // family and type, as ChordKey counts them without the root
        std::uint16_t toneMask = 0;
    };
    std::vector<SRowMembers> m_members;
    // Per row, root and missing fifth: the candidate but for its score.
    std::vector<SCandidate> m_shapes;
    // The segment being scored: its running weights, and every row on every
    // root once a path needs them. A row is a candidate on the roots of
    // valid, on those of withoutFifth with its fifth missing. The candidates
    // are handed out in bands of falling scores, each band sorted: the paths
    // mostly look at a few of the best only.
    const Weights* m_running = nullptr;
    bool m_scored = false;
    struct SSegmentChords {
        std::array<std::array<float, 12>, kMaxRows> score{}, raw{}, fifthFactor{};
        std::array<std::uint16_t, kMaxRows> valid{}, withoutFifth{};
        float best = 0.0f;
        // Every row on every root fits: a path holds on to a candidate while the bands grow.
        std::array<std::uint64_t, kMaxRows * 12> keys;
        std::array<SCandidate, kMaxRows * 12> sorted;
        size_t handed = 0;  // candidates in sorted
        // Where each band of candidates ends in sorted and the score all of
        // it reaches; bands after the first hold lower scores than before.
        std::array<size_t, 16> bandEnd{};
        std::array<float, 16> bandLow{};
        int bands = 0;
        bool complete = false;
    } m_seg;
    static constexpr int kTypes = 32;
    std::array<int, size_t(kChordFamilyCount* kTypes)> m_rowOf{};
    mutable int m_freshLength = -1;
    mutable float m_freshMultiplier = 1.0f;
};

void CRun::CollectLocations(const CLocation& first, const CLocation& last) {
    const LONG lastMeasure = std::min<LONG>(last.m_measure, m_conductor.GetMeasureCount() - 1);
    for (CTrack* track : m_tracks) {
        for (LONG m = std::max<LONG>(first.m_measure, 0); m <= lastMeasure; ++m) {
            CTrackMeasure* measure = track->GetMeasure(int(m), nullptr, CreateMissing::No);
            for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext()) {
                const CLocation at(m, s->GetValue());
                if (at < first || at > last || !HasNonGraceNote(*measure, *s, m)) continue;
                m_locations.push_back(at);
            }
        }
    }
    std::sort(m_locations.begin(), m_locations.end());
    m_locations.erase(std::unique(m_locations.begin(), m_locations.end()), m_locations.end());
    const CLocation songEnd = m_conductor.GetEndLocation();
    if (!m_locations.empty() && m_locations.back() < songEnd) m_locations.push_back(songEnd);
    m_end = int(m_locations.size());
    for (int i = 0; i < int(m_locations.size()); ++i)
        if (m_locations[size_t(i)] >= songEnd) {
            m_end = i;
            break;
        }
    CTempoContext tempo(&m_conductor, 1.0);
    for (const CLocation& at : m_locations) {
        m_ticks.push_back(m_conductor.GetTickOfLocation(at));
        m_ms.push_back(tempo.TicksToMs(m_ticks.back()));
    }
}

void CRun::WeighLocations() {
    m_weights.assign(m_locations.size(), Weights{});
    m_totals.assign(m_locations.size(), 0.0f);
    m_held.assign(m_locations.size(), 0);
    m_attacked.assign(m_locations.size(), 0);
    for (CTrack* track : m_tracks) {
        // The track's played notes in attack order, for the pitch classes it
        // holds through each location.
        std::vector<SNoteRecord> played;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (auto* on = dynamic_cast<CEventNoteOn*>(e))
                played.push_back({on->GetPitch(), on->GetVelocity(), on->GetTick(), on->GetEndTime()});
        std::vector<const SNoteRecord*> sounding;
        size_t next = 0;
        for (size_t i = 0; i < m_locations.size(); ++i) {
            const CLocation& at = m_locations[i];
            const std::int32_t tick = m_ticks[i];
            while (next < played.size() && played[next].attack < tick - kHeldMargin)
                sounding.push_back(&played[next++]);
            sounding.erase(std::remove_if(sounding.begin(), sounding.end(),
                                          [&](const SNoteRecord* n) { return n->release <= tick + kHeldMargin; }),
                           sounding.end());
            for (const SNoteRecord* n : sounding) m_held[i] = std::uint16_t(m_held[i] | (1u << (n->pitch % 12)));
            CTrackMeasure* measure = track->GetMeasure(int(at.m_measure), nullptr, CreateMissing::No);
            CTrackMeasureSlice* slice = measure ? measure->FindSliceAtOrAfter(at.m_slice) : nullptr;
            if (!slice || slice->GetValue() != at.m_slice) continue;
            for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice()) {
                const CEventNoteOn* event = n->GetEvent();
                if (!event) continue;
                const SNoteRecord note{event->GetPitch(), event->GetVelocity(), event->GetTick(), event->GetEndTime()};
                const std::int32_t len = note.release - note.attack;
                const float w = CChordTranscription::NoteWeight(note.pitch, note.velocity, note.attack, note.release,
                                                                tick, m_options);
                m_weights[i][size_t(note.pitch % 12)] += w * float(len) * 0.001f;
                m_totals[i] += float(len);
                if (note.attack >= tick - kHeldMargin)
                    m_attacked[i] = std::uint16_t(m_attacked[i] | (1u << (note.pitch % 12)));
            }
        }
    }
}

// Every active row on every root at once for the running weights: a row is
// a candidate where its members sound (a missing fifth may let those above
// it miss too), scored by the member sum before the factors that depend on
// the path. Each root adds its members in table order, as a chord at a time would.
void CRun::ScoreChords() {
    m_scored = true;
    const Weights& r = *m_running;
    SSegmentChords& g = m_seg;
    g.handed = 0;
    g.bands = 0;
    g.complete = false;
    float total = 0.0f;
    // Adding zero for the rest leaves the sum as it is, without a branch a pitch class.
    for (float v : r) total += v > 0 ? v : 0.0f;
    const float threshold = m_options.memberThresholdFraction * total;
    if (m_options.penalizeUnbalancedChordMembers != 0) {
        ScoreUnbalancedChords(r, total, threshold);
        return;
    }
#ifdef KE_CHORDS_WIDE
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        ScoreChordsWide(r, total, threshold);
        return;
    }
#endif
    const float credit = m_options.creditForMissing5thOfMajorMinorOrDim;
    // The weights twice over, so that a member above any root is read without a remainder.
    std::array<float, 24> twice;
    for (size_t pc = 0; pc < 12; ++pc) twice[pc] = twice[pc + 12] = r[pc];
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Int4 none = {}, every = ~none;
    const Int4 sounding0 = Load4(&r[0]) != zero, sounding1 = Load4(&r[4]) != zero, sounding2 = Load4(&r[8]) != zero;
    const float lowest = -std::numeric_limits<float>::infinity();
    Float4 best0 = {lowest, lowest, lowest, lowest}, best1 = best0, best2 = best0;
    const size_t rows = m_members.size();
    for (size_t k = 0; k < rows; ++k) {
        const SRowMembers& m = m_members[k];
        Float4 sum0 = zero, sum1 = zero, sum2 = zero;
        Int4 all0 = every, all1 = every, all2 = every;
        // Adds member j to the sums; true lanes where it is present.
        auto member = [&](int j, Int4& p0, Int4& p1, Int4& p2) {
            const float* v = &twice[size_t(m.interval[size_t(j)])];
            const Float4 v0 = Load4(v), v1 = Load4(v + 4), v2 = Load4(v + 8);
            const float w = m.weight[size_t(j)], least = m.normalised[size_t(j)] * threshold;
            sum0 += w * v0;
            sum1 += w * v1;
            sum2 += w * v2;
            if (least > 0.0f) {
                // At or above a positive threshold is never zero.
                p0 = v0 >= least;
                p1 = v1 >= least;
                p2 = v2 >= least;
            } else {
                p0 = (v0 != zero) & (v0 >= least);
                p1 = (v1 != zero) & (v1 >= least);
                p2 = (v2 != zero) & (v2 >= least);
            }
            all0 &= p0;
            all1 &= p1;
            all2 &= p2;
        };
        Int4 p0, p1, p2;
        const int under = m.fifth >= 0 ? m.fifth : m.count;
        int j = 0;
        for (; j < under; ++j) member(j, p0, p1, p2);
        // Where every member under the fifth sounds and the fifth does not.
        Int4 part0 = none, part1 = none, part2 = none;
        if (j < m.count) {
            const Int4 below0 = all0, below1 = all1, below2 = all2;
            member(j++, p0, p1, p2);
            if (credit != 0.0f) {
                part0 = below0 & ~p0;
                part1 = below1 & ~p1;
                part2 = below2 & ~p2;
            }
            for (; j < m.count; ++j) member(j, p0, p1, p2);
        }
        const Int4 counts0 = (sum0 != zero) & sounding0, counts1 = (sum1 != zero) & sounding1,
                   counts2 = (sum2 != zero) & sounding2;
        part0 &= counts0;
        part1 &= counts1;
        part2 &= counts2;
        const Int4 whole0 = all0 & counts0, whole1 = all1 & counts1, whole2 = all2 & counts2;
        Store4(&g.raw[k][0], sum0);
        Store4(&g.raw[k][4], sum1);
        Store4(&g.raw[k][8], sum2);
        const unsigned without = LaneBits(part0, part1, part2);
        g.valid[k] = std::uint16_t(LaneBits(whole0, whole1, whole2) | without);
        g.withoutFifth[k] = std::uint16_t(without);
        Float4 score0 = sum0, score1 = sum1, score2 = sum2;
        if (without) {
            ScoreWithoutFifths(k, without, twice, total, threshold);
            score0 = Load4(&g.score[k][0]);
            score1 = Load4(&g.score[k][4]);
            score2 = Load4(&g.score[k][8]);
        } else {
            Store4(&g.score[k][0], sum0);
            Store4(&g.score[k][4], sum1);
            Store4(&g.score[k][8], sum2);
        }
        best0 = ((whole0 | part0) & (score0 > best0)) ? score0 : best0;
        best1 = ((whole1 | part1) & (score1 > best1)) ? score1 : best1;
        best2 = ((whole2 | part2) & (score2 > best2)) ? score2 : best2;
    }
    best0 = best1 > best0 ? best1 : best0;
    best0 = best2 > best0 ? best2 : best0;
    g.best = std::max(std::max(best0[0], best0[1]), std::max(best0[2], best0[3]));
}

#ifdef KE_CHORDS_WIDE
__attribute__((target("avx2"))) void CRun::ScoreChordsWide(const Weights& r, float total, float threshold) {
    SSegmentChords& g = m_seg;
    const float credit = m_options.creditForMissing5thOfMajorMinorOrDim;
    std::array<float, 24> twice;
    for (size_t pc = 0; pc < 12; ++pc) twice[pc] = twice[pc + 12] = r[pc];
    const Float8 zero8 = {};
    const Float4 zero4 = {};
    const Int8 none8 = {}, every8 = ~none8;
    const Int4 none4 = {}, every4 = ~none4;
    const Int8 sounding8 = Load8(&r[0]) != zero8;
    const Int4 sounding4 = Load4(&r[8]) != zero4;
    const float lowest = -std::numeric_limits<float>::infinity();
    Float8 best8 = zero8 + lowest;
    Float4 best4 = zero4 + lowest;
    const size_t rows = m_members.size();
    for (size_t k = 0; k < rows; ++k) {
        const SRowMembers& m = m_members[k];
        Float8 sum8 = zero8;
        Float4 sum4 = zero4;
        Int8 all8 = every8, p8 = none8;
        Int4 all4 = every4, p4 = none4;
        SWideMember sums{sum8, sum4, all8, p8, all4, p4};
        const float* weights = twice.data();
        const int under = m.fifth >= 0 ? m.fifth : m.count;
        int j = 0;
        for (; j < under; ++j) AddWideMember(m, j, weights, threshold, sums);
        // Where every member under the fifth sounds and the fifth does not.
        Int8 part8 = none8;
        Int4 part4 = none4;
        if (j < m.count) {
            const Int8 below8 = all8;
            const Int4 below4 = all4;
            AddWideMember(m, j++, weights, threshold, sums);
            if (credit != 0.0f) {
                part8 = below8 & ~p8;
                part4 = below4 & ~p4;
            }
            for (; j < m.count; ++j) AddWideMember(m, j, weights, threshold, sums);
        }
        const Int8 counts8 = (sum8 != zero8) & sounding8;
        const Int4 counts4 = (sum4 != zero4) & sounding4;
        part8 &= counts8;
        part4 &= counts4;
        const Int8 whole8 = all8 & counts8;
        const Int4 whole4 = all4 & counts4;
        Store8(&g.raw[k][0], sum8);
        Store4(&g.raw[k][8], sum4);
        const unsigned without = LaneBits8(part8, part4);
        g.valid[k] = std::uint16_t(LaneBits8(whole8, whole4) | without);
        g.withoutFifth[k] = std::uint16_t(without);
        // The roots where the fifth is missing, all at once as in
        // ScoreWithoutFifths: whether a row has any is hard to foresee.
        Float8 score8 = sum8;
        Float4 score4 = sum4;
        if (m.fifth >= 0 && credit != 0.0f) {
            Float8 f8 = zero8 + 1.0f;
            Float4 f4 = zero4 + 1.0f;
            if (credit < 0.99f) {
                Float8 ratio8 = zero8;
                Float4 ratio4 = zero4;
                for (int i = m.fifth; i < m.count; ++i) {
                    const float* v = &twice[size_t(m.interval[size_t(i)])];
                    const Float8 v8 = Load8(v);
                    const Float4 v4 = Load4(v + 8);
                    const float normalised = m.normalised[size_t(i)], least = normalised * threshold;
                    const float share = total * normalised;
                    const Int8 absent8 = ~((v8 != zero8) & (v8 >= least));
                    const Int4 absent4 = ~((v4 != zero4) & (v4 >= least));
                    const Float8 r8 = share > 0 ? v8 / share : zero8;
                    const Float4 r4 = share > 0 ? v4 / share : zero4;
                    ratio8 = absent8 ? r8 : ratio8;
                    ratio4 = absent4 ? r4 : ratio4;
                }
                f8 = 1.0f + ratio8 * credit;
                f4 = 1.0f + ratio4 * credit;
            }
            Store8(&g.fifthFactor[k][0], f8);
            Store4(&g.fifthFactor[k][8], f4);
            score8 = part8 ? sum8 * f8 : sum8;
            score4 = part4 ? sum4 * f4 : sum4;
        }
        Store8(&g.score[k][0], score8);
        Store4(&g.score[k][8], score4);
        best8 = ((whole8 | part8) & (score8 > best8)) ? score8 : best8;
        best4 = ((whole4 | part4) & (score4 > best4)) ? score4 : best4;
    }
    // The best of all in the order the four-wide scoring takes them.
    std::array<float, 12> lanes;
    Store8(&lanes[0], best8);
    Store4(&lanes[8], best4);
    std::array<float, 4> b;
    for (size_t i = 0; i < 4; ++i) {
        b[i] = lanes[i];
        b[i] = lanes[i + 4] > b[i] ? lanes[i + 4] : b[i];
        b[i] = lanes[i + 8] > b[i] ? lanes[i + 8] : b[i];
    }
    g.best = std::max(std::max(b[0], b[1]), std::max(b[2], b[3]));
}
#endif

// The row's scores on the roots where it misses its fifth: the credit for
// the missing members times their sum.
__attribute__((always_inline)) inline void CRun::ScoreWithoutFifths(size_t k, unsigned without,
                                                                    const std::array<float, 24>& twice, float total,
                                                                    float threshold) {
    SSegmentChords& g = m_seg;
    const SRowMembers& m = m_members[k];
    const float credit = m_options.creditForMissing5thOfMajorMinorOrDim;
    g.score[k] = g.raw[k];
    for (unsigned bits = without; bits; bits &= bits - 1) {
        const size_t root = size_t(__builtin_ctz(bits));
        float f = 1.0f;
        if (credit < 0.99f) {
            // The last missing member's share of what it would add.
            float ratio = 0.0f;
            for (int i = m.fifth; i < m.count; ++i) {
                const float v = twice[size_t(m.interval[size_t(i)]) + root];
                const float normalised = m.normalised[size_t(i)];
                if (!(v != 0.0f && v >= normalised * threshold))
                    ratio = total * normalised > 0 ? v / (total * normalised) : 0.0f;
            }
            f = 1.0f + ratio * credit;
        }
        g.fifthFactor[k][root] = f;
        g.score[k][root] = g.raw[k][root] * f;
    }
}

// The same with unbalanced chords penalised: a chord whose members add
// unevenly to its sum scores less.
void CRun::ScoreUnbalancedChords(const Weights& r, float total, float threshold) {
    SSegmentChords& g = m_seg;
    const float credit = m_options.creditForMissing5thOfMajorMinorOrDim;
    std::array<float, 24> twice;
    for (size_t pc = 0; pc < 12; ++pc) twice[pc] = twice[pc + 12] = r[pc];
    g.best = -std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < m_members.size(); ++k) {
        const SRowMembers& members = m_members[k];
        g.valid[k] = g.withoutFifth[k] = 0;
        for (int root = 0; root < 12; ++root) {
            if (r[size_t(root)] == 0.0f) continue;  // the root is never tolerated as missing
            bool dropped = false, missingFifth = false;
            int count = 0;
            float score = 0.0f, ratio = 0.0f, sumM = 0.0f, sumC = 0.0f;
            for (int j = 0; j < members.count; ++j) {
                const float v = twice[size_t(members.interval[size_t(j)] + root)];
                const float normalised = members.normalised[size_t(j)];
                if (!(v != 0.0f && v >= normalised * threshold)) {
                    const bool fifth = j == members.fifth;
                    if (!(fifth || missingFifth) || credit == 0.0f) {
                        dropped = true;
                        break;
                    }
                    missingFifth = true;
                    ratio = total * normalised > 0 ? v / (total * normalised) : 0.0f;
                }
                const float c = members.weight[size_t(j)] * v;
                score += c;
                ++count;
                sumM += members.weight[size_t(j)];
                sumC += c;
            }
            if (dropped || score == 0.0f) continue;
            const float raw = score;
            float f = 1.0f;
            if (missingFifth && credit < 0.99f) f = 1.0f + ratio * credit;
            score *= f;
            if (count > 0 && sumM > 0 && sumC > 0) {
                float u = 0.0f;
                for (int j = 0; j < members.count; ++j) {
                    const float m = members.weight[size_t(j)];
                    if (m <= 0) continue;
                    const float v = twice[size_t(members.interval[size_t(j)] + root)];
                    u += std::fabs(m / sumM - m * v / sumC) / (m / sumM);
                }
                score *= (float(count) - u) / float(count);
            }
            g.valid[k] = std::uint16_t(g.valid[k] | (1u << root));
            if (missingFifth) g.withoutFifth[k] = std::uint16_t(g.withoutFifth[k] | (1u << root));
            g.score[k][size_t(root)] = score;
            g.raw[k][size_t(root)] = raw;
            g.fifthFactor[k][size_t(root)] = f;
            g.best = std::max(g.best, score);
        }
    }
}

void CRun::ComputeShapes() {
    m_shapes.assign(m_members.size() * 24, SCandidate{});
    for (size_t row = 0; row < m_members.size(); ++row) {
        const SRowMembers& m = m_members[row];
        for (int root = 0; root < 12; ++root)
            for (int noFifth = 0; noFifth < 2; ++noFifth) {
                const unsigned mask = noFifth ? m.toneMask & ~(1u << m.fifthInterval) : m.toneMask;
                SCandidate& shape = m_shapes[(row * 12 + size_t(root)) * 2 + size_t(noFifth)];
                shape.score = 0.0f;
                shape.order = root * kOrderRootStep + int(row);
                shape.row = std::uint8_t(row);
                shape.root = std::uint8_t(root);
                shape.notes = std::uint16_t(((mask << root) | (mask >> (12 - root))) & 0xfffu);
                shape.missing = std::int8_t(noFifth ? (m.fifthInterval + root) % 12 : -1);
                shape.rule = std::uint16_t(RuleIndex(0, int(row), noFifth != 0, root));
            }
    }
}

bool CRun::NextBand(float want) {
    // Each band reaches down to the floor the path asks for, or else to the
    // next share of the best score below the last band; below the last
    // share the rest come at once.
    static constexpr float kShares[] = {0.8f, 0.65f, 0.5f, 0.3f, 0.125f, 0.03125f};
    constexpr int kShareCount = int(sizeof kShares / sizeof kShares[0]);
    SSegmentChords& g = m_seg;
    if (g.complete) return false;
    const float high = g.bands ? g.bandLow[size_t(g.bands - 1)] : std::numeric_limits<float>::infinity();
    float low = -std::numeric_limits<float>::infinity();
    if (g.best > 0.0f && size_t(g.bands) + 1 < g.bandLow.size()) {
        if (want > 0.0f && want < high) {
            low = want;
        } else {
            for (float share : kShares)
                if (g.best * share < high) {
                    low = g.best * share;
                    break;
                }
        }
        if (!(low > g.best * kShares[kShareCount - 1])) low = -std::numeric_limits<float>::infinity();
    }
    if (low == -std::numeric_limits<float>::infinity()) g.complete = true;
    // The band's roots of all rows as one set, sixteen bits a row: one
    // pass over it takes them without a branch a row.
    std::array<std::uint64_t, (kMaxRows + 3) / 4> in{};
    const size_t rows = m_members.size();
    for (size_t k = 0; k < rows; ++k) {
        const float* scores = g.score[k].data();
        const Float4 s0 = Load4(scores), s1 = Load4(scores + 4), s2 = Load4(scores + 8);
        const unsigned lanes = LaneBits((s0 >= low) & (s0 < high), (s1 >= low) & (s1 < high),
                                        (s2 >= low) & (s2 < high));
        in[k / 4] |= std::uint64_t(g.valid[k] & lanes) << (k % 4 * 16);
    }
    size_t taken = 0;
    for (size_t w = 0; w < (rows + 3) / 4; ++w)
        for (std::uint64_t bits = in[w]; bits; bits &= bits - 1) {
            const unsigned at = unsigned(__builtin_ctzll(bits));
            const size_t k = w * 4 + at / 16;
            const int root = int(at % 16);
            g.keys[taken++] = CandidateKey(g.score[k][size_t(root)], root * kOrderRootStep + int(k));
        }
    if (taken <= 24) {
        // Each key's place is the count of keys above it (no two are
        // equal): comparisons without branches that depend on the scores.
        const std::uint64_t* keys = g.keys.data();
        for (size_t j = 0; j < taken; ++j) {
            const std::uint64_t key = keys[j];
            size_t above = 0;
            for (size_t i = 0; i < taken; ++i) above += keys[i] > key ? 1 : 0;
            const unsigned order = unsigned(KeyOrder(key));
            g.sorted[g.handed + above] = MakeCandidate(int(order % kOrderRootStep), int(order / kOrderRootStep));
        }
        g.handed += taken;
    } else {
        std::sort(g.keys.begin(), g.keys.begin() + std::ptrdiff_t(taken), std::greater<>());
        for (size_t j = 0; j < taken; ++j) {
            const std::uint64_t key = g.keys[j];
            const unsigned order = unsigned(KeyOrder(key));
            g.sorted[g.handed++] = MakeCandidate(int(order % kOrderRootStep), int(order / kOrderRootStep));
        }
    }
    g.bandEnd[size_t(g.bands)] = g.handed;
    g.bandLow[size_t(g.bands)] = low;
    ++g.bands;
    return true;
}

bool CRun::NextTier(float want) {
    const size_t had = m_seg.handed;
    while (NextBand(want))
        if (m_seg.handed > had) return true;
    return false;
}

float CRun::ProgressionFactor(const SFrom& p, const SCandidate& c, int length, int s) {
    if (p.missing >= 0 && (c.root != p.missing || !(m_weights[size_t(s)][size_t(p.missing)] > 0))) return 0.0f;
    if (p.none || p.row < 0) return 1.0f;
    const int rel = (c.root - p.root + 12) % 12;
    const float g = m_ruleFactors[RuleIndex(p.row, c.row, c.missing >= 0, rel)];
    const int l = m_options.msecChordProgressionTime;
    if (length <= l) return g;
    return (g * float(l) + float(length - l)) / float(length);
}

// The previous chord's mask with its missing fifth put back is its row's own,
// so the rule factor depends on the two rows, the candidate's missing fifth
// and the distance of the roots only: all of them are worked out at once.
void CRun::ComputeRuleFactors() {
    const int rows = m_active.GetCount();
    m_ruleFactors.assign(size_t(rows) * size_t(rows) * 48, 1.0f);
    m_ruleSlots.assign(m_ruleFactors.size(), 0);
    m_ruleSlotFactor.assign(1, 1.0f);
    m_rowMaxRuleFactor.assign(size_t(rows), 1.0f);
    for (int from = 0; from < rows; ++from) {
        const std::uint16_t pm = m_active[from].toneMask;
        float rowMax = 0.0f;
        for (int to = 0; to < rows; ++to) {
            const ChordTypeEntry& row = m_active[to];
            const int fifth = row.family == kChordFamilyDiminished ? 6 : 7;
            for (int missing = 0; missing < 2; ++missing) {
                const std::uint16_t mask = missing ? std::uint16_t(row.toneMask & ~(1u << fifth)) : row.toneMask;
                for (int rel = 0; rel < 12; ++rel) {
                    const std::uint16_t cm = CRecognizedChord::RotateMask(mask, rel);
                    float g = 1.0f;
                    int bestExtra = 24;
                    for (const NormalizedProgressionRule& rule : m_options.normalizedRules) {
                        if ((rule.fromMask & pm) != rule.fromMask || (rule.toMask & cm) != rule.toMask) continue;
                        const int extra = __builtin_popcount(unsigned(pm & ~rule.fromMask) & 0xfffu) +
                                          __builtin_popcount(unsigned(cm & ~rule.toMask) & 0xfffu);
                        const float factor = (rule.weight - 1.0f) * m_options.chordProgressionWeightAdjustment + 1.0f;
                        if (extra < bestExtra || (extra == bestExtra && bestExtra < 24 && factor > g)) {
                            bestExtra = extra;
                            g = factor;
                        }
                    }
                    const size_t at = RuleIndex(from, to, missing != 0, rel);
                    m_ruleFactors[at] = m_ruleFactors[at + 12] = g;
                    m_ruleSlots[at] = m_ruleSlots[at + 12] = RuleSlot(g);
                    rowMax = std::max(rowMax, g);
                }
            }
        }
        m_rowMaxRuleFactor[size_t(from)] = rowMax;
    }
    // Many distinct factors would cost more a segment than they save.
    m_ruleSlotsUsable = m_ruleSlotFactor.size() <= 32;
    m_ruleSlotSpread.assign(m_ruleSlotFactor.size(), 1.0f);
}

std::uint16_t CRun::RuleSlot(float factor) {
    for (size_t i = 0; i < m_ruleSlotFactor.size(); ++i)
        if (std::memcmp(&m_ruleSlotFactor[i], &factor, sizeof factor) == 0) return std::uint16_t(i);
    m_ruleSlotFactor.push_back(factor);
    return std::uint16_t(m_ruleSlotFactor.size() - 1);
}

float CRun::HarmonicRhythmPulse(int length, int t, const SChordPath* walk) const {
    if (m_options.maxHarmonicRhythmSegmentCount <= 0) return 1.0f;
    const float fraction = m_options.maxDeviationFraction;
    float result = 1.0f, fade = m_options.pulseFadeStep + 1.0f;
    int count = 0;
    float d0 = float(length);
    for (;;) {
        if (!walk->prev) break;
        walk = walk->prev;
        if (!walk->prev) break;
        fade -= m_options.pulseFadeStep;
        const int d = t - walk->startMs;
        if (d >= m_options.msecHarmonicRhythmHorizon) break;
        const float e = std::fabs(d0 - float(d)) / d0;
        if (e >= fraction) break;
        result += (fraction - e) / fraction * m_options.harmonicRhythmOverallFactor * fade;
        if (!walk->prev) break;
        ++count;
        d0 = float(d);
        t = walk->startMs;
        if (count >= m_options.maxHarmonicRhythmSegmentCount) break;
    }
    if (count > 1 || (count == 1 && !m_options.requireAtLeast4PulsesInHarmonicRhythm)) return result;
    return 1.0f;
}

float CRun::HarmonicRhythmFactor(const SChordPath& node, int startMs, int length) const {
    if (length >= m_options.msecHarmonicRhythmHorizon) return 1.0f;
    float result = 1.0f;
    const float f = m_options.maxDeviationFraction;
    for (const SChordPath* walk = node.hasSegment ? &node : nullptr; walk; walk = walk->prev) {
        const int d = startMs - walk->startMs;
        if (d >= m_options.msecHarmonicRhythmHorizon || float(d) >= float(length) * (1 + f)) break;
        if (float(d) < float(length) * (1 - f)) continue;
        result = std::max(result, HarmonicRhythmPulse(length, startMs, walk));
        if (!walk->prev) break;
    }
    return result;
}

float CRun::BeatStrengthFactor(int s, const CMeterDef& meter) const {
    const LONG p = m_locations[size_t(s)].m_slice.ToTicks();
    LONG q = p / 15;
    int k = 0;
    if (q == 0) {
        k = 6;
    } else {
        while (k < 6 && q % 2 == 0) {
            q /= 2;
            ++k;
        }
    }
    if (k < 2) return 1.0f;
    if (k == 6) return m_options.halfNoteBeatFactor;
    if ((k == 4 || k == 5) && p % 720 == 0 && meter.GetGroupCount() <= 1 && meter.GetDenominator() == 8 &&
        meter.GetNumeratorSum() > 0 && meter.GetNumeratorSum() % 3 == 0)
        return 1.8f;
    return m_options.beatStrengthAdditiveFactor32ndThroughQtrNote[size_t(k - 2)];
}

float CRun::FreshAttackMultiplier(int length) const {
    const int slow = m_options.slowHarmonyAttackMsecs;
    const float quick = m_options.quickHarmonyAttackMultiplier, slowMul = m_options.slowHarmonyAttackMultiplier;
    if (length >= slow) return slowMul;
    if (length == m_freshLength) return m_freshMultiplier;
    const float exponent = m_options.harmonyAttackDecayExponent;
    m_freshLength = length;
    m_freshMultiplier = float(
        std::pow(double(slow - length), exponent) * (quick - slowMul) / std::pow(double(slow), exponent) + slowMul);
    return m_freshMultiplier;
}

float CRun::MaxProgressionFactor(int length, int previousRow) const {
    const float g = previousRow >= 0 ? m_rowMaxRuleFactor[size_t(previousRow)] : m_maxRuleFactor;
    const int l = m_options.msecChordProgressionTime;
    if (length <= l) return g;
    return (g * float(l) + float(length - l)) / float(length);
}

SChoice CRun::BestChord(bool strict, int s, int length, float beat, float h, const SFrom& from, SChordPath& node) {
    SCandidate chosenCandidate{};
    const SCandidate* chosen = nullptr;
    float bestScore = 0.0f;
    const bool progress = m_options.includeChordProgressAnalysis != 0;
    // No rule after the previous chord gives more; after no chord there is no rule.
    float bound = 1.0f;
    if (progress && !from.none) bound = MaxProgressionFactor(length, from.row);
    // After a chord with all its members (no missing fifth to resolve) the
    // rule factor of a candidate is a table entry.
    const float* ruleFactors = nullptr;
    const std::uint16_t* ruleSlots = nullptr;
    const float* slotFactor = m_ruleSlotSpread.data();
    const int ruleTime = m_options.msecChordProgressionTime;
    const std::uint16_t* missingSlots = nullptr;
    if (progress && from.row >= 0 && from.missing >= 0 && m_ruleSlotsUsable)
        missingSlots = &m_ruleSlots[RuleIndex(from.row, 0, false, 0)];
    if (progress && from.row >= 0 && from.missing < 0) {
        if (m_ruleSlotsUsable)
            ruleSlots = &m_ruleSlots[RuleIndex(from.row, 0, false, 12 - from.root)];
        else
            ruleFactors = &m_ruleFactors[RuleIndex(from.row, 0, false, 12 - from.root)];
    }
    const bool spread = length > ruleTime;
    const float ruleLength = float(ruleTime), rest = float(length - ruleTime), whole = float(length);
    auto consider = [&](const SCandidate& c) {
        // The previous chord again, or a chord of its notes only, is the same
        // harmony going on: it lengthens the previous segment instead.
        if (c.root == from.root && ((from.sameRows >> c.row) & 1u)) return;
        if (from.notes && (c.notes & ~from.notes) == 0) return;
        float score = c.score;
        if (ruleSlots) {
            // The slot's factor spread as below, worked out for the segment.
            if (const unsigned slot = ruleSlots[c.rule]) score *= slotFactor[slot];
        } else if (ruleFactors) {
            // The rule factor as ProgressionFactor gives it, read straight from the table.
            float g = ruleFactors[c.rule];
            // A factor of one stays one exactly over any length (whole
            // milliseconds are exact floats), and a score made zero never wins.
            if (g != 1.0f) {
                if (spread) g = (g * ruleLength + rest) / whole;
                score *= g;
            }
        } else if (missingSlots) {
            // After a chord missing its fifth: the candidate is on that
            // fifth, which sounds, and its factor is the slot's spread one.
            int rel = c.root - from.root;
            if (rel < 0) rel += 12;
            const float g = slotFactor[missingSlots[RuleIndex(0, c.row, c.missing >= 0, rel)]];
            if (g == 0.0f) return;
            score *= g;
        } else if (progress) {
            const float g = ProgressionFactor(from, c, length, s);
            if (g == 0.0f) return;
            score *= g;
        }
        score *= h;
        if (score > bestScore || (chosen && score == bestScore && c.order < chosen->order)) {
            bestScore = score;
            chosenCandidate = c;
            chosen = &chosenCandidate;
        }
    };
    if (from.missing >= 0) {
        // Only a chord on the missing fifth may follow, and only where it sounds.
        if (!progress || m_weights[size_t(s)][size_t(from.missing)] > 0) {
            if (!m_scored) ScoreChords();
            for (size_t k = 0; k < m_members.size(); ++k) {
                const unsigned bit = 1u << from.missing;
                if (!(m_seg.valid[k] & bit) || (strict && (m_seg.withoutFifth[k] & bit))) continue;
                consider(MakeCandidate(int(k), from.missing));
            }
        }
    } else {
        if (!m_scored) ScoreChords();
        // Best first: no candidate further on can beat the best found once
        // no factor could lift it above.
        for (size_t i = 0, handed = m_seg.handed;; ++i) {
            if (i == handed) {
                // The candidates not handed out yet score below the last
                // band's floor: when not even that could win, there is no
                // need to hand out more.
                if (chosen && m_seg.bands > 0 && bound > 0.0f &&
                    m_seg.bandLow[size_t(m_seg.bands - 1)] * bound * h < bestScore)
                    break;
                // Down to about where this path stops, with a margin for rounding.
                if (!NextTier(chosen && bound > 0.0f ? bestScore / (bound * h) * 0.98f : 0.0f)) break;
                handed = m_seg.handed;
            }
            const SCandidate& c = m_seg.sorted[i];
            if (strict && c.missing >= 0) continue;
            if (chosen && c.score * bound * h < bestScore) break;
            if (!ruleSlots) {
                consider(c);
                continue;
            }
            // As consider, for the common case: the candidates stay where they are.
            if (c.root == from.root && ((from.sameRows >> c.row) & 1u)) continue;
            if (from.notes && (c.notes & ~from.notes) == 0) continue;
            // Slot 0 holds a factor of one, which leaves any score as it is:
            // no branch on whether a rule applies.
            float score = c.score * slotFactor[ruleSlots[c.rule]];
            score *= h;
            // Chosen without a branch: which candidate wins is the
            // processor's hardest guess in the walk.
            const bool better = score > bestScore || (chosen && score == bestScore && c.order < chosen->order);
            bestScore = better ? score : bestScore;
            chosen = better ? &c : chosen;
        }
    }
    SChoice best;
    if (chosen) {
        const size_t row = chosen->row, root = chosen->root;
        best.key = m_members[row].kind * 12 + int(root);
        best.row = int(row);
        best.root = int(root);
        best.missing = chosen->missing;
        best.raw = m_seg.raw[row][root];
        if (chosen->missing >= 0) best.fifthFactor = m_seg.fifthFactor[row][root];
    }
    // How quickly the chord arrives: a chord chosen again from the same node
    // keeps the multiplier it was first given.
    const int slow = m_options.slowHarmonyAttackMsecs;
    float a;
    if (node.cachedKey == best.key) {
        a = length <= slow ? node.attackMultiplier
                           : (float(slow) * node.attackMultiplier + float(length - slow)) / float(length);
    } else {
        node.cachedKey = best.key;
        a = FreshAttackMultiplier(length);
        node.attackMultiplier = a;
    }
    if (m_options.includeWeightForBeatStrength) bestScore *= beat;
    bestScore *= a;
    if (!chosen || bestScore <= 0.0f) return SChoice{};
    best.score = bestScore;
    return best;
}

CRecognizedChord CRun::MakeChord(const SChoice& choice) const {
    const ChordTypeEntry& row = m_active[choice.row];
    const SRowMembers& m = m_members[size_t(choice.row)];
    CRecognizedChord chord;
    chord.m_nFamily = row.family;
    chord.m_nType = row.type;
    chord.m_nRoot = choice.root;
    chord.m_wToneMask = choice.missing >= 0 ? std::uint16_t(m.toneMask & ~(1u << m.fifthInterval)) : m.toneMask;
    chord.m_fScore = choice.score;
    chord.m_fRawScore = choice.raw;
    chord.m_fMissingFifthFactor = choice.fifthFactor;
    chord.m_nMissingPitchClass = choice.missing;
    return chord;
}

bool CRun::AddPath(int e, const SChoice& chord, SChordPath& from, int s) {
    if (chord.key == kNoChordKey) return false;
    const float x = from.score + chord.score;
    std::vector<SPathEntry>& list = m_paths[size_t(e)];
    // Paths at e are only ever replaced by better ones: with as many better
    // paths as are kept there already, this one would be dropped unused.
    const size_t keep = size_t(std::max(0, m_options.maxNumberOfChordProgressionsCalculatedPerLoc));
    const size_t count = list.size();
    if (count >= keep && (keep == 0 || list[keep - 1].score > x)) return false;
    // A list holds one path per last chord.
    for (size_t i = 0; i < count; ++i) {
        if (list[i].key != chord.key) continue;
        if (list[i].score >= x) return false;
        m_pool.Release(list[i].node);
        list.erase(list.begin() + std::ptrdiff_t(i));
        break;
    }
    SChordPath* node = m_pool.Make();
    if (from.hasSegment) {
        node->prev = &from;
        Retain(&from);
    }
    node->hasSegment = true;
    node->startMs = m_ms[size_t(s)];
    node->start = s;
    node->end = e;
    node->chordKey = chord.key;
    node->chord = MakeChord(chord);
    node->score = x;
    auto at = std::find_if(list.begin(), list.end(), [&](const SPathEntry& p) { return !(p.score > x); });
    list.insert(at, SPathEntry{chord.key, x, node});
    return true;
}

void CRun::ScoreSegment(SStart& start, int e, float floor) {
    const int s = start.s;
    const int length = m_ms[size_t(e)] - m_ms[size_t(s)];
    // The chords are scored when a path first looks at them.
    m_running = &start.running;
    m_scored = false;
    const int ruleTime = m_options.msecChordProgressionTime;
    if (m_ruleSlotsUsable && m_options.includeChordProgressAnalysis != 0) {
        const bool spread = length > ruleTime;
        const float ruleLength = float(ruleTime), rest = float(length - ruleTime), whole = float(length);
        for (size_t i = 1; i < m_ruleSlotFactor.size(); ++i) {
            const float g = m_ruleSlotFactor[i];
            m_ruleSlotSpread[i] = spread ? (g * ruleLength + rest) / whole : g;
        }
    }
    const bool rhythm = m_options.harmonicRhythmOverallFactor > 0;
    for (size_t i = 0; i < start.nodes.size(); ++i) {
        if (start.misses[i] >= m_missLimit) continue;
        SChordPath& node = *start.nodes[i];
        const float h = rhythm ? HarmonicRhythmFactor(node, m_ms[size_t(s)], length) : 1.0f;
        const SChoice best = BestChord(false, s, length, start.beat, h, start.from[i], node);
        bool reached = AddPath(e, best, node, s) && node.score + best.score >= floor;
        if (best.missing >= 0) {
            const SChoice strict = BestChord(true, s, length, start.beat, h, start.from[i], node);
            reached = (AddPath(e, strict, node, s) && node.score + strict.score >= floor) || reached;
        }
        if (reached)
            start.misses[i] = 0;
        else if (++start.misses[i] == m_missLimit)
            --start.live;
    }
}

void CRun::OpenStart(int s) {
    std::vector<SPathEntry>& list = m_paths[size_t(s)];
    const size_t keep = size_t(std::max(0, m_options.maxNumberOfChordProgressionsCalculatedPerLoc));
    while (list.size() > keep) {
        m_pool.Release(list.back().node);
        list.pop_back();
    }
    if (list.empty()) list.push_back(SPathEntry{kNoChordKey, 0.0f, m_pool.Make()});
    // A path that over the last lookahead gained less than the threshold's
    // share of what the best path gained is unpromising and ends here. The
    // gain, not the score from the song's start, is what tells them apart
    // late in a song; with nothing a lookahead back there is no gain to go by.
    const float head = list.front().score;
    m_headScores[size_t(s)] = head;
    m_windowStart = WindowStart(m_windowStart, s);
    const float floor = m_windowStart < s ? Floor(head, m_headScores[size_t(m_windowStart)])
                                          : -std::numeric_limits<float>::infinity();
    if (s >= m_end) return;  // no segment starts at the song's end
    if (m_openStarts == m_starts.size()) m_starts.emplace_back();
    SStart& start = m_starts[m_openStarts];
    start.s = s;
    start.running.fill(0.0f);
    start.nodes.clear();
    start.from.clear();
    // A chord still held, with nothing new struck over it, goes on: no other
    // chord starts inside it, so its path is not extended from here.
    for (const SPathEntry& entry : list) {
        if (entry.score < floor) break;  // the list is best first
        SChordPath* node = entry.node;
        if (node->hasSegment && !node->chord.IsNoChord()) {
            const CRecognizedChord& previous = node->chord;
            const std::uint16_t members = previous.RotateToneMask(previous.m_nRoot);
            if ((members & m_held[size_t(s)]) == members && (m_attacked[size_t(s)] & ~members) == 0) continue;
        }
        Retain(node);
        start.nodes.push_back(node);
        SFrom& from = start.from.emplace_back();
        if (node->hasSegment && !node->chord.IsNoChord()) {
            const CRecognizedChord& previous = node->chord;
            from.none = false;
            from.notes = previous.RotateToneMask(previous.m_nRoot);
            from.row = ActiveRow(previous.m_nFamily, previous.m_nType);
            const int kind = previous.m_nFamily * 4096 + previous.m_nType;
            for (size_t k = 0; k < m_members.size(); ++k)
                if (m_members[k].kind == kind) from.sameRows |= 1u << k;
            from.root = previous.m_nRoot;
            from.missing = previous.m_nMissingPitchClass;
        }
    }
    if (start.nodes.empty()) return;
    start.misses.assign(start.nodes.size(), 0);
    start.live = int(start.nodes.size());
    // The beat strength of the segments' common start.
    start.beat = 1.0f;
    if (m_options.includeWeightForBeatStrength && s + 1 < int(m_locations.size()))
        start.beat = BeatStrengthFactor(s, m_conductor.GetMeter(int(m_locations[size_t(s)].m_measure)));
    ++m_openStarts;
}

float CRun::Floor(float head, float windowHead) const {
    const int percent = m_options.percentThresholdUnpromisingChordPrg;
    if (percent <= 0) return -std::numeric_limits<float>::infinity();
    return head - float(100 - std::min(percent, 100)) / 100.0f * (head - windowHead);
}

void CRun::Arrive(int e) {
    const int p = e - 1;
    m_arrivalWindowStart = WindowStart(m_arrivalWindowStart, e);
    const std::vector<SPathEntry>& arrived = m_paths[size_t(e)];
    // The nearest starts come first: their paths mostly arrive best, and the
    // floor they raise tells which paths from further back still compete.
    for (size_t i = m_openStarts; i-- > 0;) {
        SStart& start = m_starts[i];
        if (p >= m_end || m_ticks[size_t(p)] - m_ticks[size_t(start.s)] > m_options.msecLookahead) {
            start.live = 0;
            continue;
        }
        if (m_totals[size_t(p)] > 0) {
            for (size_t k = 0; k < 12; ++k) start.running[k] += m_weights[size_t(p)][k];
        } else {
            start.running.fill(0.0f);
        }
        float floor = -std::numeric_limits<float>::infinity();
        if (m_arrivalWindowStart < e && !arrived.empty())
            floor = Floor(arrived.front().score, m_headScores[size_t(m_arrivalWindowStart)]);
        ScoreSegment(start, e, floor);
    }
    // Closed starts move behind the open ones, which keep their order.
    size_t open = 0;
    for (size_t i = 0; i < m_openStarts; ++i) {
        if (m_starts[i].live <= 0) {
            for (SChordPath* node : m_starts[i].nodes) m_pool.Release(node);
            m_starts[i].nodes.clear();
            continue;
        }
        if (open != i) std::swap(m_starts[open], m_starts[i]);
        ++open;
    }
    m_openStarts = open;
}

void CRun::WriteNames(const SChordPath& best, const CLocation& first, const CLocation& last) {
    std::vector<const SChordPath*> chain;
    for (const SChordPath* p = &best; p && p->hasSegment; p = p->prev) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    CChordSymbols::RemoveChordNames(m_score, int(first.m_measure), int(last.m_measure));
    CSong* song = m_options.song;
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    // Chord names that an earlier display left on the first analysed track go too.
    if (CTrack* track = m_tracks.front()) {
        for (LONG m = first.m_measure; m <= last.m_measure && m < track->GetMeasureCount(); ++m) {
            CTrackMeasure* measure = track->GetMeasure(int(m), nullptr, CreateMissing::No);
            std::vector<CEngraveChordName*> names;
            for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext())
                if (CEngraveChordName* name = FindOrAddEngraveChordNameAt(track, int(m), s->GetValue(), nullptr, 0))
                    names.push_back(name);
            for (CEngraveChordName* name : names) {
                if (COndrel* drawn = name->GetLinkedOndrel()) m_score.DeleteDrawnObject(drawn);
                name->Delete(undo, 1);
            }
        }
    }
    const CRecognizedChord* written = nullptr;
    for (const SChordPath* p : chain) {
        if (written && written->IsSameChord(p->chord)) continue;
        written = &p->chord;
        if (CEngraveChordName* name = CChordSymbols::AddChordName(m_score, m_locations[size_t(p->start)], false))
            name->SetText(undo, p->chord.FormatName(m_active));
    }
}

#ifdef KE_CHORD_TRACE
// Debugging aid: with KE_CHORD_TRACE defined at build time and set to a file
// name in the environment, every location's paths and the chosen chain are
// appended to that file, float values as bits.
std::uint32_t TraceBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

void TraceChord(FILE* out, const SChordPath& p) {
    const CRecognizedChord& c = p.chord;
    std::fprintf(out, " [%d %d %d %d %d %08x %08x %08x %08x %d]", p.start, p.end, c.m_nFamily, c.m_nType, c.m_nRoot,
                 TraceBits(p.score), TraceBits(c.m_fScore), TraceBits(c.m_fRawScore),
                 TraceBits(c.m_fMissingFifthFactor), c.m_nMissingPitchClass);
}
#endif

bool CRun::Run(const CLocation& first, const CLocation& last, std::string& message) {
    m_options.song = dynamic_cast<CSong*>(m_score.GetSongOfScore());
    m_options.ComputeDerivedValues();
    if (!m_options.NormalizeProgressionRules(message)) return false;
    if (!Report(5)) {
        message = CChordTranscription::kCanceledMessage;
        return false;
    }
    m_active.Build(m_options.chordStyle);
    ComputeRuleFactors();
    m_rowOf.fill(-1);
    for (int f = 0; f < kChordFamilyCount; ++f)
        for (int t = 0; t < kTypes; ++t) m_rowOf[size_t(f * kTypes + t)] = FindActiveChordType(m_active, f, t);
    for (const ChordTypeEntry& row : m_active.GetEntries()) {
        // Members are tested upwards and a missing fifth lets the ones above it miss too.
        const int fifth = row.family == kChordFamilyMajor || row.family == kChordFamilyMinor ? 7
                          : row.family == kChordFamilyDiminished                             ? 6
                                                                                             : -1;
        SRowMembers& members = m_members.emplace_back();
        members.kind = row.family * 4096 + row.type;
        members.toneMask = row.toneMask;
        for (int i = 0; i < 12; ++i)
            if (row.toneMask & (1u << i)) {
                const size_t j = size_t(members.count++);
                if (i == fifth) {
                    members.fifth = int(j);
                    members.fifthInterval = i;
                }
                members.interval[j] = i;
                members.normalised[j] = row.weights[size_t(i)];
                members.weight[j] = m_options.memberWeights[size_t(row.family)][size_t(ChordMemberRole(row.family, i))];
            }
    }
    ComputeShapes();
    for (const NormalizedProgressionRule& rule : m_options.normalizedRules)
        m_maxRuleFactor = std::max(m_maxRuleFactor,
                                   (rule.weight - 1.0f) * m_options.chordProgressionWeightAdjustment + 1.0f);
    CollectLocations(first, last);
    WeighLocations();
    const int n = int(m_locations.size());
    m_paths.assign(size_t(n), {});
    m_headScores.assign(size_t(n), 0.0f);
    if (m_options.percentThresholdUnpromisingChordPrg > 0) m_missLimit = kUnpromisingMisses;
    int reported = 5;
#ifdef KE_CHORD_TRACE
    const char* tracePath = std::getenv("KE_CHORD_TRACE");
    FILE* trace = tracePath ? std::fopen(tracePath, "a") : nullptr;
    if (trace) std::fprintf(trace, "run %d %d\n", n, m_active.GetCount());
#endif
    for (int k = 0; k < n; ++k) {
#ifdef KE_CHORD_TRACE
        if (trace) {
            const size_t keep = size_t(std::max(0, m_options.maxNumberOfChordProgressionsCalculatedPerLoc));
            const std::vector<SPathEntry>& list = m_paths[size_t(k)];
            std::fprintf(trace, "at %d", k);
            for (size_t i = 0; i < std::min(keep, list.size()); ++i) {
                std::fprintf(trace, " %d:%08x", list[i].key, TraceBits(list[i].score));
                TraceChord(trace, *list[i].node);
            }
            std::fprintf(trace, "\n");
        }
#endif
        OpenStart(k);
        if (k + 1 < n) Arrive(k + 1);
        // Only the best path ending here is looked at again: the rest go,
        // so that their nodes are used again while they are in the cache.
        std::vector<SPathEntry>& ended = m_paths[size_t(k)];
        while (ended.size() > 1) {
            m_pool.Release(ended.back().node);
            ended.pop_back();
        }
        const int percent = 5 + 75 * (k + 1) / n;
        if (percent > reported) {
            reported = percent;
            if (!Report(percent)) {
                message = CChordTranscription::kCanceledMessage;
                return false;
            }
        }
    }
    const SChordPath* best = nullptr;
    for (int k = n - 1; k >= 0; --k) {
        const std::vector<SPathEntry>& list = m_paths[size_t(k)];
        if (list.empty() || !list.front().node->hasSegment) continue;
        if (!best || list.front().node->score > best->score) best = list.front().node;
    }
#ifdef KE_CHORD_TRACE
    if (trace) {
        std::fprintf(trace, "chain");
        for (const SChordPath* p = best; p && p->hasSegment; p = p->prev) TraceChord(trace, *p);
        std::fprintf(trace, "\n");
        std::fclose(trace);
    }
#endif
    // Nothing found: the symbols there stay as they were.
    if (!best) return false;
    WriteNames(*best, first, last);
    return true;
}

// The pitch classes of a chord symbol's notes above its root, from its parsed structure.
std::uint16_t MemberMask(const CChordNameFormat& chord) {
    std::uint16_t mask = 1;
    auto add = [&](int i) { mask = std::uint16_t(mask | (1u << (i % 12))); };
    int third = 4, fifth = 7;
    switch (chord.m_nQuality) {
    case kChordMinor:
        third = 3;
        break;
    case kChordMinorSeventh:
        third = 3;
        add(10);
        break;
    case kChordMinorMajorSeventh:
        third = 3;
        add(11);
        break;
    case kChordDiminished:
        third = 3;
        fifth = 6;
        break;
    case kChordDiminishedSeventh:
        third = 3;
        fifth = 6;
        add(9);
        break;
    case kChordHalfDiminished:
        third = 3;
        fifth = 6;
        add(10);
        break;
    case kChordAugmented:
        fifth = 8;
        break;
    case kChordDominantSeventh:
        add(10);
        break;
    case kChordMajorSeventh:
        add(11);
        break;
    case kChordSixth:
        add(9);
        break;
    case kChordSuspendedFourth:
        third = 5;
        break;
    case kChordSeventhSuspendedFourth:
        third = 5;
        add(10);
        break;
    default:
        break;
    }
    if (chord.m_nFifth == 2) fifth = 6;
    if (chord.m_nFifth == 3) fifth = 8;
    if (chord.m_nFifth != 1) add(third);
    add(fifth);
    static const int kNinth[] = {0, 2, 1, 3}, kEleventh[] = {0, 5, 4, 6}, kThirteenth[] = {0, 9, 8, 10};
    if (chord.m_nNinth > 0 && chord.m_nNinth < 4) add(kNinth[chord.m_nNinth]);
    if (chord.m_nEleventh > 0 && chord.m_nEleventh < 4) add(kEleventh[chord.m_nEleventh]);
    if (chord.m_nThirteenth > 0 && chord.m_nThirteenth < 4) add(kThirteenth[chord.m_nThirteenth]);
    return mask;
}

constexpr char kLetters[] = "CDEFGAB";

// The pitch class written with the letter (0 C .. 6 B) and the accidental it needs.
std::string SpellWithLetter(int letter, int pc) {
    static const int kNatural[] = {0, 2, 4, 5, 7, 9, 11};
    int shift = ((pc - kNatural[letter]) % 12 + 12) % 12;
    if (shift > 6) shift -= 12;
    static const char* const kShift[] = {"<", "b", "", "#", ">"};
    if (shift < -2 || shift > 2) return "";
    return std::string(1, kLetters[letter]) + kShift[shift + 2];
}

// The bass note spelled as the chord member it is: its letter counted from
// the root's letter by the member's degree (C/E, Ab/C, F#/A#).
std::string SpellMember(const std::string& rootSpelling, int rootPc, int interval) {
    static const int kDegree[] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    const char* at = std::strchr(kLetters, rootSpelling.empty() ? 'C' : rootSpelling[0]);
    const int rootLetter = at ? int(at - kLetters) : 0;
    return SpellWithLetter((rootLetter + kDegree[interval]) % 7, (rootPc + interval) % 12);
}

}  // namespace

bool CChordTranscription::TranscribeChordNames(CScore& score, const std::vector<CTrack*>& tracks,
                                               const CLocation& first, const CLocation& last,
                                               CChordAnalysisOptions& options, std::string& message) {
    message.clear();
    CConductor* conductor = score.GetConductor();
    if (!conductor || tracks.empty()) return false;
    CRun run(score, *conductor, tracks, options);
    return run.Run(first, last, message);
}

float CChordTranscription::NoteWeight(int pitch, int velocity, std::int32_t attack, std::int32_t release,
                                      std::int32_t locationTick, const CChordAnalysisOptions& options) {
    const double reg = options.includeWeightForOctavePlacement ? std::pow(2.0, (60 - pitch) / 12.0) : 1.0;
    const double loud = double(velocity) * velocity / 127.0;
    double timing = 1.0;
    if (attack < locationTick) timing = std::max(0.5, 1.0 - (locationTick - attack) / 960.0);
    double length = 1.0;
    if (options.weighHarmonyDuration)
        length = options.weighHarmonyDurationAt0Msecs +
                 std::pow(double(release - attack), double(options.weighHarmonyDurationExponent)) *
                     options.durationCurveScale;
    return float(float(reg * loud * timing) * length);
}

int CChordTranscription::SetChordBassFromTrack(CScore& score, CTrack& bass, int first, int last) {
    CConductor* conductor = score.GetConductor();
    if (!conductor) return 0;
    auto* song = dynamic_cast<CSong*>(score.GetSongOfScore());
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    const int count = conductor->GetMeasureCount();
    if (last < 0 || last >= count) last = count - 1;
    int changed = 0;
    for (int m = std::max(first, 0); m <= last; ++m) {
        CConductorMeasure* measure = conductor->GetMeasureAt(m);
        for (CTrackMeasureSlice* slice = measure ? measure->GetFirstSlice() : nullptr; slice;
             slice = slice->GetNext()) {
            CEngraveChordName* name = CChordSymbols::FindChordName(*conductor, CLocation(m, slice->GetValue()));
            if (!name) continue;
            CTrackMeasure* bassMeasure = bass.GetMeasure(m, nullptr, CreateMissing::No);
            CTrackMeasureSlice* bassSlice = bassMeasure ? bassMeasure->FindSliceAtOrAfter(slice->GetValue()) : nullptr;
            if (!bassSlice || bassSlice->GetValue() != slice->GetValue()) continue;
            // The slice keeps its notes highest first.
            CTrackMeasureNote* lowest = bassSlice->GetLastNote();
            const std::string text = name->GetTextValue();
            if (!lowest || text == "[ __ ]") continue;
            CChordNameFormat chord;
            std::string root, suffix;
            if (!chord.Parse(text) || !SplitChordText(text, root, suffix)) continue;
            const int rootPc = chord.GetRootPitchClass();
            const int pitch = lowest->GetPitch();
            const int b = pitch % 12;
            const bool hasSlash = text.find_first_of("/\\") != std::string::npos;
            std::string replaced;
            if (b != rootPc) {
                const int interval = (b - rootPc + 12) % 12;
                if (!(MemberMask(chord) & (1u << interval))) continue;
                std::string spelled;
                // The note head's letter when the measure is drawn, else the member's own.
                if (CNoteHead* head = FindNoteHeadAt(score, &bass, m, slice->GetValue(), pitch, 3)) {
                    char letter = ' ';
                    LONG accidental = 0;
                    head->GetLetterAndAccidental(letter, accidental);
                    if (const char* l = letter != ' ' ? std::strchr(kLetters, letter) : nullptr)
                        spelled = SpellWithLetter(int(l - kLetters), b);
                }
                if (spelled.empty()) spelled = SpellMember(root, rootPc, interval);
                replaced = root + suffix + "/" + spelled;
            } else if (hasSlash) {
                replaced = root + suffix;
            } else {
                continue;
            }
            if (replaced == text) continue;
            name->SetText(undo, replaced);
            ++changed;
        }
    }
    return changed;
}

}  // namespace KE
