#include "scrivel/transcribe/HandSplitter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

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

bool inRightHand(const CHandSplitNode& n, int pitch) { return n.rightCount > 0 && pitch >= n.rightLow; }

// The leap costs between one chord and an earlier one, summed over the earlier
// chord's notes in pitch order: a division of either chord then costs one
// look-up per note of the new chord, and the pairs of notes are walked once
// per pair of chords rather than once per pair of divisions.
struct SLeapTable {
    // The earlier chord's pitches, highest first.
    std::vector<int> pitches;
    // Per note of the new chord, per count k of the earlier chord's highest
    // notes: the same-hand leap cost to them, and the crossing costs to the
    // struck ones (the new note in the right hand, or in the left).
    std::vector<std::int64_t> same, crossFromRight, crossFromLeft;
    size_t Row(size_t note) const { return note * (pitches.size() + 1); }
};

SLeapTable makeLeapTable(const CWrittenSlice& slice, const CWrittenSlice& earlier, std::int64_t dt) {
    SLeapTable table;
    std::vector<const CWrittenSegment*> sorted(earlier.GetPieces().begin(), earlier.GetPieces().end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CWrittenSegment* a, const CWrittenSegment* b) { return a->GetPitch() > b->GetPitch(); });
    for (const CWrittenSegment* s : sorted) table.pitches.push_back(s->GetPitch());
    const std::vector<CWrittenSegment*>& notes = slice.GetPieces();
    const size_t width = sorted.size() + 1;
    table.same.assign(notes.size() * width, 0);
    table.crossFromRight.assign(notes.size() * width, 0);
    table.crossFromLeft.assign(notes.size() * width, 0);
    for (size_t i = 0; i < notes.size(); ++i) {
        const int q = notes[i]->GetPitch();
        const size_t row = table.Row(i);
        for (size_t k = 0; k < sorted.size(); ++k) {
            const int s = sorted[k]->GetPitch();
            std::int64_t sameCost = (std::abs(s - q) + 9) * std::int64_t(3500) / dt, right = 0, left = 0;
            if (!sorted[k]->IsTied()) {
                // The new note in the right hand above an earlier left-hand note, or the reverse.
                if (q - s < 9) right = (9 - (q - s)) * std::int64_t(5000) / dt;
                if (s - q < 9) left = (9 - (s - q)) * std::int64_t(5000) / dt;
            }
            table.same[row + k + 1] = table.same[row + k] + sameCost;
            table.crossFromRight[row + k + 1] = table.crossFromRight[row + k] + right;
            table.crossFromLeft[row + k + 1] = table.crossFromLeft[row + k] + left;
        }
    }
    return table;
}

// The tables of the chord being divided, by earlier chord.
using LeapTables = std::map<const CWrittenSlice*, SLeapTable>;

std::int64_t leapCost(const CHandSplitNode& n, const CHandSplitNode& d, std::int64_t dt, LeapTables* tables) {
    const std::vector<CWrittenSegment*>& notes = n.slice->GetPieces();
    std::int64_t cost = 0;
    if (!tables) {
        for (const CWrittenSegment* q : notes) {
            const bool qRight = inRightHand(n, q->GetPitch());
            for (const CWrittenSegment* s : d.slice->GetPieces()) {
                const bool sRight = inRightHand(d, s->GetPitch());
                if (qRight == sRight) {
                    cost += (std::abs(s->GetPitch() - q->GetPitch()) + 9) * std::int64_t(3500) / dt;
                } else if (!q->IsTied() && !s->IsTied()) {
                    const int f = qRight ? q->GetPitch() - s->GetPitch() : s->GetPitch() - q->GetPitch();
                    if (f < 9) cost += (9 - f) * std::int64_t(5000) / dt;
                }
            }
        }
        return cost;
    }
    auto found = tables->find(d.slice);
    if (found == tables->end()) found = tables->emplace(d.slice, makeLeapTable(*n.slice, *d.slice, dt)).first;
    const SLeapTable& table = found->second;
    // The earlier chord's right hand is its highest notes.
    size_t k = 0;
    if (d.rightCount > 0)
        while (k < table.pitches.size() && table.pitches[k] >= d.rightLow) ++k;
    const size_t all = table.pitches.size();
    for (size_t i = 0; i < notes.size(); ++i) {
        const size_t row = table.Row(i);
        const bool struck = !notes[i]->IsTied();
        if (inRightHand(n, notes[i]->GetPitch())) {
            cost += table.same[row + k];
            if (struck) cost += table.crossFromRight[row + all] - table.crossFromRight[row + k];
        } else {
            cost += table.same[row + all] - table.same[row + k];
            if (struck) cost += table.crossFromLeft[row + k];
        }
    }
    return cost;
}

// The cost a division adds to the path it continues (p: the previous chord's
// division). tables: the leap tables of n's chord, or none to walk the pairs.
std::int64_t divisionCost(const CHandSplitNode& n, const CHandSplitNode& p, LeapTables* tables) {
    std::int64_t cost = 0;
    const std::vector<CWrittenSegment*>& notes = n.slice->GetPieces();
    for (const CHandSplitNode* d = &p; d; d = d->predecessor) {
        if (d->time <= n.time - 2000) break;
        if (d->time == n.time) continue;
        cost += leapCost(n, *d, std::int64_t(n.time) - d->time, tables);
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
    bool moved = false;
    for (const CWrittenSegment* q : notes) {
        if (!q->IsTied()) continue;
        const int pitch = q->GetPitch();
        if (inRightHand(n, pitch))
            moved = moved || (p.leftCount > 0 && pitch <= p.leftHigh);
        else
            moved = moved || (p.rightCount > 0 && pitch >= p.rightLow);
    }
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
            LeapTables tables;
            try {
                for (const SDivision& d : divisionsOf(*s)) {
                    if (surviving.empty()) {
                        CHandSplitNode phantom(time - 1000, s.get(), d.rightHigh, d.rightLow, d.leftHigh, d.leftLow,
                                               d.rightCount, d.leftCount, d.rightStruck, d.leftStruck, nullptr);
                        CHandSplitNode* node = newNode(time, s.get(), d, nullptr);
                        generation.push_back(node);
                        node->cost = saturate(divisionCost(*node, phantom, nullptr));
                        continue;
                    }
                    CHandSplitNode* cheapest = nullptr;
                    for (CHandSplitNode* p : surviving) {
                        CHandSplitNode* node = newNode(time, s.get(), d, p);
                        generation.push_back(node);
                        ++p->successorCount;
                        node->cost = saturate(std::int64_t(p->cost) + divisionCost(*node, *p, &tables));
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

        for (const CHandSplitNode& node : path) {
            for (const CWrittenSegment* p : node.slice->GetPieces()) {
                if (p->IsTied()) continue;
                const CWrittenNote* n = p->note;
                CTrack* hand = p->GetPitch() > node.leftHigh ? result.rightHand : result.leftHand;
                hand->CreateNoteOnOffEvents(undo, n->tick, n->pitch, n->velocity, n->endTick, n->releaseVelocity);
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
