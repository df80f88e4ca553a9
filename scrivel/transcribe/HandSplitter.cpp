#include "scrivel/transcribe/HandSplitter.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitNode.h"
#include "scrivel/transcribe/HeldNoteContinuation.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

constexpr int kHandSplitMiddleC = 60;
constexpr std::int64_t kHandSplitWrongSide = 100;

struct SDivision {
    std::uint8_t rightHigh = 0, rightLow = 0, leftHigh = 0, leftLow = 0;
    std::int32_t rightCount = 0, leftCount = 0, rightStruck = 0, leftStruck = 0;
};

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The three costs of one pair of notes (q new, s earlier), each by the pitch
// step s - q over the range the two chords span. A pair of chords meets few
// of the range's steps, so each is worked out when first asked for.
struct SStepCosts {
    struct SCost {
        std::int64_t same = 0, right = 0, left = 0;
        bool known = false;
    };
    int lowest = 0;
    std::int64_t dt = 1;
    std::vector<SCost> steps;

    const SCost& At(size_t index) {
        SCost& c = steps[index];
        if (!c.known) {
            const int step = lowest + int(index);
            c.same = (std::abs(step) + 9) * std::int64_t(3500) / dt;
            c.right = -step < 9 ? (9 + step) * std::int64_t(5000) / dt : 0;
            c.left = step < 9 ? (9 - step) * std::int64_t(5000) / dt : 0;
            c.known = true;
        }
        return c;
    }
};

void fillStepCosts(SStepCosts& c, int lowest, int highest, std::int64_t dt) {
    c.lowest = lowest;
    c.dt = dt;
    c.steps.assign(size_t(highest - lowest + 1), SStepCosts::SCost{});
}

// The leap costs between one chord and an earlier one. Only two kinds of sums
// are asked for: over all of the earlier chord's notes, and over its few
// highest (the right hand holds at most a handful, or all). So each pair of
// chords walks its pairs of notes once for the totals, and each count of the
// earlier chord's right hand costs a walk of that many notes per new note;
// then every division of the new chord is one look-up.
struct SLeapTable {
    SStepCosts steps;
    // The earlier chord's pitches, highest first, and whether each was struck.
    std::vector<int> pitches;
    std::vector<char> struck;
    // Per note of the new chord: the same-hand leap cost to all the earlier
    // notes, and the crossing costs to all the struck ones (the new note in
    // the right hand above them, or in the left below them).
    std::vector<std::int64_t> same, crossFromRight, crossFromLeft;
    // By count of the earlier chord's right-hand notes, then by count of the
    // new chord's right-hand notes: the leap cost of that pair of divisions
    // (empty until asked for).
    std::vector<std::vector<std::int64_t>> byDivision;
    // Room the table's making and look-ups reuse from chord to chord.
    std::vector<const CWrittenSegment*> sorted;
    std::vector<std::int64_t> inRight, inLeft;
};

// Fills the table (its room kept from an earlier use) for the chord and an
// earlier one, dt milliseconds before it.
void fillLeapTable(SLeapTable& table, const CWrittenSlice& slice, const CWrittenSlice& earlier, std::int64_t dt) {
    std::vector<const CWrittenSegment*>& sorted = table.sorted;
    sorted.assign(earlier.GetPieces().begin(), earlier.GetPieces().end());
    // Highest first, ties kept in order: an insertion sort, as a chord's
    // pieces mostly come sorted and std::stable_sort takes a buffer each time.
    for (size_t i = 1; i < sorted.size(); ++i) {
        const CWrittenSegment* piece = sorted[i];
        size_t j = i;
        for (; j > 0 && piece->GetPitch() > sorted[j - 1]->GetPitch(); --j) sorted[j] = sorted[j - 1];
        sorted[j] = piece;
    }
    table.pitches.clear();
    table.struck.clear();
    for (const CWrittenSegment* s : sorted) {
        table.pitches.push_back(s->GetPitch());
        table.struck.push_back(s->IsTied() ? 0 : 1);
    }
    const std::vector<CWrittenSegment*>& notes = slice.GetPieces();
    if (table.byDivision.size() < sorted.size() + 1) table.byDivision.resize(sorted.size() + 1);
    for (std::vector<std::int64_t>& division : table.byDivision) division.clear();
    table.same.assign(notes.size(), 0);
    table.crossFromRight.assign(notes.size(), 0);
    table.crossFromLeft.assign(notes.size(), 0);
    if (notes.empty() || sorted.empty()) return;
    int qLow = notes.front()->GetPitch(), qHigh = qLow;
    for (const CWrittenSegment* q : notes) qLow = std::min(qLow, q->GetPitch()), qHigh = std::max(qHigh, q->GetPitch());
    fillStepCosts(table.steps, table.pitches.back() - qHigh, table.pitches.front() - qLow, dt);
    SStepCosts& c = table.steps;
    for (size_t i = 0; i < notes.size(); ++i) {
        const int q = notes[i]->GetPitch();
        std::int64_t same = 0, right = 0, left = 0;
        for (size_t k = 0; k < sorted.size(); ++k) {
            const SStepCosts::SCost& cost = c.At(size_t(table.pitches[k] - q - c.lowest));
            same += cost.same;
            if (table.struck[k]) right += cost.right, left += cost.left;
        }
        table.same[i] = same;
        table.crossFromRight[i] = right;
        table.crossFromLeft[i] = left;
    }
}

// The leap costs of every division of the new chord against the division of
// the earlier chord whose right hand is its k highest notes: by count j of the
// new chord's highest notes in the right hand.
void divisionLeaps(const CWrittenSlice& slice, SLeapTable& table, size_t k, std::vector<std::int64_t>& byRight) {
    const std::vector<CWrittenSegment*>& notes = slice.GetPieces();
    const size_t all = table.pitches.size();
    // Each new note's costs, in the right hand and in the left.
    std::vector<std::int64_t>&inRight = table.inRight, &inLeft = table.inLeft;
    inRight.assign(notes.size(), 0);
    inLeft.assign(notes.size(), 0);
    for (size_t i = 0; i < notes.size(); ++i) {
        const int q = notes[i]->GetPitch();
        std::int64_t same = 0, right = 0, left = 0;
        if (k == all) {
            same = table.same[i], right = table.crossFromRight[i], left = table.crossFromLeft[i];
        } else {
            SStepCosts& c = table.steps;
            for (size_t m = 0; m < k; ++m) {
                const SStepCosts::SCost& cost = c.At(size_t(table.pitches[m] - q - c.lowest));
                same += cost.same;
                if (table.struck[m]) right += cost.right, left += cost.left;
            }
        }
        const bool struck = !notes[i]->IsTied();
        inRight[i] = same + (struck ? table.crossFromRight[i] - right : 0);
        inLeft[i] = table.same[i] - same + (struck ? left : 0);
    }
    byRight.assign(notes.size() + 1, 0);
    std::int64_t leftSum = 0;
    for (const std::int64_t v : inLeft) leftSum += v;
    for (size_t j = 0; j < notes.size(); ++j) {
        byRight[j] = leftSum;
        leftSum += inRight[j] - inLeft[j];
    }
    byRight[notes.size()] = leftSum;
}

// The leap tables of the chord being divided, by how many chords back the
// earlier chord stands (0: the chord itself, which stands in for the chord
// before the first). Each table keeps its room from chord to chord.
struct SLeapTables {
    std::vector<std::unique_ptr<SLeapTable>> tables;
    std::vector<char> filled;

    void Reset() { std::fill(filled.begin(), filled.end(), 0); }
    // The table for the chord `back` chords before, filled when first asked for.
    SLeapTable& At(size_t back, const CWrittenSlice& slice, const CWrittenSlice& earlier, std::int64_t dt) {
        if (back >= tables.size()) {
            tables.resize(back + 1);
            filled.resize(back + 1, 0);
        }
        if (!tables[back]) tables[back] = std::make_unique<SLeapTable>();
        if (!filled[back]) fillLeapTable(*tables[back], slice, earlier, dt);
        filled[back] = 1;
        return *tables[back];
    }
};

// How many of the chord's notes, highest first, the division puts in the right hand.
size_t rightHandCount(const std::vector<CWrittenSegment*>& notes, const SDivision& d) {
    if (d.rightCount <= 0) return 0;
    const auto end = std::partition_point(notes.begin(), notes.end(),
                                          [&](const CWrittenSegment* q) { return q->GetPitch() >= d.rightLow; });
    return size_t(end - notes.begin());
}

// The leap costs of every division of the chord (by its count of right-hand
// notes) against the earlier chord's division d.
const std::vector<std::int64_t>& leapCosts(const CWrittenSlice& slice, std::int32_t chordIndex, const CHandSplitNode& d,
                                           std::int64_t dt, SLeapTables& tables) {
    SLeapTable& table = tables.At(size_t(chordIndex - d.chordIndex), slice, *d.slice, dt);
    // The earlier chord's right hand is its highest notes.
    size_t k = 0;
    if (d.rightCount > 0)
        k = size_t(std::partition_point(table.pitches.begin(), table.pitches.end(),
                                        [&](int pitch) { return pitch >= d.rightLow; }) -
                   table.pitches.begin());
    std::vector<std::int64_t>& division = table.byDivision[k];
    if (division.empty()) divisionLeaps(slice, table, k, division);
    return division;
}

// What the divisions of the chord being divided share: the leap tables by
// earlier chord, and the pitches of the chord's tied notes, lowest first.
struct SChordCosts {
    // Ready for the chord, the `index`th of the search (the room of the chord before kept).
    void Reset(const CWrittenSlice& slice, std::int32_t index) {
        chordIndex = index;
        tiedPitches.clear();
        for (const CWrittenSegment* q : slice.GetPieces())
            if (q->IsTied()) tiedPitches.push_back(q->GetPitch());
        std::sort(tiedPitches.begin(), tiedPitches.end());
        tables.Reset();
        sums.clear();
    }
    bool AnyTiedIn(int low, int high) const {
        const auto it = std::lower_bound(tiedPitches.begin(), tiedPitches.end(), low);
        return it != tiedPitches.end() && *it <= high;
    }
    std::int32_t chordIndex = 0;
    SLeapTables tables;
    std::vector<int> tiedPitches;
    // Leap sums of path tails (see pathLeaps), one row per division on a
    // path, a row by count of the chord's right-hand notes.
    std::vector<std::int64_t> sums;
    std::vector<CHandSplitNode*> tail;
};

// The leap costs of a path that the chord continues, by the chord's count of
// right-hand notes: summed over the earlier chords of the last two seconds on
// the path, each against the division the path took there. Each division
// keeps the sum over itself and the path before it, so the paths, which
// share most of their divisions, sum each one once per chord. The row's
// place in chord.sums; -1 when no earlier chord is near enough.
std::int32_t pathLeaps(const CWrittenSlice& slice, std::int32_t time, CHandSplitNode& p, SChordCosts& chord) {
    const size_t width = slice.GetPieces().size() + 1;
    std::int32_t row = -1;
    chord.tail.clear();
    for (CHandSplitNode* d = &p; d; d = d->predecessor) {
        if (d->time <= time - 2000) break;
        if (d->leapsFor == &slice) {
            row = d->leapSums;
            break;
        }
        chord.tail.push_back(d);
    }
    for (auto it = chord.tail.rbegin(); it != chord.tail.rend(); ++it) {
        CHandSplitNode* d = *it;
        d->leapsFor = &slice;
        // A chord at the same time leaps nowhere.
        if (d->time != time) {
            const std::vector<std::int64_t>& leaps = leapCosts(slice, chord.chordIndex, *d,
                                                               std::int64_t(time) - d->time, chord.tables);
            const size_t at = chord.sums.size();
            chord.sums.resize(at + width);
            for (size_t j = 0; j < width; ++j)
                chord.sums[at + j] = leaps[j] + (row >= 0 ? chord.sums[size_t(row) + j] : 0);
            row = std::int32_t(at);
        }
        d->leapSums = row;
    }
    return row;
}

// What a division of the chord costs whatever path it continues: the span
// of each hand and the hands' mixes of struck and held notes.
std::int64_t ownCost(const SDivision& n) {
    auto span = [](int count, int struck, int high, int low) -> std::int64_t {
        if (count <= 1 || struck < 1) return 0;
        const int s = high - low;
        if (s == 13 || s == 14) return 400;
        return s > 14 ? 50000 : 0;
    };
    std::int64_t cost = span(n.rightCount, n.rightStruck, n.rightHigh, n.rightLow);
    cost += span(n.leftCount, n.leftStruck, n.leftHigh, n.leftLow);
    if (n.rightStruck > 0 && n.rightStruck < n.rightCount) cost += 250;
    if (n.leftCount > 0 && n.leftStruck < n.leftCount) cost += 250;
    // The leaps treat both hands alike, so a part in one hand would go to
    // either: a chord wholly on one side of middle C belongs to that side's
    // hand. Less than a change of hands costs, so a melody that dips across
    // stays in its hand.
    if (n.rightCount == 0 && n.leftLow > kHandSplitMiddleC) cost += kHandSplitWrongSide;
    if (n.leftCount == 0 && n.rightHigh < kHandSplitMiddleC) cost += kHandSplitWrongSide;
    return cost;
}

// The cost a division adds to the path it continues (p: the previous chord's
// division; leaps: the path's row of leap sums, rightCount: the division's
// count of right-hand notes, own: its ownCost).
std::int64_t divisionCost(const CHandSplitNode& n, const CHandSplitNode& p, SChordCosts& chord, std::int32_t leaps,
                          size_t rightCount, std::int64_t own) {
    std::int64_t cost = leaps >= 0 ? chord.sums[size_t(leaps) + rightCount] : 0;
    cost += own;
    // A held note that changes hands: in the right hand now and at or below
    // the previous left hand's highest, or in the left and at or above the
    // previous right hand's lowest.
    bool moved = n.rightCount > 0 && p.leftCount > 0 && chord.AnyTiedIn(n.rightLow, p.leftHigh);
    if (p.rightCount > 0)
        moved = moved ||
                chord.AnyTiedIn(p.rightLow, n.rightCount > 0 ? n.rightLow - 1 : std::numeric_limits<int>::max());
    if (moved) cost += 10000;
    const bool nRightOnly = n.rightCount > 0 && n.leftCount == 0, nLeftOnly = n.leftCount > 0 && n.rightCount == 0;
    const bool pRightOnly = p.rightCount > 0 && p.leftCount == 0, pLeftOnly = p.leftCount > 0 && p.rightCount == 0;
    if ((nRightOnly && pLeftOnly) || (nLeftOnly && pRightOnly)) cost += 150;
    return cost;
}

std::vector<SDivision> divisionsOf(const CWrittenSlice& slice) {
    const std::vector<CWrittenSegment*>& p = slice.GetPieces();
    const int count = static_cast<int>(p.size());
    int struck = 0;
    for (const CWrittenSegment* q : p) struck += q->IsTied() ? 0 : 1;
    const auto top = static_cast<std::uint8_t>(p.front()->GetPitch());
    const auto bottom = static_cast<std::uint8_t>(p.back()->GetPitch());
    std::vector<SDivision> out;
    SDivision left;
    left.leftHigh = top;
    left.leftLow = bottom;
    left.leftCount = count;
    left.leftStruck = struck;
    out.push_back(left);
    int struckAbove = 0;
    for (int j = 1; j <= CHandSplitter::kMaxRightHandNotes && j < count; ++j) {
        struckAbove += p[j - 1]->IsTied() ? 0 : 1;
        SDivision d;
        d.rightHigh = top;
        d.rightLow = static_cast<std::uint8_t>(p[j - 1]->GetPitch());
        d.rightCount = j;
        d.rightStruck = struckAbove;
        d.leftHigh = static_cast<std::uint8_t>(p[j]->GetPitch());
        d.leftLow = bottom;
        d.leftCount = count - j;
        d.leftStruck = struck - struckAbove;
        out.push_back(d);
    }
    SDivision right;
    right.rightHigh = top;
    right.rightLow = bottom;
    right.rightCount = count;
    right.rightStruck = struck;
    out.push_back(right);
    return out;
}

// The search's nodes: a freed node is taken again by the next chord, so the
// search touches as much memory as its paths hold, never a fresh node per
// division of every chord.
class CNodePool {
public:
    CHandSplitNode* New(std::int32_t time, const CWrittenSlice* slice, std::int32_t chordIndex, const SDivision& d,
                        CHandSplitNode* pred) {
        CHandSplitNode node(time, slice, d.rightHigh, d.rightLow, d.leftHigh, d.leftLow, d.rightCount, d.leftCount,
                            d.rightStruck, d.leftStruck, pred);
        node.chordIndex = chordIndex;
        if (m_free.empty()) return &m_nodes.emplace_back(node);
        CHandSplitNode* n = m_free.back();
        m_free.pop_back();
        *n = node;
        return n;
    }

    // Lowers the count and frees the node when nothing names it, then its predecessor in turn.
    void Release(CHandSplitNode* node) {
        while (node) {
            if (--node->successorCount > 0) return;
            CHandSplitNode* pred = node->predecessor;
            m_free.push_back(node);
            node = pred;
        }
    }

private:
    std::deque<CHandSplitNode> m_nodes;
    std::vector<CHandSplitNode*> m_free;
};

// The divisions of the cheapest path, in chord order.
std::vector<CHandSplitNode> searchDivisions(CWrittenTrack& source) {
    const CTrack* track = source.GetSource();
    const CConductor* conductor = track ? track->GetConductor() : nullptr;
    std::unique_ptr<CTempoContext> tempo;
    if (conductor && conductor->GetEventStream()) tempo = std::make_unique<CTempoContext>(conductor, 1.0);

    CNodePool pool;
    std::vector<CHandSplitNode*> surviving, generation;
    // Per surviving path, its row of leap sums against the chord being divided.
    std::vector<std::int32_t> leaps;
    SChordCosts chord;
    std::int32_t chordIndex = 0;
    for (int i = 0; i < source.GetMeasureCount(); ++i) {
        CWrittenMeasure* m = source.GetMeasure(i);
        CarryIntoSlices(source, *m, false);
        for (const auto& s : m->GetSlices()) {
            if (!s->HasStruckPiece(kWrittenVoiceAny)) continue;
            const std::int32_t tick = m->GetStartTick() + s->GetTick();
            const std::int32_t time = tempo ? tempo->TicksToMs(tick) : tick;
            const std::vector<CWrittenSegment*>& notes = s->GetPieces();
            generation.clear();
            chord.Reset(*s, ++chordIndex);
            if (leaps.size() < surviving.size()) leaps.resize(surviving.size());
            for (size_t k = 0; k < surviving.size(); ++k) leaps[k] = pathLeaps(*s, time, *surviving[k], chord);
            for (const SDivision& d : divisionsOf(*s)) {
                const size_t rightNotes = rightHandCount(notes, d);
                const std::int64_t own = ownCost(d);
                if (surviving.empty()) {
                    CHandSplitNode phantom(time - 1000, s.get(), d.rightHigh, d.rightLow, d.leftHigh, d.leftLow,
                                           d.rightCount, d.leftCount, d.rightStruck, d.leftStruck, nullptr);
                    phantom.chordIndex = chordIndex;
                    CHandSplitNode* node = pool.New(time, s.get(), chordIndex, d, nullptr);
                    generation.push_back(node);
                    const std::int32_t phantomLeaps = pathLeaps(*s, time, phantom, chord);
                    node->cost = saturate(divisionCost(*node, phantom, chord, phantomLeaps, rightNotes, own));
                    continue;
                }
                CHandSplitNode* cheapest = nullptr;
                for (size_t k = 0; k < surviving.size(); ++k) {
                    CHandSplitNode* p = surviving[k];
                    CHandSplitNode* node = pool.New(time, s.get(), chordIndex, d, p);
                    generation.push_back(node);
                    ++p->successorCount;
                    node->cost = saturate(std::int64_t(p->cost) +
                                          divisionCost(*node, *p, chord, leaps[k], rightNotes, own));
                    if (!cheapest || node->cost < cheapest->cost) cheapest = node;
                }
                cheapest->best = 1;
            }
            std::sort(generation.begin(), generation.end(), [](const CHandSplitNode* a, const CHandSplitNode* b) {
                return CompareHandSplitNodes(&a, &b) < 0;
            });
            const size_t keep = std::min<size_t>(generation.size(), CHandSplitter::kSurvivingPaths);
            for (size_t k = keep; k < generation.size(); ++k) pool.Release(generation[k]);
            generation.resize(keep);
            surviving.swap(generation);
        }
    }

    std::vector<CHandSplitNode> path;
    const CHandSplitNode* cheapest = nullptr;
    for (const CHandSplitNode* n : surviving)
        if (!cheapest || n->cost < cheapest->cost) cheapest = n;
    for (const CHandSplitNode* n = cheapest; n; n = n->predecessor) {
        path.push_back(*n);
        path.back().predecessor = nullptr;  // freed with the search
    }
    std::reverse(path.begin(), path.end());
    return path;
}

CTrack* newHandTrack(CTrack& source, CTrack* after, CUndoManager* undo, const char* hand) {
    CTrack* t = source.GetTrackList()->AddTrack(undo, Placement::After, after);
    if (!t) RaiseInternalError(__LINE__, __FILE__);
    t->SetName(undo, (source.GetName() + " " + hand).c_str(), 0);
    t->SetShortName(undo, hand);
    t->CopyStaffSettings(undo, &source, 0);
    t->GetEventStream()->CopyFrom(undo, source.GetEventStream(), true, nullptr);
    return t;
}

// A hand's track as its notes are added. Each event goes where adding it from
// the track's end puts it, before the notes already at its tick; it is found
// from the event last put at that tick, which stands first among them, so
// that a chord of many notes is not walked once per note.
struct SHandEvents {
    CTrack* track;
    std::map<std::int32_t, CMidiEvent*> lastAt;

    void AddNote(CUndoManager* undo, const CWrittenNote& n) {
        auto* on = new CEventNoteOn(undo, nullptr, nullptr, track, n.pitch, n.tick, n.velocity, true);
        insert(undo, on);
        insert(undo, new CEventNoteOff(undo, on, nullptr, n.endTick, true, n.releaseVelocity));
    }

private:
    void insert(CUndoManager* undo, CMidiEvent* e) {
        CEventStream* stream = track->GetEventStream();
        CMidiEvent*& last = lastAt[e->GetTick()];
        if (last)
            stream->InsertNear(undo, e, last);
        else
            stream->Insert(undo, e, true);
        ReportEventToHook(1, e);
        last = e;
    }
};

void copyKeys(const CWrittenTrack& source, CWrittenTrack& hand) {
    SWrittenKey first = source.GetMeasureCount() ? source.GetMeasure(0)->key : SWrittenKey();
    first.keyChange = 0;
    for (int i = 0; i < hand.GetMeasureCount(); ++i) hand.GetMeasure(i)->key = first;
    for (int i = 0; i < source.GetMeasureCount(); ++i) hand.GetOrCreateMeasure(i)->key = source.GetMeasure(i)->key;
}

}  // namespace

int CHandSplitter::SplitHands(CTrack& track, CUndoManager* undo, const CTranscriptionOptions& options,
                              CWrittenTrack& source, SHandSplitResult& result) {
    try {
        const std::vector<CHandSplitNode> path = searchDivisions(source);
        result.rightHand = newHandTrack(track, &track, undo, "RH");
        result.leftHand = newHandTrack(track, result.rightHand, undo, "LH");
        if (path.empty()) return 1;

        SHandEvents right{result.rightHand, {}}, left{result.leftHand, {}};
        for (const CHandSplitNode& node : path) {
            for (const CWrittenSegment* p : node.slice->GetPieces()) {
                if (p->IsTied()) continue;
                (p->GetPitch() > node.leftHigh ? right : left).AddNote(undo, *p->note);
            }
        }
        result.rightHand->SetTranscriptionClef(undo, 1);
        result.rightWritten = TranscribeTrackToWritten(*result.rightHand, options);
        copyKeys(source, *result.rightWritten);
        result.leftHand->SetTranscriptionClef(undo, 1);
        result.leftWritten = TranscribeTrackToWritten(*result.leftHand, options);
        copyKeys(source, *result.leftWritten);
        return 1;
    } catch (const COndrelException& e) {
        const std::string message = "Cannot split hands. " + e.GetMessage();
        SetLastEngineError(e.GetCode(), message.c_str(), e.GetDetail().c_str());
        return 0;
    }
}

}  // namespace KE
