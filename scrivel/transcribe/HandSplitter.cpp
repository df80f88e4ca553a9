#include "scrivel/transcribe/HandSplitter.h"

#include <algorithm>
#include <cstdlib>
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

struct SDivision {
    std::uint8_t rightHigh = 0, rightLow = 0, leftHigh = 0, leftLow = 0;
    std::int32_t rightCount = 0, leftCount = 0, rightStruck = 0, leftStruck = 0;
};

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The three costs of one pair of notes (q new, s earlier), each by the pitch
// step s - q over the range the two chords span.
struct SStepCosts {
    int lowest = 0;
    std::vector<std::int64_t> same, right, left;
};

SStepCosts stepCosts(int lowest, int highest, std::int64_t dt) {
    SStepCosts c;
    c.lowest = lowest;
    for (int step = lowest; step <= highest; ++step) {
        c.same.push_back((std::abs(step) + 9) * std::int64_t(3500) / dt);
        c.right.push_back(-step < 9 ? (9 + step) * std::int64_t(5000) / dt : 0);
        c.left.push_back(step < 9 ? (9 - step) * std::int64_t(5000) / dt : 0);
    }
    return c;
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
    // new chord's right-hand notes: the leap cost of that pair of divisions.
    std::map<size_t, std::vector<std::int64_t>> byDivision;
};

SLeapTable makeLeapTable(const CWrittenSlice& slice, const CWrittenSlice& earlier, std::int64_t dt) {
    SLeapTable table;
    std::vector<const CWrittenSegment*> sorted(earlier.GetPieces().begin(), earlier.GetPieces().end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CWrittenSegment* a, const CWrittenSegment* b) { return a->GetPitch() > b->GetPitch(); });
    for (const CWrittenSegment* s : sorted) {
        table.pitches.push_back(s->GetPitch());
        table.struck.push_back(s->IsTied() ? 0 : 1);
    }
    const std::vector<CWrittenSegment*>& notes = slice.GetPieces();
    table.same.assign(notes.size(), 0);
    table.crossFromRight.assign(notes.size(), 0);
    table.crossFromLeft.assign(notes.size(), 0);
    if (notes.empty() || sorted.empty()) return table;
    int qLow = notes.front()->GetPitch(), qHigh = qLow;
    for (const CWrittenSegment* q : notes) qLow = std::min(qLow, q->GetPitch()), qHigh = std::max(qHigh, q->GetPitch());
    table.steps = stepCosts(table.pitches.back() - qHigh, table.pitches.front() - qLow, dt);
    const SStepCosts& c = table.steps;
    for (size_t i = 0; i < notes.size(); ++i) {
        const int q = notes[i]->GetPitch();
        std::int64_t same = 0, right = 0, left = 0;
        for (size_t k = 0; k < sorted.size(); ++k) {
            const size_t step = size_t(table.pitches[k] - q - c.lowest);
            same += c.same[step];
            if (table.struck[k]) right += c.right[step], left += c.left[step];
        }
        table.same[i] = same;
        table.crossFromRight[i] = right;
        table.crossFromLeft[i] = left;
    }
    return table;
}

// The leap costs of every division of the new chord against the division of
// the earlier chord whose right hand is its k highest notes: by count j of the
// new chord's highest notes in the right hand.
std::vector<std::int64_t> divisionLeaps(const CWrittenSlice& slice, const SLeapTable& table, size_t k) {
    const std::vector<CWrittenSegment*>& notes = slice.GetPieces();
    const size_t all = table.pitches.size();
    // Each new note's costs, in the right hand and in the left.
    std::vector<std::int64_t> inRight(notes.size()), inLeft(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        const int q = notes[i]->GetPitch();
        std::int64_t same = 0, right = 0, left = 0;
        if (k == all) {
            same = table.same[i], right = table.crossFromRight[i], left = table.crossFromLeft[i];
        } else {
            const SStepCosts& c = table.steps;
            for (size_t m = 0; m < k; ++m) {
                const size_t step = size_t(table.pitches[m] - q - c.lowest);
                same += c.same[step];
                if (table.struck[m]) right += c.right[step], left += c.left[step];
            }
        }
        const bool struck = !notes[i]->IsTied();
        inRight[i] = same + (struck ? table.crossFromRight[i] - right : 0);
        inLeft[i] = table.same[i] - same + (struck ? left : 0);
    }
    std::vector<std::int64_t> byRight(notes.size() + 1, 0);
    std::int64_t leftSum = 0;
    for (const std::int64_t v : inLeft) leftSum += v;
    for (size_t j = 0; j < notes.size(); ++j) {
        byRight[j] = leftSum;
        leftSum += inRight[j] - inLeft[j];
    }
    byRight[notes.size()] = leftSum;
    return byRight;
}

// The tables of the chord being divided, by earlier chord.
using LeapTables = std::map<const CWrittenSlice*, SLeapTable>;

// How many of the chord's notes, highest first, the division puts in the right hand.
size_t rightHandCount(const std::vector<CWrittenSegment*>& notes, const CHandSplitNode& n) {
    if (n.rightCount <= 0) return 0;
    const auto end = std::partition_point(notes.begin(), notes.end(),
                                          [&](const CWrittenSegment* q) { return q->GetPitch() >= n.rightLow; });
    return size_t(end - notes.begin());
}

std::int64_t leapCost(const CHandSplitNode& n, const CHandSplitNode& d, std::int64_t dt, LeapTables& tables) {
    const std::vector<CWrittenSegment*>& notes = n.slice->GetPieces();
    auto found = tables.find(d.slice);
    if (found == tables.end()) found = tables.emplace(d.slice, makeLeapTable(*n.slice, *d.slice, dt)).first;
    SLeapTable& table = found->second;
    // The earlier chord's right hand is its highest notes.
    size_t k = 0;
    if (d.rightCount > 0)
        k = size_t(std::partition_point(table.pitches.begin(), table.pitches.end(),
                                        [&](int pitch) { return pitch >= d.rightLow; }) -
                   table.pitches.begin());
    auto division = table.byDivision.find(k);
    if (division == table.byDivision.end())
        division = table.byDivision.emplace(k, divisionLeaps(*n.slice, table, k)).first;
    return division->second[rightHandCount(notes, n)];
}

// What the divisions of the chord being divided share: the leap tables by
// earlier chord, and the pitches of the chord's tied notes, lowest first.
struct SChordCosts {
    explicit SChordCosts(const CWrittenSlice& slice) {
        for (const CWrittenSegment* q : slice.GetPieces())
            if (q->IsTied()) tiedPitches.push_back(q->GetPitch());
        std::sort(tiedPitches.begin(), tiedPitches.end());
    }
    bool AnyTiedIn(int low, int high) const {
        const auto it = std::lower_bound(tiedPitches.begin(), tiedPitches.end(), low);
        return it != tiedPitches.end() && *it <= high;
    }
    LeapTables tables;
    std::vector<int> tiedPitches;
};

// The cost a division adds to the path it continues (p: the previous chord's
// division).
std::int64_t divisionCost(const CHandSplitNode& n, const CHandSplitNode& p, SChordCosts& chord) {
    std::int64_t cost = 0;
    for (const CHandSplitNode* d = &p; d; d = d->predecessor) {
        if (d->time <= n.time - 2000) break;
        if (d->time == n.time) continue;
        cost += leapCost(n, *d, std::int64_t(n.time) - d->time, chord.tables);
    }
    auto span = [](int count, int struck, int high, int low) -> std::int64_t {
        if (count <= 1 || struck < 1) return 0;
        const int s = high - low;
        if (s == 13 || s == 14) return 400;
        return s > 14 ? 50000 : 0;
    };
    cost += span(n.rightCount, n.rightStruck, n.rightHigh, n.rightLow);
    cost += span(n.leftCount, n.leftStruck, n.leftHigh, n.leftLow);
    if (n.rightStruck > 0 && n.rightStruck < n.rightCount) cost += 250;
    if (n.leftCount > 0 && n.leftStruck < n.leftCount) cost += 250;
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

CHandSplitNode* newNode(std::int32_t time, const CWrittenSlice* slice, const SDivision& d, CHandSplitNode* pred) {
    return new CHandSplitNode(time, slice, d.rightHigh, d.rightLow, d.leftHigh, d.leftLow, d.rightCount, d.leftCount,
                              d.rightStruck, d.leftStruck, pred);
}

// Lowers the count and frees the node when nothing names it, then its predecessor in turn.
void release(CHandSplitNode* node) {
    while (node) {
        if (--node->successorCount > 0) return;
        CHandSplitNode* pred = node->predecessor;
        delete node;
        node = pred;
    }
}

// The divisions of the cheapest path, in chord order. Frees every node.
std::vector<CHandSplitNode> searchDivisions(CWrittenTrack& source) {
    const CTrack* track = source.GetSource();
    const CConductor* conductor = track ? track->GetConductor() : nullptr;
    std::unique_ptr<CTempoContext> tempo;
    if (conductor && conductor->GetEventStream()) tempo = std::make_unique<CTempoContext>(conductor, 1.0);

    std::vector<CHandSplitNode*> surviving;
    struct SCleanup {
        std::vector<CHandSplitNode*>* nodes;
        ~SCleanup() {
            for (CHandSplitNode* n : *nodes) release(n);
        }
    } cleanup{&surviving};

    for (int i = 0; i < source.GetMeasureCount(); ++i) {
        CWrittenMeasure* m = source.GetMeasure(i);
        CarryIntoSlices(source, *m, false);
        for (const auto& s : m->GetSlices()) {
            if (!s->HasStruckPiece(kWrittenVoiceAny)) continue;
            const std::int32_t tick = m->GetStartTick() + s->GetTick();
            const std::int32_t time = tempo ? tempo->TicksToMs(tick) : tick;
            std::vector<CHandSplitNode*> generation;
            SChordCosts chord(*s);
            try {
                for (const SDivision& d : divisionsOf(*s)) {
                    if (surviving.empty()) {
                        CHandSplitNode phantom(time - 1000, s.get(), d.rightHigh, d.rightLow, d.leftHigh, d.leftLow,
                                               d.rightCount, d.leftCount, d.rightStruck, d.leftStruck, nullptr);
                        CHandSplitNode* node = newNode(time, s.get(), d, nullptr);
                        generation.push_back(node);
                        node->cost = saturate(divisionCost(*node, phantom, chord));
                        continue;
                    }
                    CHandSplitNode* cheapest = nullptr;
                    for (CHandSplitNode* p : surviving) {
                        CHandSplitNode* node = newNode(time, s.get(), d, p);
                        generation.push_back(node);
                        ++p->successorCount;
                        node->cost = saturate(std::int64_t(p->cost) + divisionCost(*node, *p, chord));
                        if (!cheapest || node->cost < cheapest->cost) cheapest = node;
                    }
                    cheapest->best = 1;
                }
            } catch (...) {
                for (CHandSplitNode* n : generation) release(n);
                throw;
            }
            std::sort(generation.begin(), generation.end(), [](const CHandSplitNode* a, const CHandSplitNode* b) {
                return CompareHandSplitNodes(&a, &b) < 0;
            });
            const size_t keep = std::min<size_t>(generation.size(), CHandSplitter::kSurvivingPaths);
            for (size_t k = keep; k < generation.size(); ++k) release(generation[k]);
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
