/*
 * Keeps, for each class of written duration, how many ticks a note's played end lies from its
 * written end. Offsets come from the defaults, from SetOffset or from the averages that Learn
 * takes over real notes, and ApplyToNote turns them back into note-off times. The region methods
 * share one walk over the score, which pairs each written note with its event, and then learn from
 * or change what it found.
 */
#include "scrivel/events/NoteDurationAdjustmentTable.h"

#include <algorithm>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CNoteDurationAdjustmentTable, CObject, VERSIONABLE_SCHEMA | 600)

namespace {
// Inclusive upper bounds in ticks, in rising order. Even indexes serve all durations and odd ones
// only tuplets, so ClassOf depends on both the order and the alternation.
constexpr std::int32_t kBounds[CNoteDurationAdjustmentTable::kClassCount] = {30,  40,  60,  80,  120,  160, 240,
                                                                             320, 480, 640, 960, 1280, 1920};
// One offset per bound above; negative values end a note before its written end.
constexpr std::int32_t kDefaults[CNoteDurationAdjustmentTable::kClassCount] = {-3,  -5,  -7,  -7,  -7,  -7, -7,
                                                                               -11, -15, -22, -30, -45, -60};
}  // namespace

void CNoteDurationAdjustmentTable::SetDefaults() { std::copy(std::begin(kDefaults), std::end(kDefaults), m_offsets); }

void CNoteDurationAdjustmentTable::CopyTable(const CNoteDurationAdjustmentTable& other) {
    std::copy(std::begin(other.m_offsets), std::end(other.m_offsets), m_offsets);
}

// The offsets are stored in class order without a count, so adding or reordering classes would
// change the stored layout.
void CNoteDurationAdjustmentTable::Serialize(CArchive& ar) {
    for (std::int32_t& offset : m_offsets) {
        if (ar.IsStoring())
            ar << offset;
        else
            offset = ar.ReadLong();
    }
}

// An index outside the table is moved to the nearest class: -1 gives 30 and 99 gives 1920.
std::int32_t CNoteDurationAdjustmentTable::ClassBound(int durationClass) {
    return kBounds[std::clamp(durationClass, 0, kClassCount - 1)];
}

// Takes the first bound that is not below the duration. A plain 300 passes over the tuplet bound
// 320 and lands in class 8 (480), while a tuplet of 300 gets class 7. A duration that cannot be
// factored counts as a tuplet, and one above 1920 gets the last class.
int CNoteDurationAdjustmentTable::ClassOf(std::int32_t duration) {
    LONG level = 0, dots = 0, tuplet = 0;
    const bool plain = FactorTupletRatio(duration, level, dots, tuplet);
    const bool isTuplet = tuplet != 0 || !plain;
    for (int c = 0; c < kClassCount; ++c) {
        if ((c & 1) && !isTuplet) continue;
        if (kBounds[c] >= duration) return c;
    }
    return kClassCount - 1;
}

int CNoteDurationAdjustmentTable::SetOffset(std::int32_t duration, std::int32_t offset, std::int32_t* values) {
    // The adjusted duration must be at least one tick: for 30 with an offset of -40, -29 is
    // stored.
    if (duration + offset < 1) offset = 1 - duration;
    const int c = ClassOf(duration);
    m_offsets[c] = offset;
    // The caller's array is shifted by one, so it needs kClassCount + 1 elements; element 0 is
    // left alone.
    if (values) values[c + 1] = offset;
    return c;
}

void CNoteDurationAdjustmentTable::Learn(const std::vector<SNoteTiming>& notes, std::int32_t* values) {
    std::int64_t sums[kClassCount] = {};
    int counts[kClassCount] = {};
    for (const SNoteTiming& note : notes) {
        const int c = ClassOf(note.writtenDuration);
        sums[c] += std::int64_t(note.playedEnd) - note.writtenEnd;
        ++counts[c];
    }
    for (int c = 0; c < kClassCount; ++c) {
        // The mean drops its fraction towards zero: differences of -10 and -15 give -12. A class
        // without notes keeps its old offset, which is still reported to the caller.
        if (counts[c]) m_offsets[c] = std::int32_t(sums[c] / counts[c]);
        if (values) values[c + 1] = m_offsets[c];
    }
}

// With an offset of -7 a written end of 480 becomes 473, but a note starting at 475 ends at 476. A
// note without a note-off is left as it is.
void CNoteDurationAdjustmentTable::ApplyToNote(CUndoManager* undo, CEventNoteOn* note, std::int32_t writtenDuration,
                                               std::int32_t writtenEnd) const {
    if (!note || !note->GetNoteOff()) return;
    // A note played late could otherwise end before it starts.
    const std::int32_t end = std::max(writtenEnd + GetOffset(writtenDuration), note->GetTick() + 1);
    note->SetNoteOffTime(undo, end, true);
}

namespace {

struct SRegionNote {
    CEventNoteOn* event;
    CNoteDurationAdjustmentTable::SNoteTiming timing;
};

// The attacks of the region's written notes, track by track in staff order.
std::vector<SRegionNote> CollectRegionNotes(CStaffArrangement* part, CTrack* track, CTrack* lastTrack,
                                            const CLocation& from, const CLocation& to) {
    std::vector<SRegionNote> notes;
    if (!part || !track) return notes;
    // The first track's conductor converts the locations of all tracks in the region.
    CConductor* conductor = track->GetConductor();
    if (!conductor) return notes;
    bool started = false;
    POSITION pos = nullptr;
    for (CStaffDescription* staff = part->GetFirstStaffDescription(pos, true); staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        CTrack* considered = staff->GetTrack();
        if (!considered) continue;
        if (considered == track) started = true;
        if (!started) continue;
        const int last = std::min<int>(int(to.m_measure), considered->GetMeasureCount() - 1);
        for (int m = std::max<int>(0, int(from.m_measure)); m <= last; ++m) {
            // Looking must not change the score, so a measure that does not exist is passed over
            // and not created.
            CTrackMeasure* measure = considered->GetMeasure(m, nullptr, CreateMissing::No);
            for (CTrackMeasureSlice* slice = measure ? measure->GetFirstSlice() : nullptr; slice;
                 slice = slice->GetNext()) {
                const CLocation at = slice->GetLocation();
                // The start of the region belongs to it and the end does not, so neighbouring
                // regions never share a slice.
                if (at < from || !(at < to)) continue;
                for (CTrackMeasureNote* note : slice->GetNotes()) {
                    CEventNoteOn* event = note->GetEvent();
                    // Later pieces of a split or tied note are left out, so that one attack is
                    // learned from or adjusted once.
                    if (!event || note->GetPrevPiece() || note->IsTieContinuation()) continue;
                    // The start comes from the written position, not from the event, so an early
                    // or late attack does not affect the duration class.
                    const std::int32_t start = conductor->GetTickOfLocation(at);
                    const std::int32_t end = conductor->GetTickOfLocation(note->GetEndLocation());
                    notes.push_back({event, {end - start, end, event->GetEndTime()}});
                }
            }
        }
        // Without a last track only the starting one is covered. If the last track stands before
        // it in staff order, the walk runs on to the final staff.
        if (considered == lastTrack || !lastTrack) break;
    }
    return notes;
}

}  // namespace

void CNoteDurationAdjustmentTable::LearnFromRegion(CStaffArrangement* part, CTrack* track, CTrack* lastTrack,
                                                   const CLocation& from, const CLocation& to, std::int32_t* values) {
    std::vector<SNoteTiming> timings;
    for (const SRegionNote& note : CollectRegionNotes(part, track, lastTrack, from, to)) timings.push_back(note.timing);
    Learn(timings, values);
}

// The notes and their written times are all collected before the first note-off moves, so the
// changes cannot disturb the walk.
void CNoteDurationAdjustmentTable::ApplyToRegion(CUndoManager* undo, CStaffArrangement* part, CTrack* track,
                                                 CTrack* lastTrack, const CLocation& from, const CLocation& to) const {
    for (const SRegionNote& note : CollectRegionNotes(part, track, lastTrack, from, to))
        ApplyToNote(undo, note.event, note.timing.writtenDuration, note.timing.writtenEnd);
}

}  // namespace KE
