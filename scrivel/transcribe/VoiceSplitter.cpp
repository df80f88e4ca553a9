/*
 * Gives the pieces in a measure's slices a voice and keeps the measure's zones in step with those
 * choices. The clearest evidence comes first: chords are split and the split spreads along tie
 * chains, then plain stretches, tuplet zones and beats are settled around them, and the runs still
 * open are compared with their decided neighbours. The steps share m_slices and the voice stored
 * in the pieces, where undecided means that a later step may still choose, so their order matters.
 * MarkLateEntryRests works apart from this, on a measure whose pieces already have voices.
 */
#include "scrivel/transcribe/VoiceSplitter.h"

#include <algorithm>
#include <cstdlib>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Undecided and single-voice pieces both fail this test.
bool isUpperOrLower(int voice) { return voice == kWrittenVoiceUpper || voice == kWrittenVoiceLower; }

// Sort key for splitChords: strength is the metric weight of the slice's position, and tick
// settles equal weights.
struct SRanked {
    CWrittenSlice* slice;
    std::int32_t strength;
    std::int32_t tick;
};

}  // namespace

CVoiceSplitter::CVoiceSplitter(CWrittenTrack& written, CWrittenMeasure& measure) : m_measure(measure) { (void)written; }

// Both results are above zero whatever the meter returns; splitChords divides by the beat and
// settlePlainBeats steps by it, so a zero would break them.
void CVoiceSplitter::GetBeats(const CWrittenMeasure& measure, std::int32_t& beat, std::int32_t& subBeat) {
    const CMeterDef& meter = measure.GetMeter();
    if (meter.GetDenominator() == 4) {
        beat = 480;
        subBeat = 240;
        return;
    }
    LONG main = 0, counting = 0;
    meter.GetBeatLengths(main, counting);
    beat = main > 0 ? main : 480;
    // A counting length that is not shorter than the beat is replaced by half the beat: beat 720
    // with counting 720 gives 360. The half is kept at 15 ticks or more.
    subBeat = counting > 0 && counting < beat ? counting : std::max<std::int32_t>(beat / 2, 15);
}

void CVoiceSplitter::MarkLateEntryRests(CWrittenMeasure& measure) {
    // A stretch whose upper or lower voice the clean-up emptied is written
    // with one voice: the other would have nothing but rests.
    if (std::none_of(measure.GetZones().begin(), measure.GetZones().end(),
                     [](const CWrittenZone& z) { return z.split; }))
        return;
    bool unsplit = false;
    // The zone's pieces are set aside during the search for voices, so they can be reset without a
    // second walk over the slices.
    CScratchVector<CWrittenSegment*> pieces;
    // Unsplitting changes the zones: the walk is over those it started with.
    const CScratchVector<CWrittenZone> zones(measure.GetZones());
    for (const CWrittenZone& z : *zones) {
        if (!z.split) continue;
        pieces->clear();
        // Indexed by voice number, so the upper and lower constants must stay below 3; the test
        // before the write keeps other voices out.
        bool present[3] = {};
        for (const auto& s : measure.GetSlices()) {
            if (s->GetTick() < z.start || s->GetTick() >= z.end) continue;
            for (CWrittenSegment* p : s->GetPieces()) {
                pieces->push_back(p);
                if (isUpperOrLower(p->voice)) present[p->voice] = true;
            }
        }
        // A split zone with no pieces at all also fails this and loses its split.
        if (present[kWrittenVoiceUpper] && present[kWrittenVoiceLower]) continue;
        measure.SetSplitRegion(z.start, z.end, false);
        for (CWrittenSegment* p : *pieces) p->voice = kWrittenVoiceSingle;
        unsplit = true;
    }
    if (unsplit) measure.NormaliseZones();

    // Marking rests makes slices but leaves the zones as they are.
    for (const CWrittenZone& z : measure.GetZones()) {
        if (!z.split) continue;
        // The slice may be created here without pieces. It then gets both rest marks, which keep
        // RemoveEmptySlices from dropping it.
        CWrittenSlice* start = measure.FindOrCreateSlice(z.start);
        for (int voice : {kWrittenVoiceUpper, kWrittenVoiceLower}) {
            const bool present = std::any_of(start->GetPieces().begin(), start->GetPieces().end(),
                                             [&](const CWrittenSegment* p) { return p->voice == voice; });
            // The bit is the voice number, so one slice can carry a rest for both voices.
            if (!present) start->restMarks |= 1u << voice;
        }
    }
}

bool CVoiceSplitter::isSplitSlice(const CWrittenSlice* slice) const { return isUpperOrLower(slice->GetFirstVoice()); }

void CVoiceSplitter::SplitVoices() {
    m_slices.clear();
    for (const auto& s : m_measure.GetSlices())
        if (!s->IsEmpty()) m_slices.push_back(s.get());
    if (m_slices.empty()) return;
    // Voices left from an earlier call are wiped, since the steps below read any other value as a
    // decision already made. They change voices and zones but add or remove no slices, so the
    // pointers in m_slices hold throughout.
    for (CWrittenSlice* s : m_slices)
        for (CWrittenSegment* p : s->GetPieces()) p->voice = kWrittenVoiceUndecided;
    splitChords();
    markTwoVoiceRegions();
    splitTupletZones();
    settlePlainBeats();
    decideRemainingRuns();
}

// The upper flag matters only at equal pitch, where the note stays in the voice the chain already
// had. Against split pitch 60, a 61 goes upper and a 59 lower; a 60 goes upper only when the flag
// is set.
int CVoiceSplitter::voiceByPitch(const CWrittenSegment* piece, int splitPitch, bool upper) const {
    const int pitch = piece->GetPitch();
    return pitch > splitPitch || (upper && pitch == splitPitch) ? kWrittenVoiceUpper : kWrittenVoiceLower;
}

// Relies on the pieces running from the top of the chord down. With three undecided pieces, the
// second as the split and the lower voice for it, the result is upper, lower, lower. Pieces
// decided before keep their voice, except the split piece itself, and none is left undecided.
void CVoiceSplitter::splitSliceAt(CWrittenSlice* slice, CWrittenSegment* at, int atVoice) {
    bool below = false;
    for (CWrittenSegment* p : slice->GetPieces()) {
        if (p == at) {
            p->voice = atVoice;
            below = true;
            continue;
        }
        if (p->voice != kWrittenVoiceUndecided) continue;
        p->voice = below ? kWrittenVoiceLower : kWrittenVoiceUpper;
    }
}

// Works from the strongest position to the weakest, because a split spreads to other slices and
// the first decision stands. A slice is split where two neighbouring pieces differ in being tied
// from before or in continuing afterwards; a single note has no such place and stays undecided.
void CVoiceSplitter::splitChords() {
    std::int32_t beat, subBeat;
    GetBeats(m_measure, beat, subBeat);
    const LONG beats = std::max<LONG>(1, m_measure.GetLength() / beat);
    CScratchVector<SRanked> ranked;
    for (CWrittenSlice* s : m_slices) {
        const CSlice at = CSlice::FromTicks(s->GetTick());
        ranked->push_back(
            {s, at.GetMetricWeight(CSlice::FromTicks(beat), CSlice::FromTicks(subBeat), beats), s->GetTick()});
    }
    // The slices' ticks differ, so the order is total and needs no stable sort.
    std::sort(ranked->begin(), ranked->end(), [](const SRanked& a, const SRanked& b) {
        return a.strength != b.strength ? a.strength > b.strength : a.tick < b.tick;
    });
    for (const SRanked& r : *ranked) {
        CWrittenSlice* slice = r.slice;
        const std::vector<CWrittenSegment*>& pieces = slice->GetPieces();
        // A stronger slice's tie chain may already have divided this one.
        if (pieces.empty() || pieces.front()->voice != kWrittenVoiceUndecided) continue;
        const int c = static_cast<int>(pieces.size());
        const int middle = (c - 1) / 2;
        int chosen = -1;
        for (int i = 1; i < c; ++i) {
            const bool changed = pieces[i]->IsTied() != pieces[i - 1]->IsTied() ||
                                 (pieces[i]->GetNextPiece() != nullptr) != (pieces[i - 1]->GetNextPiece() != nullptr);
            if (!changed) continue;
            // The break nearest the middle wins, and the strict comparison gives a draw to the
            // earlier one. With five pieces the middle is 2; breaks at 1 and 3 are equally near,
            // so 1 is taken, leaving one note above and four below.
            if (chosen < 0 || std::abs(i - middle) < std::abs(chosen - middle)) chosen = i;
        }
        if (chosen < 0) continue;
        CWrittenSegment* split = pieces[chosen];
        propagateBackwards(slice, split);
        splitSliceAt(slice, split, kWrittenVoiceLower);
        propagateForwards(slice, split, false);
    }
}

// Follows the longest-lasting note of the slice to its next piece, divides the slice found there
// around that piece, and repeats from it. The walk stays inside the measure. Example: the split is
// a lower 60, but a 67 in the chord ends later; 67 is above 60, so its next piece becomes the
// bottom of the upper voice there.
void CVoiceSplitter::propagateForwards(CWrittenSlice* slice, CWrittenSegment* split, bool upper) {
    const int m = m_measure.GetIndex();
    for (int guard = 0; guard < 100000; ++guard) {
        // Starting from the split piece with a strict comparison keeps the walk on it when another
        // note ends at the same position.
        CWrittenSegment* latest = split;
        for (CWrittenSegment* p : slice->GetPieces())
            if (p->note->end.IsDefined() && latest->note->end.IsDefined() && p->note->end > latest->note->end)
                latest = p;
        CWrittenSegment* next = latest->GetNextPiece();
        if (!next || next->slice->GetMeasure()->GetIndex() != m) return;
        // A decided piece ends the walk, so a split made from a stronger position is not
        // overwritten.
        if (next->voice != kWrittenVoiceUndecided) return;
        const int voice = voiceByPitch(next, split->GetPitch(), upper);
        slice = next->slice;
        splitSliceAt(slice, next, voice);
        split = next;
        upper = voice == kWrittenVoiceUpper;
    }
}

// Mirror of propagateForwards: it follows the piece whose note began earliest, which need not be
// the split piece. A note that starts in this slice has no previous piece and ends the walk.
void CVoiceSplitter::propagateBackwards(CWrittenSlice* slice, CWrittenSegment* split) {
    const int m = m_measure.GetIndex();
    // As forwards: a tie chain followed back keeps the voice it was given,
    // rather than dropping to the lower voice at its first equal pitch.
    bool upper = false;
    for (int guard = 0; guard < 100000; ++guard) {
        if (slice->GetTick() == 0 || slice == m_slices.front()) return;
        CWrittenSegment* earliest = nullptr;
        // Among notes that started together, the first in the slice is followed.
        for (CWrittenSegment* p : slice->GetPieces())
            if (!earliest || p->note->GetStart() < earliest->note->GetStart()) earliest = p;
        if (!earliest) return;
        CWrittenSegment* prev = earliest->GetPrevPiece();
        if (!prev || prev->slice->GetMeasure()->GetIndex() != m) return;
        if (prev->voice != kWrittenVoiceUndecided) return;
        const int voice = voiceByPitch(prev, split->GetPitch(), upper);
        slice = prev->slice;
        splitSliceAt(slice, prev, voice);
        split = prev;
        upper = voice == kWrittenVoiceUpper;
    }
}

// Joins consecutive split slices into one two-voice region reaching to the next slice that does
// not count, or to the measure's end. Split slices at 0 and 480 followed by an undecided one at
// 960 give the region from 0 to 960.
void CVoiceSplitter::markTwoVoiceRegions() {
    const std::int32_t length = m_measure.GetLength();
    const size_t n = m_slices.size();
    // Slices in tuplet zones break a run; splitTupletZones settles those zones as wholes.
    auto counts = [&](const CWrittenSlice* s) {
        return s->GetTick() % 15 == 0 && m_measure.GetZoneAt(s->GetTick()).tuplet == 0 && isSplitSlice(s);
    };
    for (size_t i = 0; i < n;) {
        if (!counts(m_slices[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && counts(m_slices[j])) ++j;
        std::int32_t to = length;
        if (j < n) {
            const CWrittenSlice* after = m_slices[j];
            // A slice off the 15-tick grid cannot bound the region, so its zone's start does: for
            // a slice at 1120 in a zone from 960, the region stops at 960.
            to = after->GetTick() % 15 == 0 ? after->GetTick() : m_measure.GetZoneAt(after->GetTick()).start;
        }
        const std::int32_t from = m_slices[i]->GetTick();
        if (to > from) m_measure.SetSplitRegion(from, to, true);
        i = j;
    }
}

// A tuplet zone is never divided between one and two voices: a single split slice makes the whole
// zone two-voiced, otherwise its pieces all get the single voice.
void CVoiceSplitter::splitTupletZones() {
    const std::vector<CWrittenZone>& own = m_measure.GetZones();
    if (std::none_of(own.begin(), own.end(), [](const CWrittenZone& z) { return z.tuplet != 0 && !z.split; })) return;
    // Splitting changes the zones: the walk is over those it started with.
    const CScratchVector<CWrittenZone> zones(own);
    for (const CWrittenZone& z : *zones) {
        if (z.tuplet == 0 || z.split) continue;
        bool anySplit = false;
        for (CWrittenSlice* s : m_slices) {
            if (s->GetTick() < z.start || s->GetTick() >= z.end) continue;
            const int v = s->GetFirstVoice();
            KE_CHECK(v == kWrittenVoiceUndecided || isUpperOrLower(v));
            anySplit = anySplit || isUpperOrLower(v);
        }
        if (anySplit) {
            m_measure.SetSplitRegion(z.start, z.end, true);
            // Slices ahead of the zone's first split slice are divided at 71, where 71 itself goes
            // upper and 70 lower. Later ones use the reference pitch of the last split slice
            // passed, so the walk must be in position order.
            int pivot = 71;
            for (CWrittenSlice* s : m_slices) {
                if (s->GetTick() < z.start || s->GetTick() >= z.end) continue;
                if (isSplitSlice(s)) {
                    pivot = s->GetReferencePitch();
                    continue;
                }
                for (CWrittenSegment* p : s->GetPieces())
                    p->voice = p->GetPitch() < pivot ? kWrittenVoiceLower : kWrittenVoiceUpper;
            }
        } else {
            for (CWrittenSlice* s : m_slices)
                if (s->GetTick() >= z.start && s->GetTick() < z.end)
                    for (CWrittenSegment* p : s->GetPieces()) p->voice = kWrittenVoiceSingle;
        }
    }
}

// A beat keeps its undecided slices only if one of its slices is split or stands in a split zone.
// This must follow the region and tuplet steps, whose zones it reads, and leaves
// decideRemainingRuns just the beats that touch two-voice writing.
void CVoiceSplitter::settlePlainBeats() {
    std::int32_t beat, subBeat;
    GetBeats(m_measure, beat, subBeat);
    const std::int32_t length = m_measure.GetLength();
    for (std::int32_t b = 0; b < length; b += beat) {
        bool keep = false;
        for (CWrittenSlice* s : m_slices) {
            if (s->GetTick() < b || s->GetTick() >= b + beat) continue;
            if (isSplitSlice(s) || m_measure.GetZoneAt(s->GetTick()).split) keep = true;
        }
        if (keep) continue;
        for (CWrittenSlice* s : m_slices)
            if (s->GetTick() >= b && s->GetTick() < b + beat)
                for (CWrittenSegment* p : s->GetPieces()) p->voice = kWrittenVoiceSingle;
    }
}

// Measures from the piece to the end of the whole note, not of the piece: a piece at 480 in a note
// ending at 1440 gives 960. Zero stands for an end that is undefined or in another measure.
std::int32_t CVoiceSplitter::lengthInMeasure(const CWrittenSegment* piece) const {
    const SMeasurePos end = piece->note->end;
    if (!end.IsDefined() || end.measure != m_measure.GetIndex()) return 0;
    return end.tick - piece->slice->GetTick();
}

// Handles one stretch of undecided slices at a time. If slices 2, 3 and 5 of 0 to 5 are undecided,
// the run 2 to 3 is compared with 0, 1 and 4, and the run 5 with 4 alone; slices settled as part
// of an earlier run are not used as evidence.
void CVoiceSplitter::decideRemainingRuns() {
    const size_t n = m_slices.size();
    auto undecided = [&](size_t i) { return m_slices[i]->GetFirstVoice() == kWrittenVoiceUndecided; };
    size_t decidedFrom = 0;  // the first decided slice after the previous run
    CScratchVector<CWrittenSlice*> run, neighbours;
    for (size_t i = 0; i < n;) {
        if (!undecided(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && undecided(j)) ++j;
        run->assign(m_slices.begin() + static_cast<std::ptrdiff_t>(i),
                    m_slices.begin() + static_cast<std::ptrdiff_t>(j));
        const CWrittenSlice* after = j < n ? m_slices[j] : nullptr;
        const CWrittenSlice* before = i > 0 ? m_slices[i - 1] : nullptr;
        const int afterVoice = after ? after->GetFirstVoice() : -1;
        // A split slice right after the run is enough by itself. If the run is last or a
        // single-voice slice follows, the slice before it decides, and without one the run returns
        // to a single voice.
        const bool byNeighbours = isUpperOrLower(afterVoice) ||
                                  ((afterVoice == -1 || afterVoice == kWrittenVoiceSingle) && before &&
                                   before->GetFirstVoice() != 0);
        if (!byNeighbours) {
            for (CWrittenSlice* s : *run)
                for (CWrittenSegment* p : s->GetPieces()) p->voice = kWrittenVoiceSingle;
        } else {
            neighbours->clear();
            for (size_t k = decidedFrom; k < i; ++k) neighbours->push_back(m_slices[k]);
            if (after) {
                size_t k = j;
                for (; k < n && !undecided(k); ++k) neighbours->push_back(m_slices[k]);
                KE_CHECK(k > j);
            }
            decideRunByNeighbours(*run, *neighbours);
            // The new region keeps clear of the tuplet zones beside the run, as SetSplitRegion
            // would otherwise cut them in two.
            std::int32_t from = run->front()->GetTick();
            if (before) {
                const CWrittenZone& z = m_measure.GetZoneAt(before->GetTick());
                if (z.tuplet > 0 && z.end > from) from = z.end;
            }
            std::int32_t to = m_measure.GetLength();
            if (after) {
                to = after->GetTick();
                const CWrittenZone& z = m_measure.GetZoneAt(after->GetTick());
                if (z.tuplet > 0 && z.start < to) to = z.start;
            }
            if (to > from) m_measure.SetSplitRegion(from, to, true);
        }
        decidedFrom = j;
        i = j;
    }
}

// Puts each piece in the voice whose nearby notes cost less on average, cost growing with the
// square of the pitch distance. Single-voice neighbours are passed over.
void CVoiceSplitter::decideRunByNeighbours(const std::vector<CWrittenSlice*>& run,
                                           const std::vector<CWrittenSlice*>& neighbours) {
    for (CWrittenSlice* s : run) {
        bool lower = false;
        for (CWrittenSegment* p : s->GetPieces()) {
            // Once a piece has gone lower, those beneath it follow without a comparison, so the
            // voices cannot cross within a slice.
            if (lower) {
                p->voice = kWrittenVoiceLower;
                continue;
            }
            const std::int32_t own = lengthInMeasure(p);
            std::int64_t upperCost = 0, lowerCost = 0, upperSamples = 0, lowerSamples = 0;
            for (CWrittenSlice* nb : neighbours) {
                const CWrittenSegment* nearest[2] = {nullptr, nullptr};
                int distance[2] = {0, 0};
                for (CWrittenSegment* q : nb->GetPieces()) {
                    if (!isUpperOrLower(q->voice)) continue;
                    const int k = q->voice == kWrittenVoiceUpper ? 0 : 1;
                    const int x = std::abs(q->GetPitch() - p->GetPitch());
                    // Notes 24 or more apart say nothing about the voice. A neighbour slice adds
                    // at most one sample per voice, its nearest note.
                    if (x >= 24) continue;
                    if (!nearest[k] || x < distance[k]) {
                        nearest[k] = q;
                        distance[k] = x;
                    }
                }
                for (int k = 0; k < 2; ++k) {
                    if (!nearest[k]) continue;
                    const std::int64_t x = distance[k];
                    // For a 67 lasting 480, an upper 72 of the same length costs 7 * 7 = 49,
                    // halved to 24, and a lower 60 of another length costs 9 * 9 = 81. The upper
                    // voice is cheaper.
                    std::int64_t cost = own == 0 ? x * x : (x + 2) * (x + 2);
                    if (lengthInMeasure(nearest[k]) == own) cost /= 2;
                    if (k == 0) {
                        upperCost += cost;
                        ++upperSamples;
                    } else {
                        lowerCost += cost;
                        ++lowerSamples;
                    }
                }
            }
            // Cross-multiplying compares the two averages without division: one upper sample
            // costing 24 and two lower ones totalling 130 give a = 130 and b = 48, so the piece
            // goes upper. Equal averages above zero go lower.
            const std::int64_t a = upperSamples * lowerCost;
            const std::int64_t b = lowerSamples * upperCost;
            if (a <= 0 || (b != 0 && b < a)) {
                p->voice = kWrittenVoiceUpper;
            } else {
                p->voice = kWrittenVoiceLower;
                lower = true;
            }
        }
    }
}

}  // namespace KE
