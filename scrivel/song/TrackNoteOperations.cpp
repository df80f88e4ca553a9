// The notes, tuplets and lyrics of one track: turning a voice's notes into a
// tuplet, cutting notes at a location, removing inaudible notes, cleaning up
// durations, collecting notes for chord recognition and ornaments, the
// statistics that suggest edits, the lyrics as plain text, pasting lyric
// text, shifting and copying verses, and moving stray lyrics onto notes.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TextLineEdits.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// ConvertNotesToTuplet raises these codes before it deletes a slice or moves a note, so a refused
// range leaves the notes as they were.
constexpr int kErrTupletAcrossBarline = 1200;
constexpr int kErrTupletNotOnBeats = 1201;
constexpr int kErrTupletWithoutNotes = 1202;

// A note held across slices is a chain of pieces. Only the piece without a predecessor is the
// attack, so testing this keeps a held note from being counted again at each later piece.
bool isAttack(const CTrackMeasureNote* n) { return !n->GetPrevPiece(); }

// Without an event the release equals the attack, so the note has zero length and adds nothing to
// a sum of durations.
std::int32_t releaseOf(const CTrackMeasureNote* n) {
    CEventNoteOn* on = n->GetEvent();
    return on ? on->GetEndTime() : n->GetAttackTime();
}

// The verses of a lyric: its lines.
int countVerses(const CTrackMeasureSliceEngrave* lyric) {
    std::string line;
    // Lines are probed from index 0 until one is missing, so verses count from zero and the result
    // is one past the last verse.
    int n = 0;
    while (lyric->GetLine(n, line)) ++n;
    return n;
}

// A missing lyric and a missing line both read as an empty string, so callers need only one test.
std::string lyricLine(const CTrackMeasureSliceEngrave* lyric, int verse) {
    std::string line;
    if (!lyric || !lyric->GetLine(verse, line)) line.clear();
    return line;
}

// The slices of the track from the start location on while before the end.
template <class F>
void forSlices(const CTrack* track, const CLocation& start, const CLocation& end, F visit) {
    CTrackMeasureSlice* s = track->FindSliceAtOrAfter(start);
    while (s && s->GetLocation() < end) {
        // The successor is fetched before the visit, so the walk does not depend on what the
        // visitor does to the current slice.
        CTrackMeasureSlice* next = track->GetNextSlice(s);
        visit(s);
        s = next;
    }
}

// One slice of a tuplet conversion.
struct STupletRecord {
    CTrackMeasureSlice* slice = nullptr;
    // Ticks from the start of the range, taken from the written or the played position; a played
    // position ahead of the range makes it negative.
    LONG offset = 0;
    // Signed distance from the rounded grid point to the wanted position: positive when the note
    // was moved earlier, negative when it was moved later.
    LONG error = 0;
    LONG position = 0;  // ticks from the measure start
    // Set once the record has won a grid point; it then keeps its position through the finer
    // passes.
    bool assigned = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Tuplets

void CTrack::ConvertNotesToTuplet(CUndoManager* undo, const CLocation& start, const CLocation& end, int tuplet,
                                  int voice, int cleanUpOption, bool playedPositions) {
    CTrackMeasure* measure = GetMeasure(start.m_measure, undo, CreateMissing::Yes);
    if (!measure || tuplet <= 0) KE_INTERNAL_ERROR();
    const CMeterDef meter = measure->GetMeter();
    const LONG length = meter.GetMeasureTicks();
    // The exclusive end in ticks. An end at slice zero of the following measure is the same
    // barline as this measure's end, so it becomes the measure length; an end further on is
    // refused as crossing the barline.
    LONG last = end.m_slice.ToTicks();
    if (end.m_measure != start.m_measure) {
        if (end.m_measure != start.m_measure + 1 || !end.m_slice.IsZero())
            RaiseEngineError(kErrTupletAcrossBarline, "Cannot convert notes to tuplet across barline.", nullptr);
        last = length;
    }
    const LONG first = start.m_slice.ToTicks();
    CSlice from = start.m_slice;
    if (!(last > first) || !from.CanStartDuration(meter, last - first))
        RaiseEngineError(kErrTupletNotOnBeats,
                         "Cannot convert notes to tuplet not properly aligned on beats in measure.", nullptr);

    std::vector<STupletRecord> records;
    std::vector<CTrackMeasureSlice*> idle;
    // Slices are sorted into two groups: those with an attack in the chosen voice, which will be
    // quantised, and those without one that stand on the grid of 15. The second group is deleted
    // only after the loop, because the walk steps on through GetNext, and after the check for
    // notes, so that a refusal deletes nothing.
    for (CTrackMeasureSlice* s = measure->FindSliceAtOrAfter(start.m_slice); s && s->GetValue().ToTicks() < last;
         s = s->GetNext()) {
        bool attack = false;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n && !attack; n = n->GetNextInSlice())
            attack = isAttack(n) && (voice == kVoiceAny || n->GetVoice() == voice);
        if (attack)
            records.push_back(STupletRecord{s});
        else if (s->GetValue().IsOnGridOf15())
            idle.push_back(s);
    }
    if (records.empty())
        RaiseEngineError(kErrTupletWithoutNotes, "There are no notes in selected voice to convert to tuplet.", nullptr);
    for (CTrackMeasureSlice* s : idle) s->Delete(undo, 1);

    for (STupletRecord& r : records) {
        const LONG at = playedPositions ? r.slice->GetAveragePlayedPosition().ToTicks() : r.slice->GetValue().ToTicks();
        r.offset = at - first;
        r.position = at;
    }

    // Quantise: each pass rounds the unassigned records to the unit's grid
    // and hands out each grid point once, best fits first; the unit halves.
    int unassigned = static_cast<int>(records.size());
    // For a range of 480 ticks and a triplet the units are 160, 80 and 40: the first is 480 / 3
    // and the floor is 120 / 3. The loop ends early once each record has a grid point.
    for (LONG unit = (last - first) / tuplet; unit >= 120 / tuplet && unassigned > 0; unit /= 2) {
        if (unit <= 0) break;
        for (STupletRecord& r : records) {
            if (r.assigned) continue;
            // The remainder takes the sign of the offset, so early notes round symmetrically. With
            // unit 160, offset 150 leaves 150 and rounds up to 160 with error -10, while offset
            // -90 leaves -90 and rounds to -160, which the clamp below brings back to the range
            // start.
            const LONG u = r.offset % unit;
            LONG rounded = r.offset - u;
            if (std::labs(u) * 2 >= unit) rounded += u < 0 ? -unit : unit;
            LONG position = first + rounded;
            if (position < first) position = first;
            // The range end is not a grid point of the tuplet, so a note rounding onto it is
            // pulled back by one unit. In a range of 480, offset 450 at unit 160 rounds to 480,
            // falls back to 320 and has error 130, too much for this pass; at unit 40 it rounds to
            // 440 with error 10.
            if (position >= last) position = last - unit;
            r.position = position;
            r.error = first + r.offset - position;
        }
        // Records still waiting come first, then smaller errors before larger ones. The stable
        // sort leaves equal errors in their previous order, so a tie is settled the same way each
        // time.
        std::stable_sort(records.begin(), records.end(), [](const STupletRecord& a, const STupletRecord& b) {
            if (a.assigned != b.assigned) return !a.assigned;
            return std::labs(a.error) < std::labs(b.error);
        });
        std::set<LONG> taken;
        for (STupletRecord& r : records) {
            if (r.error > unit / 2) continue;
            // Points are numbered from the range start: 320 ticks in with unit 160 is point 2. A
            // record that finds its point taken keeps the rounded position for now and is rounded
            // afresh in the next, finer pass.
            const LONG point = (r.position - first) / unit;
            if (!taken.insert(point).second) continue;
            if (!r.assigned) --unassigned;
            r.assigned = true;
        }
    }

    // A request for any voice is passed on as the single voice group, here and in the two calls
    // after the moves, so that the zone, the note ends and the clean-up all address the same
    // group.
    measure->ClipTupletZones(undo, voice == kVoiceAny ? kVoiceSingle : voice, tuplet, CSlice::FromTicks(first),
                             CSlice::FromTicks(last), 1, 0);

    // Notes are lifted out of their slices first, so that a note is never moved twice.
    struct SMove {
        CTrackMeasureNote* note;
        LONG position;
    };
    std::vector<SMove> moves;
    // Records that never won a grid point move too, to the position their last pass rounded them
    // to. The voice only decided which slices were recorded: the notes of a recorded slice move
    // together, whatever their voice.
    for (const STupletRecord& r : records) {
        if (r.position == r.slice->GetValue().ToTicks()) continue;
        for (CTrackMeasureNote* n = r.slice->GetFirstNote(); n; n = n->GetNextInSlice())
            moves.push_back(SMove{n, r.position});
    }
    for (const SMove& m : moves) {
        CTrackMeasureSlice* target = measure->FindOrCreateSlice(CSlice::FromTicks(m.position), undo,
                                                                CreateMissing::Yes);
        CTrackMeasureNote* prev = m.note->GetPrevPiece();
        CTrackMeasureNote* next = m.note->GetNextPiece();
        // If a neighbouring piece of the same note already stands in the target, moving this one
        // would put two pieces of one note into one slice, so this piece is deleted instead.
        if ((prev && prev->GetSlice() == target) || (next && next->GetSlice() == target))
            m.note->Delete(undo, 1);
        else
            m.note->MoveToSlice(undo, target);
    }

    const int group = voice == kVoiceAny ? kVoiceSingle : voice;
    // Runs after the moves, because note ends can only be fitted once the attacks stand at their
    // final positions. Rests and overlaps are then cleaned up on the fitted ends.
    measure->FitNoteEndsOfVoice(undo, CSlice::FromTicks(first), CSlice::FromTicks(last), group);
    measure->RemoveRestsAndOverlaps(undo, CSlice::FromTicks(first), CSlice::FromTicks(last), group, cleanUpOption, 1,
                                    1920);
    measure->MarkDirty();
}

// Scales a plain duration to the tuplet zones that touch the range and returns false when no
// single answer exists. A duration that cannot be factored, or that already has a tuplet ratio, is
// refused. If no zone applies the result is true and the duration stays plain.
bool CTrack::AdjustDurationForTuplets(LONG& duration, const CLocation& start, const CLocation& end) {
    LONG level = 0, dots = 0, plainTuplet = 0;
    if (!FactorTupletRatio(duration, level, dots, plainTuplet) || plainTuplet != 0) return false;
    const LONG plain = duration;
    bool changed = false;
    for (int m = start.m_measure; m <= end.m_measure && m < GetMeasureCount(); ++m) {
        CTrackMeasure* measure = GetMeasure(m, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureZone* z = measure->GetFirstZone(); z; z = z->GetNext()) {
            if (z->GetVoiceGroup() == kVoiceLower) continue;
            const CLocation zoneStart(m, z->GetStart());
            const CLocation zoneEnd = z->GetEndLocation();
            if (zoneEnd < start || !(zoneStart < end)) continue;
            const int e = z->GetTupletNumber();
            if (e <= 1) continue;
            // The normal count is the largest power of two below the tuplet number: 2 for a
            // triplet and 4 for a quintuplet. A plain 480 therefore becomes 480 * 2 / 3 = 320 or
            // 480 * 4 / 5 = 384.
            LONG normal = 1;
            while (normal * 2 < e) normal *= 2;
            const LONG value = plain * normal / e;
            // Zones may repeat the same value but not differ: a triplet giving 320 and a
            // quintuplet giving 384 in one range leave no common duration.
            if (changed && value != duration) return false;
            duration = value;
            changed = true;
        }
    }
    return true;
}

bool CTrack::HasTupletsInRange(const CLocation& start, const CLocation& end, LONG& shortest) const {
    // Both the value reported when nothing is found and an upper limit: a longer tuplet still
    // reports 1920.
    shortest = 1920;
    bool found = false;
    CTrackMeasure* measure = const_cast<CTrack*>(this)->GetMeasure(start.m_measure, nullptr, CreateMissing::No);
    CTrackMeasureZone* z = measure ? measure->GetFirstZone() : nullptr;
    CConductor* conductor = GetConductor();
    for (; z; z = GetNextZone(z)) {
        const int m = z->GetTrackMeasure()->GetIndex();
        const CLocation zoneStart(m, z->GetStart());
        // Stopping here relies on the zones coming in order of their start. A zone that merely
        // ends at the range start is skipped further down, not treated as the end of the walk.
        if (!(zoneStart < end)) break;
        if (z->GetTupletNumber() <= 0 || z->GetVoiceGroup() == kVoiceLower) continue;
        const CLocation zoneEnd(m, z->GetEndSlice());
        if (!(zoneEnd > start)) continue;
        found = true;
        // The zone's full span is measured, even where it reaches outside the range.
        const LONG ticks = conductor->GetTickDistance(zoneStart, zoneEnd);
        shortest = std::min(shortest, ticks);
    }
    return found;
}

// ---------------------------------------------------------------------------
// Sounding notes

void CTrack::GetSoundingSpanAt(const CLocation& location, CLocation& earliest, CLocation& latest) const {
    // Both ends begin at the location and only move outwards, so with nothing sounding there the
    // span is empty and equals the location.
    earliest = latest = location;
    CTrackMeasureSlice* s = FindSliceAtOrBefore(location);
    if (s) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (!(n->GetEndLocation() > location)) continue;
            // The slice may hold only a tied piece, so the start is taken from the first piece of
            // the event. This carries the span back to the real attack, possibly in an earlier
            // measure.
            const CLocation first = n->GetFirstPieceOfEvent()->GetStartLocation();
            if (first < earliest) earliest = first;
            if (n->GetEndLocation() > latest) latest = n->GetEndLocation();
        }
    }
    CTrackMeasure* measure = const_cast<CTrack*>(this)->GetMeasure(location.m_measure, nullptr, CreateMissing::No);
    if (CTrackMeasureOrnament* o = measure ? measure->FindOrnamentAt(location.m_slice, 0) : nullptr) {
        CLocation from, to;
        int included = 0;
        o->GetSpan(from, to, included);
        // An ornament cannot pull the span back across the barline: a start before this measure is
        // cut to the measure's beginning. Notes above have no such limit.
        if (from < CLocation(location.m_measure, g_sliceZero)) from = CLocation(location.m_measure, g_sliceZero);
        if (from < earliest) earliest = from;
        if (to > latest) latest = to;
    }
}

void CTrack::CollectNotesSoundingAt(const CLocation& location, std::vector<CTrackMeasureNote*>& out) const {
    // The pitch filter below compares against what the list already holds, so the caller must pass
    // an empty list; leftovers would suppress notes.
    if (!out.empty()) KE_INTERNAL_ERROR();
    CTrackMeasure* measure = const_cast<CTrack*>(this)->GetMeasure(location.m_measure, nullptr, CreateMissing::No);
    if (!measure) return;
    for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s && s->GetValue() <= location.m_slice; s = s->GetNext()) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            // Both comparisons are strict. A note from tick 0 to tick 480 sounds at 240, but not
            // at 0, where it begins, or at 480, where it ends. The start is that of the whole
            // event, so a piece tied over from an earlier measure qualifies.
            if (!(n->GetFirstPieceOfEvent()->GetStartLocation() < location) || !(n->GetEndLocation() > location))
                continue;
            // A held note can qualify through several of its pieces, which share a pitch, and this
            // keeps one entry for it. Notes in unison from two voices also yield a single entry,
            // the first one met.
            const bool samePitch = std::any_of(out.begin(), out.end(),
                                               [&](CTrackMeasureNote* o) { return o->GetPitch() == n->GetPitch(); });
            if (samePitch) continue;
            const size_t before = out.size();
            out.push_back(n);
            if (out.size() != before + 1) KE_INTERNAL_ERROR();
        }
    }
}

void CTrack::EndNotesAt(CUndoManager* undo, const CLocation& location, int voice, bool adjust, LONG& shortest) {
    // Starting value for the minimum; the last statement turns it into 0 when no note was cut.
    shortest = 15360;
    std::vector<CTrackMeasureNote*> sounding;
    CollectNotesSoundingAt(location, sounding);
    CConductor* conductor = GetConductor();
    CSong* song = GetSong();
    const LONG at = conductor->GetTickOfLocation(location);
    for (CTrackMeasureNote* n : sounding) {
        if (voice != kVoiceAny && n->GetVoice() != voice) continue;
        CTrackMeasureNote* first = n->GetFirstPieceOfEvent();
        // The written length from the attack to the cut. It goes into the reported minimum before
        // the table changes it, so callers get notated ticks and not the adjusted ones.
        LONG d = at - conductor->GetTickOfLocation(first->GetStartLocation());
        shortest = std::min(shortest, d);
        // The table shifts the release alone, while the written end stays at the cut. If it gave
        // -10 for a length of 480, the note would be released 470 ticks after its attack.
        if (adjust && song && song->GetNoteDurationTable()) d += song->GetNoteDurationTable()->GetOffset(d);
        // Read before the end is changed, so that the release is computed from the attack as it
        // stood. The release time is set only for notes that have a note-off event.
        const std::int32_t attack = first->GetAttackTime();
        first->SetEndLocation(undo, location, 0, nullptr);
        if (first->GetEvent() && first->GetEvent()->GetNoteOff())
            CNoteChainOperations::Get().SetReleaseTime(undo, first, attack + d);
    }
    if (shortest == 15360) shortest = 0;
}

void CTrack::CollectNotesInRange(const CLocation& start, const CLocation& end, std::vector<CTrackMeasureNote*>& out,
                                 bool attacksOnly) const {
    auto* self = const_cast<CTrack*>(this);
    for (int m = start.m_measure; m <= end.m_measure && m < GetMeasureCount(); ++m) {
        CTrackMeasure* measure = self->GetMeasure(m, nullptr, CreateMissing::No);
        if (!measure) continue;
        // The walk begins with the first slice of the start measure and not at the start itself,
        // so a note attacked earlier in that measure and still held at the start is found.
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) {
            if (!(s->GetLocation() < end)) break;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                if (!(n->GetEndLocation() > start)) continue;
                // An attack is taken in either mode. A tied piece is taken only if its event began
                // before the range, as a piece of a note begun inside would repeat a note already
                // collected through its attack.
                if (isAttack(n) || (!attacksOnly && n->GetFirstPieceOfEvent()->GetStartLocation() < start))
                    out.push_back(n);
            }
        }
    }
}

void CTrack::CollectNotesEndingAt(const CLocation& location, std::vector<CTrackMeasureNote*>& out) const {
    auto* self = const_cast<CTrack*>(this);
    int index = location.m_measure;
    // Notes that end on a barline stand in the measure before it, so the search steps back one
    // measure. At the very start of the song the index becomes -1 and nothing is collected.
    if (location.m_slice <= g_sliceZero) --index;
    CTrackMeasure* measure = index >= 0 ? self->GetMeasure(index, nullptr, CreateMissing::No) : nullptr;
    if (!measure) return;
    CConductor* conductor = GetConductor();
    const LONG at = conductor->GetTickOfLocation(location);
    for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) {
        if (!(s->GetLocation() < location)) break;
        // Ends are compared as ticks and not as locations, because the end of one measure and
        // slice zero of the next are different locations at the same tick.
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (conductor->GetTickOfLocation(n->GetEndLocation()) == at) out.push_back(n);
    }
}

void CTrack::RemoveInaudibleNotes(CUndoManager* undo, const CLocation& start, const CLocation& end, bool byLength,
                                  LONG minimumLength, bool byVelocity, int minimumVelocity) {
    CConductor* conductor = GetConductor();
    // Notes are gathered first and deleted after the walk, as deleting them at once would change
    // the note lists being walked.
    std::vector<CTrackMeasureNote*> doomed;
    forSlices(this, start, end, [&](CTrackMeasureSlice* s) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (!isAttack(n)) continue;
            const LONG written = conductor->GetTickDistance(n->GetStartLocation(), n->GetEndLocation());
            // A note without an event counts as velocity 127, so an ordinary velocity limit does
            // not remove it.
            const int velocity = n->GetEvent() ? n->GetEvent()->GetVelocity() : 127;
            // Either enabled test is enough to remove a note, and a value equal to its limit
            // stays: with a minimum length of 120, a note of 119 goes and one of 120 is kept.
            if ((byLength && written < minimumLength) || (byVelocity && velocity < minimumVelocity))
                doomed.push_back(n);
        }
    });
    for (CTrackMeasureNote* n : doomed) CNoteChainOperations::Get().DeleteNote(undo, n);
}

void CTrack::CleanUpDurationsInRange(CUndoManager* undo, const CLocation& startIn, const CLocation& end, int fillRests,
                                     int removeOverlaps, int voice, LONG threshold) {
    CLocation start = startIn;
    // The start moves back to the nearest slice with notes, so that the note before the range can
    // be lengthened over a rest at its beginning. If there is none, the given start is kept.
    for (CTrackMeasureSlice* s = FindSliceAtOrBefore(startIn); s; s = FindSliceBefore(s))
        if (s->GetFirstNote()) {
            start = s->GetLocation();
            break;
        }
    for (int m = start.m_measure; m <= end.m_measure && m < GetMeasureCount(); ++m) {
        CTrackMeasure* measure = GetMeasure(m, undo, CreateMissing::No);
        if (!measure) continue;
        // Only the outer measures are cut to the range. From measure 2 to measure 4, measure 2
        // runs from the start slice to its length, measure 3 is covered whole, and measure 4 runs
        // from zero to the end slice.
        const CSlice from = m == start.m_measure ? start.m_slice : g_sliceZero;
        const CSlice to = m == end.m_measure ? end.m_slice : measure->GetLength();
        measure->RemoveRestsAndOverlaps(undo, from, to, voice, fillRests, removeOverlaps, threshold);
    }
}

bool CTrack::HasNoteInRange(const CLocation& start, const CLocation& end, bool skipGrace, int voice) const {
    // Grace notes are the engraved layer's; the slices here hold the main notes.
    (void)skipGrace;
    // The end is inclusive here: a note exactly at the end location counts, unlike in the walks
    // made by forSlices.
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(start); s && s->GetLocation() <= end; s = GetNextSlice(s))
        if (s->HasNoteOfVoice(voice, 0)) return true;
    return false;
}

int CTrack::ClearAttachedObjectsInRange(CUndoManager* undo, int kind, const CLocation& start, const CLocation& end) {
    // The result is the index of the last measure reached, including one that could not be
    // fetched; it stays at the start measure when the loop does not run.
    int lastMeasure = start.m_measure;
    for (int m = start.m_measure; m <= end.m_measure && m < GetMeasureCount(); ++m) {
        lastMeasure = m;
        CTrackMeasure* measure = GetMeasure(m, undo, CreateMissing::No);
        if (!measure) continue;
        // A measure loses its own object only if both of its barlines lie in the range. In a
        // partly covered measure just the slices inside the range and their voice records are
        // cleared.
        const bool whole = CLocation(m, g_sliceZero) >= start && CLocation(m + 1, g_sliceZero) <= end;
        if (whole) measure->ClearAttachedObject(undo, kind);
    }
    forSlices(this, start, end, [&](CTrackMeasureSlice* s) {
        s->ClearAttachedObject(undo, kind);
        for (int v : {kVoiceSingle, kVoiceUpper, kVoiceLower})
            if (CTrackMeasureSliceVoice* r = s->GetVoiceRecord(v, undo, CreateMissing::No))
                r->ClearAttachedObject(undo, kind);
    });
    return lastMeasure;
}

void CTrack::DeleteSliceObjectsOfClass(CUndoManager* undo, const CRuntimeClass* cls, int first, int last) {
    // A negative last index means up to the final measure, and a negative first index is treated
    // as 0.
    if (last < 0) last = GetMeasureCount() - 1;
    for (int m = std::max(first, 0); m <= last && m < GetMeasureCount(); ++m) {
        CTrackMeasure* measure = GetMeasure(m, undo, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext())
            for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
                if (o->IsKindOf(cls)) o->Delete(undo, 1);
    }
}

double CTrack::GetChordOverlapPercentage() const {
    double total = 0;
    double overlap = 0;
    CTrackSliceIterator it;
    it.Init(const_cast<CTrack*>(this), 1);
    while (CTrackMeasureSlice* s = it.Next()) {
        std::int32_t spanStart = 0, spanEnd = 0;
        bool first = true;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            const std::int32_t attack = n->GetAttackTime();
            const std::int32_t release = releaseOf(n);
            if (isAttack(n)) total += release - attack;
            if (first) {
                spanStart = attack;
                spanEnd = release;
            }
            if (!first || !isAttack(n)) {
                const std::int32_t a = std::max(attack, spanStart);
                const std::int32_t b = std::min(release, spanEnd);
                // Common time is counted twice because it belongs to both notes, matching the
                // total, which adds up each note's length. Attacks lasting 0 to 100 and 50 to 150
                // give a total of 200 and an overlap of 2 * 50 = 100, so 50 percent. The first
                // note of the slice is the reference for the others.
                if (b > a) overlap += 2.0 * (b - a);
            }
            first = false;
        }
    }
    return total > 0 ? overlap * 100 / total : 0;
}

// ---------------------------------------------------------------------------
// Lyrics

int CTrack::GetHighestVerse(const CLocation& start, const CLocation& end) const {
    int highest = 0;
    // An end at slice zero covers nothing of its measure, so that measure is left out.
    const int lastMeasure = end.m_slice > g_sliceZero ? end.m_measure : end.m_measure - 1;
    auto* self = const_cast<CTrack*>(this);
    for (int m = start.m_measure; m <= lastMeasure && m < GetMeasureCount(); ++m) {
        CTrackMeasure* measure = self->GetMeasure(m, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) {
            const CLocation at = s->GetLocation();
            if (at < start || !(at < end)) continue;
            if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
                highest = std::max(highest, countVerses(lyric));
        }
    }
    // Turns the count into a zero-based index: -1 without lyrics, 1 for two verses. Callers add 1
    // to get the first free verse.
    return highest - 1;
}

void CTrack::GetLyricsAsText(std::string& out, const CLocation& start, const CLocation& end) const {
    out.clear();
    const int highest = GetHighestVerse(start, end);
    for (int verse = 0; verse <= highest; ++verse) {
        if (verse > 0) out += "\r\n";
        char header[32];
        // Verse numbers are written from 1. The space after the marker makes ImportLyricText read
        // the marker and its number as two separate tokens.
        std::snprintf(header, sizeof header, "Verse>> %i: ", verse + 1);
        out += header;
        forSlices(this, start, end, [&](CTrackMeasureSlice* s) {
            bool decides = false;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n && !decides; n = n->GetNextInSlice())
                decides = isAttack(n) && n->GetVoice() != kVoiceLower;
            // Only slices with an attack outside the lower voice produce output, one entry each,
            // which keeps the text aligned with the notes that can take a pasted syllable.
            if (!decides) return;
            const std::string text = lyricLine(s->FindOrAddEngraveLyric(nullptr, CreateMissing::No), verse);
            // The order of these tests matters. A missing syllable still writes a placeholder,
            // since ImportLyricText uses up one position per token. A line ending in a backslash
            // writes nothing, and a lone backslash is caught by that test before the one for a
            // leading backslash.
            if (text.empty()) {
                out += "<> ";
            } else if (text.back() == '\\') {
            } else if (text.front() == '\\') {
                out += "\n" + text + " ";
            } else if (text.back() == '/') {
                out += text + "\n\n";
            } else {
                if (text.front() == '/') out += "\n\n";
                out += text + " ";
            }
        });
    }
}

bool CTrack::AreAllLyricsAtSongStart(bool& hasLyrics) const {
    hasLyrics = false;
    CTrackSliceIterator it;
    it.Init(const_cast<CTrack*>(this), 1);
    while (CTrackMeasureSlice* s = it.Next()) {
        if (!s->FindOrAddEngraveLyric(nullptr, CreateMissing::No)) continue;
        // On an early false, hasLyrics tells only whether a lyric at the song start was met before
        // the stray one. A true result with hasLyrics false means that the track has no lyrics.
        if (s->GetLocation() != CLocation(0, g_sliceZero)) return false;
        hasLyrics = true;
    }
    return true;
}

void CTrack::MoveStartLyricsToSongText(CUndoManager* undo) {
    CSong* song = GetSong();
    CTrackMeasureSlice* s = FindOrCreateSliceAt(0, g_sliceZero, undo, SliceCreation::None);
    if (!song || !s) return;
    for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects()) {
        if (!o->IsLyric()) continue;
        // The song text is read again for each lyric, so several lyrics at the start are appended
        // one after another, separated by line breaks.
        std::string text = song->GetOtherInformation();
        if (!text.empty()) text += "\r\n";
        song->SetOtherInformation(undo, text + o->GetText());
        o->Delete(undo, 1);
    }
}

int CTrack::ReattachStrayLyrics(CUndoManager* undo, LONG before, LONG after, bool countOnly) {
    // One pass in time order that remembers at most one unmatched slice: either a note waiting for
    // a lyric or a lyric waiting for a note. A slice with both, or with neither, forgets it, so
    // that pairs do not form across it.
    CConductor* conductor = GetConductor();
    int count = 0;
    CTrackMeasureSlice* noteSlice = nullptr;
    LONG noteTick = 0;
    CTrackMeasureSlice* lyricSlice = nullptr;
    LONG lyricTick = 0;
    std::vector<CTrackMeasureSlice*> slices;
    CTrackSliceIterator it;
    it.Init(this, 1);
    // The slices are listed before the main loop, so moving lyrics does not disturb the iterator.
    while (CTrackMeasureSlice* s = it.Next())
        if (s->GetValue().IsNormal()) slices.push_back(s);
    for (CTrackMeasureSlice* s : slices) {
        const LONG tick = conductor->GetTickOfLocation(s->GetLocation());
        const bool lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No) != nullptr;
        bool attack = false;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n && !attack; n = n->GetNextInSlice()) attack = isAttack(n);
        if (lyric && attack) {
            noteSlice = lyricSlice = nullptr;
        } else if (lyric) {
            // Counting covers each lyric on a slice without an attack, whether or not a note is
            // near enough to take it. When lyrics are moved instead, the result stays 0.
            if (countOnly) ++count;
            // The lyric must lie within the window around the preceding note: with a note at 480
            // and an after value of 60, a lyric at 500 moves back to it, while one at 550 waits
            // for the next note.
            if (!countOnly && noteSlice && tick >= noteTick - before && tick <= noteTick + after) {
                s->MoveLyricTo(undo, noteSlice);
                noteSlice = lyricSlice = nullptr;
            } else {
                lyricSlice = s;
                lyricTick = tick;
                noteSlice = nullptr;
            }
        } else if (!attack) {
            noteSlice = lyricSlice = nullptr;
        } else if (lyricSlice) {
            const bool inside = tick >= lyricTick - before && tick <= lyricTick + after;
            // This note is too far from the waiting lyric, so the lyric is given up and the note
            // itself becomes the candidate for a lyric that follows.
            if (!inside) {
                noteSlice = s;
                noteTick = tick;
                lyricSlice = nullptr;
            } else if (!countOnly) {
                lyricSlice->MoveLyricTo(undo, s);
                noteSlice = lyricSlice = nullptr;
            }
        } else {
            noteSlice = s;
            noteTick = tick;
        }
    }
    return count;
}

CTrack* CTrack::FindBestTrackForLyrics(LONG window) {
    CConductor* conductor = GetConductor();
    CTrackList* list = GetTrackList();
    if (!conductor || !list) return this;
    std::vector<LONG> lyrics;
    {
        CTrackSliceIterator it;
        it.Init(this, 1);
        while (CTrackMeasureSlice* s = it.Next())
            if (s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
                lyrics.push_back(conductor->GetTickOfLocation(s->GetLocation()));
    }
    // Lower than a score can realistically be, so the first non-conductor track replaces the
    // fallback. The strict comparison at the end lets the earlier track win a tie.
    long long best = LLONG_MIN;
    CTrack* result = this;
    POSITION pos = nullptr;
    for (CTrack* t = list->GetFirstTrack(pos); t; t = pos ? list->GetNextTrack(pos) : nullptr) {
        if (t->IsConductor()) continue;
        struct SNoteSlice {
            LONG tick;
            int attacks;
        };
        std::vector<SNoteSlice> notes;
        CTrackSliceIterator it;
        it.Init(t, 1);
        while (CTrackMeasureSlice* s = it.Next()) {
            if (!s->GetValue().IsNormal() || !s->GetFirstNote()) continue;
            int attacks = 0;
            s->CountNotes(&attacks);
            notes.push_back(SNoteSlice{conductor->GetTickOfLocation(s->GetLocation()), attacks});
        }
        long long score = 0;
        size_t i = 0, j = 0;
        // Merges the two tick lists, which must both ascend. Each step either pairs a lyric with a
        // note inside the window and uses up both, or drops the earlier of the two at a cost.
        while (i < lyrics.size() || j < notes.size()) {
            if (i < lyrics.size() && j < notes.size()) {
                const LONG lyric = lyrics[i];
                const LONG note = notes[j].tick;
                if (std::labs(note - lyric) <= window) {
                    // A single attack earns the full 720 and a chord of three only 240, which
                    // favours melody lines. A slice with nothing but held pieces costs 720, since
                    // no syllable can begin there.
                    score += notes[j].attacks ? 720 / notes[j].attacks : -720;
                    ++i;
                    ++j;
                } else if (note < lyric - window) {
                    score -= 720;
                    ++j;
                } else {
                    score -= 720;
                    ++i;
                }
            } else if (i < lyrics.size()) {
                score -= 720;
                ++i;
            } else {
                // Notes after the last lyric cost less than unmatched notes between lyrics, so
                // music going on after the singing weighs lightly against a track.
                score -= 120;
                ++j;
            }
        }
        if (score > best) {
            best = score;
            result = t;
        }
    }
    return result;
}

namespace {

// Must agree with the header written by GetLyricsAsText, or exported verses would be imported as
// plain syllables.
constexpr char kVerseMarker[] = "Verse>>";
constexpr char kEmptySyllable[] = "<>";

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> splitLyricTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!token.empty()) tokens.push_back(std::move(token));
            // A moved-from string has an unspecified value, so it is cleared before reuse. Runs of
            // blanks yield no empty tokens.
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
}

// A verse label such as "2:" carries the verse's first syllable when text
// follows its colon ("2:Hap-").
bool syllableOfVerseLabel(const std::string& label, std::string& syllable) {
    const char* begin = label.c_str();
    char* end = nullptr;
    (void)std::strtol(begin, &end, 0);
    // The number is only recognised, not used, as verses are numbered by the order of their
    // markers. For "2:Hap-" the syllable is "Hap-"; "2:" has nothing after the colon and "Hap:"
    // has no number, so both return false.
    if (end == begin || *end != ':' || end[1] == '\0') return false;
    syllable = end + 1;
    return true;
}

// A pasted syllable goes to the attack of a played note outside the lower
// voice, never to a piece tied on from an earlier slice.
bool takesPastedSyllable(const CTrackMeasureSlice* s) {
    if (!s->GetValue().IsNormal()) return false;
    for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
        if (isAttack(n) && n->GetVoice() != kVoiceLower) return true;
    return false;
}

// Unlike takesPastedSyllable, this accepts an attack in any voice and on any kind of slice.
bool hasAttack(const CTrackMeasureSlice* s) {
    for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
        if (isAttack(n)) return true;
    return false;
}

}  // namespace

int CTrack::ImportLyricText(CUndoManager* undo, const std::string& text, const CLocation& from, const CLocation& to) {
    const std::vector<std::string> tokens = splitLyricTokens(text);
    auto firstPosition = [&]() -> CTrackMeasureSlice* {
        // The end is inclusive for a verse's first syllable, so a range whose start and end are
        // the same note still takes one. The search for later positions stops before the end.
        for (CTrackMeasureSlice* s = FindSliceAtOrAfter(from); s && !(s->GetLocation() > to); s = GetNextSlice(s))
            if (takesPastedSyllable(s)) return s;
        return nullptr;
    };
    // After the first syllable a verse goes on at the next note before the
    // range's end, or at a lyric already standing between the notes.
    auto nextPosition = [&](CTrackMeasureSlice* s) -> CTrackMeasureSlice* {
        for (s = GetNextSlice(s); s && s->GetLocation() < to; s = GetNextSlice(s))
            if (takesPastedSyllable(s) ||
                (s->GetValue().IsNormal() && s->FindOrAddEngraveLyric(nullptr, CreateMissing::No)))
                return s;
        return nullptr;
    };

    // Pasted verses go below those already in the range: with two verses present the highest index
    // is 1 and the first pasted verse gets index 2.
    int verse = GetHighestVerse(from, to) + 1;
    bool markerSeen = false;
    bool verseStarts = true;
    // Set when a verse has run out of positions; its remaining syllables are then ignored until
    // the next marker starts another verse.
    bool dropping = false;
    CTrackMeasureSlice* position = nullptr;
    std::vector<std::pair<CTrackMeasureSliceEngrave*, CTextLineEdits>> edits;
    std::unordered_map<CTrackMeasureSlice*, size_t> editIndex;
    for (size_t i = 0; i < tokens.size();) {
        std::string syllable = tokens[i++];
        if (startsWith(syllable, kVerseMarker)) {
            // A marker with no label after it ends the import, keeping the edits gathered so far.
            if (i >= tokens.size()) break;
            const std::string label = tokens[i++];
            // Text before the first marker is the same verse: the marker starts it again.
            if (markerSeen) ++verse;
            markerSeen = true;
            verseStarts = true;
            dropping = false;
            // A bare label is used up here and the next token is the verse's first syllable. If
            // the label carries a syllable, that text replaces the marker and goes through the
            // steps below.
            if (!syllableOfVerseLabel(label, syllable)) continue;
        } else if (dropping) {
            continue;
        }
        // The placeholder becomes an empty line but still takes up a position, so the syllables
        // after it stay under their own notes.
        if (startsWith(syllable, kEmptySyllable)) syllable.clear();
        if (verseStarts) {
            verseStarts = false;
            position = firstPosition();
            if (!position) break;
        } else {
            position = nextPosition(position);
            if (!position) {
                dropping = true;
                continue;
            }
        }
        // Maps a slice to an index in the edit list, not to a pointer, because the list may move
        // its elements as it grows. Later verses reaching the same slice reuse the edit begun by
        // the first.
        auto [entry, added] = editIndex.try_emplace(position, edits.size());
        if (added) {
            CTrackMeasureSliceEngrave* lyric = position->FindOrAddEngraveLyric(undo, CreateMissing::Yes);
            edits.emplace_back(lyric, CTextLineEdits(lyric->GetText()));
        }
        edits[entry->second].second.Set(verse, syllable);
        // Only a first syllable can stand exactly at the range end; nothing may follow it in that
        // verse.
        if (!(position->GetLocation() < to)) dropping = true;
    }
    // Each lyric's text is written once, so that many verses on one note stay linear.
    for (auto& [lyric, lines] : edits) lyric->SetText(undo, lines.Text());
    return 1;
}

// Moves one verse a note onwards by carrying each note's old text to the next note walked.
// Shifting "Hap-", "py", "day" to the right leaves the first note blank, puts "Hap-" and "py" on
// the second and third, and "day" on the first note past the range.
void CTrack::ShiftLyrics(CUndoManager* undo, bool right, CLocation& from, CLocation& to, int verse) {
    std::string previous;
    bool first = true;
    bool second = false;
    bool passed = false;
    for (CTrackMeasureSlice* s = right ? FindSliceAtOrAfter(from) : FindSliceAtOrBefore(to); s;
         s = right ? GetNextSlice(s) : FindSliceBefore(s)) {
        if (!hasAttack(s)) continue;
        const CLocation at = s->GetLocation();
        // Set before the copy but tested after it, so that one note beyond the range is still
        // written and receives the last syllable.
        passed = passed || (right ? at > to : at < from);
        std::string current;
        CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(undo, CreateMissing::No);
        if (lyric)
            current = lyric->GetText();
        else
            lyric = s->FindOrAddEngraveLyric(undo, CreateMissing::Yes);
        // The whole previous text is carried along, but only the chosen verse is copied, so other
        // verses stay in place. The current text was saved above, before this overwrites it.
        lyric->CopyLineFrom(undo, previous, verse, verse);
        // A lyric was created even where there may be nothing to write; this removes one that ends
        // up blank.
        lyric->DeleteIfBlank(undo);
        previous = std::move(current);
        // The range comes back from the second note walked to the note that
        // took the range's last syllable.
        if (first) {
            first = false;
            second = true;
        } else if (second) {
            (right ? from : to) = at;
            second = false;
        }
        if (passed) {
            (right ? to : from) = at;
            break;
        }
    }
}

bool CTrack::AppendLyricVersesFrom(CUndoManager* undo, CTrack* source, int sourceFirstMeasure, const CLocation& from,
                                   const CLocation& to) {
    if (!source) return false;
    const int base = GetHighestVerse(from, to) + 1;
    // Maps target measures to source measures: pasting to measure 10 from source measure 2 gives
    // 8, so target measure 12 reads source measure 4. Indices outside the source are skipped.
    const int offset = from.m_measure - sourceFirstMeasure;
    bool found = false;
    for (int m = from.m_measure; m <= to.m_measure; ++m) {
        const int sourceIndex = m - offset;
        if (sourceIndex < 0 || sourceIndex >= source->GetMeasureCount()) continue;
        CTrackMeasure* sourceMeasure = source->GetMeasure(sourceIndex, nullptr, CreateMissing::No);
        for (CTrackMeasureSlice* s = sourceMeasure ? sourceMeasure->GetFirstSlice() : nullptr; s; s = s->GetNext()) {
            // The source slice is judged by where it will land, so the range applies to the
            // target; both of its ends are inclusive.
            const CLocation at(m, s->GetValue());
            if (at < from) continue;
            if (at > to) break;
            for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects()) {
                if (!o->IsLyric()) continue;
                found = true;
                // Text and verse count are taken before the target is touched, so copying within
                // one track does not pick up lines just added to the same lyric.
                const std::string text = o->GetText();
                const int verses = countVerses(o);
                CTrackMeasureSlice* target =
                    GetMeasure(m, undo, CreateMissing::Yes)->FindOrCreateSlice(s->GetValue(), undo, CreateMissing::Yes);
                CTrackMeasureSliceEngrave* lyric = target->FindOrAddEngraveLyric(undo, CreateMissing::Yes);
                // The base was fixed before the first copy, so source verse 0 lands on the same
                // line throughout: with two verses already present, verses 0 and 1 become 2 and 3.
                for (int j = 0; j < verses; ++j) lyric->CopyLineFrom(undo, text, j, base + j);
            }
        }
    }
    return found;
}

bool GetAverageAttackAt(const CLocation& location, const std::vector<CTrack*>& tracks, LONG& average) {
    // Summed in 64 bits so that many large attack times do not overflow.
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (CTrack* track : tracks) {
        CTrackMeasureSlice* s = track ? track->GetSliceAtLocation(location, nullptr, SliceCreation::None) : nullptr;
        if (!s) continue;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (!isAttack(n)) continue;
            sum += n->GetAttackTime();
            ++count;
        }
    }
    // The division drops the fraction: attacks at 1000 and 1003 average 1001. With no attack the
    // average is 0, and the false result tells this apart from a real average of 0.
    average = count ? static_cast<LONG>(sum / count) : 0;
    return count != 0;
}

}  // namespace KE
