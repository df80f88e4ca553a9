// Editing a region of one track: clearing it, copying a region of another
// track (of this song or the clipboard) into it, inserting and removing time
// and whole measures, and key signatures over a range of measures. A track
// holds its music twice, as events by ticks and as engraved notes by
// locations; every operation keeps both in step and cuts tied notes at the
// region's edges, so that nothing outside the region changes.
#include <algorithm>
#include <map>
#include <vector>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureSpanningObject.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// A slice past every measure's end: "to the end of the measure".
const CSlice kBeyondMeasureEnd = CSlice::FromTicks(15360);

// Null for a track without a song; the editing methods pass that on as their undo manager.
CUndoManager* activeManager(const CTrack* track) {
    CSong* song = track ? track->GetSong() : nullptr;
    return song ? song->GetActiveUndoManager() : nullptr;
}

// Found from two start ticks, so for the last measure the conductor is asked for the start of the
// one after it.
LONG measureLength(const CConductor* conductor, int index) {
    return conductor->GetMeasureStartTick(index + 1) - conductor->GetMeasureStartTick(index);
}

// A location at (or past) its measure's barline as the start of the next measure.
CLocation atBarlineAsNextStart(const CConductor* conductor, const CLocation& location) {
    // Special slices have no tick position to compare and pass through unchanged. In a measure of
    // 1920 ticks, slice 1920 of measure 3 becomes the start of measure 4, while slice 1919 stays
    // as it is.
    if (!location.m_slice.IsNormal()) return location;
    if (location.m_slice.ToTicks() >= measureLength(conductor, location.m_measure))
        return conductor->GetLocationOfTick(conductor->GetTickOfLocation(location));
    return location;
}

// The start of the measure after the track's last one.
CLocation pastLastMeasure(const CTrack* track) { return CLocation(track->GetMeasureCount(), g_sliceZero); }

// The slice at the measure's start, holding a piece of every note sounding
// into it: the copied pieces follow the source's barlines, not these.
void linkMeasureStart(CUndoManager* undo, CTrackMeasure* measure) {
    measure->EnsureFirstSlice(undo);
    measure->FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes)->CarrySoundingNotes(undo);
}

// Without a filter both flags stay 0.
SSliceContentFilter sliceFilterFor(const CEventCopyFilter* filter) {
    SSliceContentFilter f;
    f.wholeContent = filter && filter->conductorSlices ? 1 : 0;
    f.chordNamesOnly = filter && filter->conductorChordNames ? 1 : 0;
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cutting and joining notes at a location

void CTrack::SplitNotesAt(CUndoManager* undo, const CLocation& location, CSplitNoteRecord* record,
                          CListTieReConnect* ties) {
    if (IsConductor()) return;
    CConductor* conductor = GetConductor();
    if (!conductor) return;
    const CLocation at = atBarlineAsNextStart(conductor, location);
    // A region that ends at the end of the track has nothing beyond it to cut: with 8 measures,
    // the location at the start of measure 8 returns here.
    if (at.m_measure < 0 || at.m_measure >= GetMeasureCount()) return;
    CTrackMeasure* measure = GetMeasure(at.m_measure, undo, CreateMissing::No);
    if (!measure) return;
    // Cutting needs a slice at the location, so one is made even where no slice stood before. A
    // measure that does not exist holds no notes and is not created.
    CTrackMeasureSlice* slice = measure->FindOrCreateSlice(at.m_slice, undo, CreateMissing::Yes,
                                                           /*carrySoundingNotes=*/true);
    // A slice that was there already may not hold a piece of every note sounding through it.
    slice->CarrySoundingNotes(undo);
    // The record receives the separated pairs, which RejoinSplitNotes can later tie again. With a
    // null record the cut is permanent apart from undo.
    slice->DisconnectTies(undo, record, ties);
}

// Reverses the cuts that SplitNotesAt noted in the record. Both notes of each pair must still
// exist.
void CTrack::RejoinSplitNotes(CUndoManager* undo, const CSplitNoteRecord& record) {
    for (const SSplitNotePair& pair : record) {
        pair.later->PrepareModify(undo);
        const CLocation start = pair.later->GetStartLocation();
        // The two pieces must meet before they are joined. An end can be written as the barline of
        // its own measure while the start names the next measure, and these compare as different.
        if (pair.earlier->GetEndLocation() != start) pair.earlier->SetEndLocation(undo, start, 0, nullptr);
        CNoteChainOperations::Get().JoinTiedPiece(undo, pair.later, pair.earlier, false);
    }
}

// ---------------------------------------------------------------------------
// Clearing

void CTrack::ClearRegion(CUndoManager* undo, const CEventCopyFilter* filter, const CLocation& start,
                         const CLocation& end, bool keepState) {
    CConductor* conductor = GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    // Both edges are needed twice: as ticks for the event stream and as locations for the
    // measures.
    const LONG startTick = conductor->GetTickOfLocation(start);
    const LONG endTick = conductor->GetTickOfLocation(end);
    if (filter && filter->kind == CEventCopyFilter::Kind::ValueEvents) {
        if (m_pEventStream)
            m_pEventStream->DeleteEventsOfKindInRange(undo, filter->eventClass, filter->number, startTick, endTick);
        // A filter that names an event class concerns the stream alone, so notes and slices stay
        // untouched.
        if (filter->eventClass) return;
    }
    // Both cuts come before the clearing. A note held across an edge is thereby divided there, and
    // only its inner part lies in the region.
    SplitNotesAt(undo, start, nullptr, nullptr);
    SplitNotesAt(undo, end, nullptr, nullptr);

    const SSliceContentFilter slices = sliceFilterFor(filter);
    // The region may end past the last measure. The end measure is then never reached in the loop,
    // and the last existing one is cleared to its own end.
    const int last = std::min<int>(end.m_measure, GetMeasureCount() - 1);
    for (int i = start.m_measure; i <= last; ++i) {
        CTrackMeasure* measure = GetMeasure(i, undo, CreateMissing::No);
        if (!measure) continue;
        // Only the edge measures are cleared in part. From measure 2, slice 480, to measure 4,
        // slice 960: measure 2 is cleared from 480 on, measure 3 entirely, and measure 4 from 0 to
        // 960.
        const CSlice from = i == start.m_measure ? start.m_slice : g_sliceZero;
        const CSlice to = i == end.m_measure ? end.m_slice : kBeyondMeasureEnd;
        measure->ClearRegion(undo, from, to, IsConductor() && !filter ? nullptr : &slices);
    }
    // Without a filter the stream's events are not deleted here; callers that want notes and
    // events cleared together pass an AllEvents filter, as InsertTime and DeleteTime do.
    if (filter && filter->kind == CEventCopyFilter::Kind::AllEvents && m_pEventStream)
        m_pEventStream->DeleteRange(undo, startTick, endTick, false, keepState);
    ShiftEngravedObjects(undo, start, end, 0);
}

void CTrack::ClearRegionUndoable(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end) {
    ClearRegion(activeManager(this), filter, start, end, true);
}

// ---------------------------------------------------------------------------
// Copying

int CTrack::ComputeCopySegments(CTrack* source, const CLocation& sourceStart, const CLocation& sourceEnd, LONG shift,
                                std::vector<SCopySegment>& out) {
    // Divides the source range so that each segment lies within one source measure and one
    // destination measure, since the two conductors may place their barlines differently. Here d
    // is the tick inside the current source measure and base is the tick where that measure
    // starts.
    out.clear();
    CConductor* from = source->GetConductor();
    CConductor* to = GetConductor();
    if (!from || !to) KE_INTERNAL_ERROR();
    LONG d = sourceStart.m_slice.ToTicks();
    LONG base = from->GetMeasureStartTick(sourceStart.m_measure);
    for (int i = sourceStart.m_measure; i <= sourceEnd.m_measure; ++i) {
        const LONG len = measureLength(from, i);
        // Measures past the end of the source track give no segments.
        if (i < source->GetMeasureCount()) {
            const LONG last = i == sourceEnd.m_measure ? sourceEnd.m_slice.ToTicks() : len;
            // When the range ends exactly on a barline, the end measure has nothing remaining and
            // adds no segment.
            LONG remaining = last - d;
            while (remaining > 0) {
                CLocation point = to->GetLocationOfTick(d + base + shift);
                LONG at = point.m_slice.ToTicks();
                // A point on the barline moves to the next measure's start. Otherwise room would
                // be 0, the segment would be empty and the loop would not advance.
                if (at >= measureLength(to, point.m_measure)) {
                    point = CLocation(point.m_measure + 1, g_sliceZero);
                    at = 0;
                }
                const LONG room = measureLength(to, point.m_measure) - at;
                // The segment ends at whichever barline comes first. A source measure of 3840
                // ticks copied with shift 0 into measures of 2880 gives 0 to 2880 in measure 0,
                // then 2880 to 3840 at 0 to 960 in measure 1.
                const LONG h = std::min(remaining, room);
                out.push_back(SCopySegment{CLocation(i, CSlice::FromTicks(d)), CLocation(i, CSlice::FromTicks(d + h)),
                                           point, CLocation(point.m_measure, CSlice::FromTicks(at + h))});
                d += h;
                remaining -= h;
            }
        }
        base += len;
        // Only the first measure starts at the range's own slice.
        d = 0;
    }
    return static_cast<int>(out.size());
}

void CTrack::CopyRegion(CUndoManager* undo, const CEventCopyFilter* filter, CTrack* source,
                        const SCopyRegionOptions& options, const CLocation& sourceStart, const CLocation& sourceEnd,
                        const CLocation& destination) {
    // Source and destination may follow different conductors, so source locations are converted
    // with one and destination locations with the other.
    CConductor* from = source ? source->GetConductor() : nullptr;
    CConductor* to = GetConductor();
    if (!from || !to) KE_INTERNAL_ERROR();
    const LONG startTick = from->GetTickOfLocation(sourceStart);
    const LONG endTick = from->GetTickOfLocation(sourceEnd);
    const LONG destinationTick = to->GetTickOfLocation(destination);

    if (filter && filter->kind == CEventCopyFilter::Kind::ValueEvents) {
        // A value-event copy touches only the streams: no notes are copied, no measures added and
        // no source notes cut.
        if (m_pEventStream && source->GetEventStream())
            m_pEventStream->CopyContinuousEvents(undo, filter->eventClass, filter->number, source->GetEventStream(),
                                                 startTick, endTick, destinationTick, 0, 0, 0, 0, true, options.ramp);
        return;
    }
    // An empty range is an error here, not a quiet return, so callers must test for it first, as
    // InsertTime and DeleteTime do with the tail.
    if (!(endTick > startTick) || !sourceStart.m_slice.IsNormal() || !sourceEnd.m_slice.IsNormal() ||
        !destination.m_slice.IsNormal())
        KE_INTERNAL_ERROR();

    // The distance in ticks for everything copied. From tick 7680 to 3840 it is -3840, so an event
    // at 9600 lands at 5760.
    const LONG shift = destinationTick - startTick;
    CLocation destinationEnd = to->GetLocationOfTick(endTick + shift);
    // A copy into the conductor track counts only the measures that track already has, so its end
    // adds none.
    if (IsConductor() && destinationEnd > pastLastMeasure(this)) destinationEnd = pastLastMeasure(this);

    // The conductor grows by the measures the copy needs, and no more.
    const int needed = destinationEnd.m_measure + (destinationEnd.m_slice.IsZero() ? 0 : 1);
    if (to->GetMeasureCount() < needed) {
        // The new measures take their meter from the source's conductor, at the index of the
        // destination's last measure or at the source's last if that is shorter. With 8
        // destination and 5 source measures, source measure 4 is read.
        const int index = std::max(0, to->GetMeasureCount() - 1);
        const CMeterDef meter = from->GetMeter(std::min(index, from->GetMeasureCount() - 1));
        const CMeterDef grouping = from->GetBeatGrouping(std::min(index, from->GetMeasureCount() - 1));
        to->AddMeasures(undo, meter, grouping, needed, FinalBarline::MovesToEnd);
    }

    // The source is cut at the region's edges for the copy and joined again after it.
    CUndoManager* sourceUndo = activeManager(source);
    // The source may belong to another song, so its temporary cuts go to that song's undo manager.
    // They are made before the events and segments are copied, so that both copies see notes
    // already divided at the edges.
    CSplitNoteRecord atStart, atEnd;
    source->SplitNotesAt(sourceUndo, sourceStart, &atStart, nullptr);
    source->SplitNotesAt(sourceUndo, sourceEnd, &atEnd, nullptr);

    CEventCopyMap copies;
    if (m_pEventStream && source->GetEventStream())
        m_pEventStream->CopyRange(undo, nullptr, source->GetEventStream(), false, startTick, endTick, destinationTick,
                                  &copies);
    // Pairs each source event with its copy. The measures receive it so that copied pieces can be
    // matched to copied events; without streams it is empty.
    std::map<CMidiEvent*, CMidiEvent*> events(copies.begin(), copies.end());

    // The notes' written ends always follow the shift (a copy that kept the
    // source's ends would leave its pieces pointing into the source's measures).
    const int noteCopy = 1;
    const SSliceContentFilter slices = sliceFilterFor(filter);
    std::vector<SCopySegment> segments;
    ComputeCopySegments(source, sourceStart, sourceEnd, shift, segments);
    for (const SCopySegment& segment : segments) {
        // A missing source measure is created too, so copying can add to the source track.
        CTrackMeasure* src = source->GetMeasure(segment.sourceStart.m_measure, sourceUndo, CreateMissing::Yes);
        CTrackMeasure* dst = GetMeasure(segment.destinationStart.m_measure, undo, CreateMissing::Yes);
        if (!src || !dst) KE_INTERNAL_ERROR();
        // Clef and key belong to a whole measure, so normally they are copied only by a segment
        // that begins at a destination barline. A copy starting at slice 480 leaves that measure's
        // own clef and key alone. Despite its name, the option also covers keys.
        if (options.clefsEverywhere || segment.destinationStart.m_slice.IsZero()) {
            if (options.copyClefs) dst->CopyClefFrom(undo, src);
            if (options.copyKeys) dst->CopyKeyFrom(undo, src);
        }
        dst->CopyRegionFrom(undo, src, filter ? &slices : nullptr, noteCopy, segment.sourceStart.m_slice,
                            segment.sourceEnd.m_slice, segment.destinationStart.m_slice, segment.destinationEnd.m_slice,
                            shift, events, options.verse);
        linkMeasureStart(undo, dst);
    }
    // When the copy ends on a barline, the measure that begins there is not entered: an end at
    // measure 5, slice 0, gives 4, while slice 240 gives 5.
    const int lastStarted = destinationEnd.m_slice.IsZero() ? destinationEnd.m_measure - 1 : destinationEnd.m_measure;
    // Covers every later measure the copy enters, including any that no segment reached, so that
    // notes held over their barlines continue there.
    for (int m = destination.m_measure + 1; m <= lastStarted; ++m)
        if (CTrackMeasure* measure = GetMeasure(m, undo, CreateMissing::Yes)) linkMeasureStart(undo, measure);

    // Copied notes that found no engraved piece do not stay.
    for (const auto& [original, copy] : events) {
        if (!copy->IsNoteOn()) continue;
        auto* on = static_cast<CEventNoteOn*>(copy);
        // A copy with an engraved piece is kept, and one no longer in a stream needs no removal.
        if (on->GetFirstPiece() || !on->GetStream()) continue;
        on->Unpair(undo);
        on->Delete(undo);
    }

    // Rejoined only after all segments are copied, because the copying relies on the cuts.
    source->RejoinSplitNotes(sourceUndo, atStart);
    source->RejoinSplitNotes(sourceUndo, atEnd);
    if (m_pEventStream) m_pEventStream->DeleteUnpairedNotes(undo);
    CopyAttachedObjects(undo, source, sourceStart, sourceEnd, shift);
    CopyEngravedSpanningObjects(undo, source, sourceStart, sourceEnd, shift, options.skipOffset);
}

void CTrack::LinkToSourceTrack(CUndoManager* undo, CTrack* source) {
    // A null source removes the link and leaves the track's settings as they are.
    PrepareModify(undo);
    m_pSourceTrack = source;
    if (source) CopyTrackSettings(undo, source, 0, 0);
}

// ---------------------------------------------------------------------------
// Inserting and deleting time

namespace {

// Everything from the location on, notes and events alike, moved by a copy:
// the end of the track's measures or of its last event, whichever is later.
CLocation trackTail(CTrack* track, const CLocation& from, LONG extra) {
    CConductor* conductor = track->GetConductor();
    CLocation tail = pastLastMeasure(track);
    // For the conductor track the tail goes further by the extra ticks: InsertTime passes the
    // inserted length, DeleteTime 0.
    if (track->IsConductor()) tail = conductor->GetLocationOfTick(conductor->GetTickOfLocation(tail) + extra);
    // One tick past the last event, so that the event itself lies before the tail: an event at
    // 7680 gives a tail at 7681.
    const CLocation lastEvent = conductor->GetLocationOfTick(track->GetLastEventTick() + 1);
    if (lastEvent > tail) tail = lastEvent;
    // Never earlier than the start, so callers can tell by comparing the two whether there is
    // anything to move.
    return tail > from ? tail : from;
}

// Clefs and keys travel with the music, but only where a segment starts at a barline, since
// clefsEverywhere is off.
SCopyRegionOptions movingCopy() {
    SCopyRegionOptions o;
    o.copyClefs = true;
    o.copyKeys = true;
    o.clefsEverywhere = false;
    o.verse = -1;
    o.skipOffset = 0;
    o.ramp = true;
    return o;
}

}  // namespace

// Moves the rest of the track later by way of a scratch track, because old and new positions
// overlap. With start 3840 and end 5760, everything from 3840 on is copied to the scratch track at
// the same ticks, cleared here and copied back from 5760. An empty or reversed range changes
// nothing.
void CTrack::InsertTime(const CLocation& start, const CLocation& end, bool removeTrailing) {
    CUndoManager* undo = activeManager(this);
    CConductor* conductor = GetConductor();
    if (!conductor || !m_pTrackList) KE_INTERNAL_ERROR();
    const LONG length = conductor->GetTickOfLocation(end) - conductor->GetTickOfLocation(start);
    if (length <= 0) return;
    const CLocation tail = trackTail(this, start, length);
    // Events move with the notes, so the clear takes them too.
    CEventCopyFilter all;
    CTrack* scratch = nullptr;
    if (tail > start) {
        scratch = m_pTrackList->AddTrack(undo, Placement::After, nullptr);
        if (!scratch) KE_INTERNAL_ERROR();
        scratch->CopyRegion(undo, nullptr, this, movingCopy(), start, tail, start);
    }
    std::vector<BYTE> pitches;
    // Collected before the clearing, which cuts and removes the very notes being asked about.
    if (!IsConductor()) CollectPitchesOverlapping(start, end, pitches);
    // Clears to the later of the tail and the last barline, so no old music remains under the copy
    // that follows.
    ClearRegion(undo, &all, start, tail > pastLastMeasure(this) ? tail : pastLastMeasure(this), true);
    if (scratch) {
        CopyRegion(undo, nullptr, scratch, movingCopy(), start, tail, end);
        m_pTrackList->DeleteTrack(undo, scratch);
    }
    // Runs after the music is back, since it looks for the moved notes at the end location.
    if (!IsConductor()) BridgeInsertedTime(undo, start, end, pitches);
    (void)removeTrailing;  // the conductor keeps its measures: trailing empty ones are the user's to remove
}

void CTrack::DeleteTime(const CLocation& start, const CLocation& end) {
    CUndoManager* undo = activeManager(this);
    CConductor* conductor = GetConductor();
    if (!conductor || !m_pTrackList) KE_INTERNAL_ERROR();
    if (!(end > start)) return;
    // Only what follows the removed range has to be kept. If nothing does, no scratch track is
    // made and the clearing alone does the work.
    const CLocation tail = trackTail(this, end, 0);
    CEventCopyFilter all;
    CTrack* scratch = nullptr;
    if (tail > end) {
        scratch = m_pTrackList->AddTrack(undo, Placement::After, nullptr);
        if (!scratch) KE_INTERNAL_ERROR();
        scratch->CopyRegion(undo, nullptr, this, movingCopy(), end, tail, end);
    }
    std::vector<BYTE> pitches;
    if (!IsConductor()) CollectPitchesOverlapping(start, end, pitches);
    ClearRegion(undo, &all, start, tail > pastLastMeasure(this) ? tail : pastLastMeasure(this), true);
    if (scratch) {
        // The kept music returns at the start of the removed range: with 3840 to 5760 removed, an
        // event at 7680 comes to 5760.
        CopyRegion(undo, nullptr, scratch, movingCopy(), end, tail, start);
        m_pTrackList->DeleteTrack(undo, scratch);
    }
    // The clearing cut the notes at the start, so those held across the removed range are tied
    // together again where its two edges now meet.
    if (!IsConductor()) RetieAcrossCut(undo, start, pitches);
    if (CSong* song = GetSong()) song->SetTracksChanged(song->GetTracksChanged());
}

void CTrack::CollectPitchesOverlapping(const CLocation& start, const CLocation& end, std::vector<BYTE>& out) {
    // The caller must pass an empty list; results are not added to earlier ones.
    if (!out.empty()) KE_INTERNAL_ERROR();
    for (int i = start.m_measure; i <= end.m_measure && i < GetMeasureCount(); ++i) {
        CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) {
            // Slices come in order, so the first one at or past the end finishes the measure.
            // Slices before the start are not skipped, because a note in them may reach into the
            // range.
            if (i == end.m_measure && !(s->GetValue() < end.m_slice)) break;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                // Every note the region touches, a note held right across it included.
                const CLocation first = n->GetFirstPieceOfEvent()->GetStartLocation();
                const CLocation last = n->GetEndLocation();
                // A note that ends exactly at the start, or begins exactly at the end, does not
                // touch the range.
                if (!(first < end) || !(last > start)) continue;
                if (std::find(out.begin(), out.end(), n->GetPitch()) == out.end()) out.push_back(n->GetPitch());
            }
        }
    }
}

void CTrack::RetieAcrossCut(CUndoManager* undo, const CLocation& location, const std::vector<BYTE>& pitches) {
    for (BYTE pitch : pitches) {
        CTrackMeasureNote* earlier = FindNoteEndingAt(location, pitch, kVoiceAny);
        CTrackMeasureNote* later = FindNoteAt(location, pitch, kVoiceAny);
        // A pitch is only a candidate: a note must end and another begin here. A later note that
        // already has a previous piece belongs to a chain and is left alone.
        if (!earlier || !later || later->GetPrevPiece()) continue;
        later->PrepareModify(undo);
        if (earlier->GetEndLocation() != later->GetStartLocation())
            earlier->SetEndLocation(undo, later->GetStartLocation(), 0, nullptr);
        CNoteChainOperations::Get().JoinTiedPiece(undo, later, earlier, false);
    }
}

// Fills the inserted gap for notes that were held across it. A note from 3360 to 4320 with 1920
// ticks inserted at 3840 now ends at 3840 and resumes at 5760; a bridge from 3840 to 5760 joins
// both parts into one chain.
void CTrack::BridgeInsertedTime(CUndoManager* undo, const CLocation& start, const CLocation& end,
                                const std::vector<BYTE>& pitches) {
    CConductor* conductor = GetConductor();
    CNoteChainOperations& ops = CNoteChainOperations::Get();
    for (BYTE pitch : pitches) {
        CTrackMeasureNote* earlier = FindNoteEndingAt(start, pitch, kVoiceAny);
        CTrackMeasureNote* later = FindNoteAt(end, pitch, kVoiceAny);
        if (!earlier || !later || later->GetPrevPiece()) continue;
        // A start on a barline puts the bridge in the next measure, where its first piece belongs;
        // measure and slice are created if they are missing.
        CTrackMeasureSlice* slice = GetSliceAtLocation(atBarlineAsNextStart(conductor, start), undo,
                                                       SliceCreation::MeasureAndSlice);
        CEventNoteOn* on = earlier->GetEvent();
        // The bridge sounds like the note it continues; 64 is used when that note has no event.
        const int velocity = on ? on->GetVelocity() : 64;
        const int releaseVelocity = on ? on->GetOffVelocity() : 64;
        CTrackMeasureNote* bridge = ops.CreateNote(undo, slice, end, earlier->GetVoice(), pitch,
                                                   conductor->GetTickOfLocation(start), velocity,
                                                   conductor->GetTickOfLocation(end), releaseVelocity);
        ops.NormaliseTies(undo, bridge);
        if (earlier->GetEndLocation() != bridge->GetStartLocation())
            earlier->SetEndLocation(undo, bridge->GetStartLocation(), 0, nullptr);
        ops.JoinTiedPiece(undo, bridge, earlier, false);
        // The bridge may consist of several tied pieces by now, and the later note must follow the
        // last of them.
        CTrackMeasureNote* tail = bridge;
        while (tail->GetNextPiece()) tail = tail->GetNextPiece();
        if (tail->GetEndLocation() != later->GetStartLocation())
            tail->SetEndLocation(undo, later->GetStartLocation(), 0, nullptr);
        ops.JoinTiedPiece(undo, later, tail, false);
    }
}

// ---------------------------------------------------------------------------
// Finding notes by their ends and starts

CTrackMeasureNote* CTrack::FindNoteEndingAt(const CLocation& location, int pitch, int voice) const {
    // A pure lookup: measures are fetched without an undo manager and none is created, so the cast
    // changes nothing here.
    CConductor* conductor = GetConductor();
    if (!conductor) return nullptr;
    auto* self = const_cast<CTrack*>(this);
    const CLocation at = atBarlineAsNextStart(conductor, location);
    CLocation barline = at;
    int index = at.m_measure;
    CSlice before = at.m_slice;
    if (at.m_slice.IsZero()) {
        // The start of a measure is the end of the one before, too.
        if (index == 0) return nullptr;
        --index;
        // An end at a barline can be written in two ways. For the start of measure 4, measure 3 is
        // searched, and both measure 4, slice 0, and measure 3 at its full length are accepted.
        before = conductor->GetMeasureLengthSlice(index);
        barline = CLocation(index, before);
    }
    CTrackMeasure* measure = self->GetMeasure(index, nullptr, CreateMissing::No);
    if (!measure) return nullptr;
    // Only this one measure is searched. A note held from further back is found through its piece
    // here, which is why measures that notes sound into need a slice at their start.
    for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s && s->GetValue() < before; s = s->GetNext()) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (n->GetPitch() != pitch) continue;
            if (voice != kVoiceAny && n->GetVoice() != voice) continue;
            const CLocation end = n->GetEndLocation();
            if (end != at && end != barline) continue;
            while (n->GetNextPiece()) n = n->GetNextPiece();
            // The last piece of the chain is returned, so a caller that joins another note
            // attaches it at the chain's end.
            return n;
        }
    }
    return nullptr;
}

CTrackMeasureNote* CTrack::FindNoteAt(const CLocation& location, int pitch, int voice) const {
    CConductor* conductor = GetConductor();
    if (!conductor) return nullptr;
    const CLocation at = atBarlineAsNextStart(conductor, location);
    // Creates nothing. The note found may be the continuation of an earlier one, so callers check
    // its previous piece before joining.
    CTrackMeasureSlice* slice = const_cast<CTrack*>(this)->FindOrCreateSliceAt(at.m_measure, at.m_slice, nullptr,
                                                                               SliceCreation::None);
    return slice ? slice->FindNote(pitch, voice) : nullptr;
}

// ---------------------------------------------------------------------------
// Inserting and removing whole measures

void CTrack::InsertMeasures(CUndoManager* undo, int index, int count, bool keepSpanning, CListTieReConnect* ties) {
    // An index equal to the measure count is allowed and appends.
    if (index < 0 || index > GetMeasureCount() || count <= 0) return;
    CConductor* conductor = GetConductor();
    if (!conductor || !m_pMeasures) KE_INTERNAL_ERROR();
    // Notes tied over this barline must be separated before new measures come between their
    // pieces; the ties list lets the caller deal with them. At either end of the track there is no
    // music on both sides.
    if (index > 0 && index < GetMeasureCount()) SplitNotesAt(undo, CLocation(index, g_sliceZero), nullptr, ties);
    // Runs while the old measures still stand at their old places, so the loop from index covers
    // just those that will move. Two measures of 3840 ticks give a tick distance of 7680.
    ShiftMeasureContents(index, count, count * conductor->GetMeter(index).GetMeasureTicks(), keepSpanning);
    m_pMeasures->InsertAtUndoable(undo, index, nullptr, count);
    CTrackMeasure* before = index > 0 ? m_pMeasures->GetAt(index - 1) : nullptr;
    for (int k = 0; k < count; ++k) {
        CConductorMeasure* cm = conductor->GetMeasure(index + k, undo, CreateMissing::Yes, FinalBarline::MovesToEnd);
        auto* measure = new CTrackMeasure(undo, index + k, m_pMeasures, cm);
        // Every new measure takes the clef in force at the end of the measure before the
        // insertion, and its written key. At index 0 there is none to follow, so neither is set.
        if (before) {
            measure->SetClef(undo, before->GetEndClef());
            measure->SetKeySignature(undo, before->GetWrittenKey().m_count, before->GetWrittenKey().m_kind, 1);
        }
        m_pMeasures->SetAtUndoable(undo, index + k, measure);
    }
    MarkMeasuresDirty(index, GetMeasureCount() - 1);
}

void CTrack::RemoveMeasures(CUndoManager* undo, int index, int count, bool keepSpanning) {
    if (index < 0 || index >= GetMeasureCount() || count <= 0) return;
    // Limits the count to what exists: with 8 measures, removing 5 from index 6 removes 2.
    count = std::min(count, GetMeasureCount() - index);
    CConductor* conductor = GetConductor();
    if (!conductor || !m_pMeasures) KE_INTERNAL_ERROR();
    SplitNotesAt(undo, CLocation(index, g_sliceZero), nullptr, nullptr);
    // Both ticks are read before any measure goes; their difference becomes the negative shift
    // below.
    const LONG first = conductor->GetMeasureStartTick(index);
    const LONG after = conductor->GetMeasureStartTick(index + count);
    // Removing from the first measure would also take the events that set the track's starting
    // state, so they move to the first tick that stays.
    if (index == 0 && m_pEventStream) m_pEventStream->MoveInitialStateEventsTo(undo, after);
    for (int i = index + count - 1; i >= index; --i) {
        CTrackMeasure* measure = m_pMeasures->GetAt(i);
        // The slot is emptied before the measure is deleted, so the array never points to a
        // deleted measure, and Delete is told not to detach.
        m_pMeasures->SetAtUndoable(undo, i, nullptr);
        if (measure) measure->Delete(undo, 0);
    }
    m_pMeasures->RemoveAtUndoable(undo, index, count);
    // Here the shift follows the removal, the reverse of InsertMeasures. The measures that stay
    // now begin at index, so the same loop again covers just those whose number changes.
    ShiftMeasureContents(index, -count, first - after, keepSpanning);
    MarkMeasuresDirty(index, GetMeasureCount() - 1);
}

void CTrack::ShiftMeasureContents(int index, int measureDelta, LONG tickDelta, bool keepSpanning) {
    CUndoManager* undo = activeManager(this);
    // A spanning object of an earlier measure that reaches past the barline
    // where measures come or go stretches by their length. Its end still
    // counts measures as before the edit.
    if (!keepSpanning && tickDelta != 0 && !CNoSpanningObjectsScope::Active()) {
        // An object that ends exactly at this barline does not reach past it and keeps its length.
        const CLocation edge(index, g_sliceZero);
        for (int i = 0; i < std::min(index, GetMeasureCount()); ++i) {
            CTrackMeasure* measure = m_pMeasures->GetAt(i);
            if (!measure) continue;
            // Gathered first and stretched afterwards, so the measure's list is not being walked
            // while its objects change.
            std::vector<CTrackMeasureSpanningObject*> reaching;
            for (CTrackMeasureSpanningObject* o = measure->GetFirstSpanningObject(); o; o = o->GetNextInMeasure()) {
                CLocation end;
                if (o->GetEndLocation(end) && end > edge) reaching.push_back(o);
            }
            for (CTrackMeasureSpanningObject* o : reaching) o->StretchBy(undo, tickDelta);
        }
    }
    // Both deltas are signed: positive when measures are inserted, negative when they are removed.
    for (int i = index; i < GetMeasureCount(); ++i) {
        CTrackMeasure* measure = m_pMeasures->GetAt(i);
        if (measure) measure->ShiftIndex(undo, measureDelta);
    }
}

// Moves the note events only; the engraved notes keep their locations.
void CTrack::ShiftNoteTimes(CUndoManager* undo, const CLocation& start, const CLocation& end, LONG ticks) {
    if (ticks == 0) return;
    std::vector<CEventNoteOn*> notes;
    CTrackMeasureSlice* first = FindSliceAtOrAfter(start);
    if (!first) return;
    CTrackSliceIterator it;
    // InitAtSlice uses up the slice it is given, so the loop handles the first slice itself and
    // takes the rest from Next.
    it.InitAtSlice(first, 1);
    for (CTrackMeasureSlice* s = first; s; s = it.Next()) {
        if (!(s->GetLocation() < end)) break;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (!n->GetPrevPiece() && n->GetEvent()) notes.push_back(n->GetEvent());
    }
    // Moved from the end for positive shifts, from the start for negative ones,
    // so that no moved note passes one still to move.
    if (ticks > 0) std::reverse(notes.begin(), notes.end());
    for (CEventNoteOn* on : notes) {
        // Note-on and note-off move by the same amount, which keeps the length: with -10, a note
        // from 960 to 1440 becomes 950 to 1430. The note-off is fetched before its note-on moves.
        CEventNoteOff* off = on->GetNoteOff();
        on->MoveToTime(undo, on->GetTick() + ticks);
        if (off) off->MoveToTime(undo, off->GetTick() + ticks);
    }
}

// ---------------------------------------------------------------------------
// Key signatures over a range

void CTrack::ReplaceKeySignatureInRange(CUndoManager* undo, const CKeySigDef& oldKey, const CKeySigDef& newKey,
                                        int first, int last, bool keyChange) {
    CSong* song = GetSong();
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    // Decides which key is compared and set: the written one while the current staff arrangement
    // shows transposed pitches, otherwise the sounding one.
    const bool written = part && part->GetShowTransposedPitches();
    CConductor* conductor = GetConductor();
    // The conductor may have more measures than this track; those within the range are then
    // created here as the loop reaches them.
    const int count = std::max(GetMeasureCount(), conductor ? conductor->GetMeasureCount() : 0);
    last = std::min(last, count - 1);
    if (first > 0) GetMeasure(first - 1, undo, CreateMissing::Yes);
    int lastChanged = -1;
    for (int i = first; i <= last; ++i) {
        CTrackMeasure* measure = GetMeasure(i, undo, CreateMissing::Yes);
        if (!measure) continue;
        const CKeySigDef key = written ? measure->GetWrittenKey() : measure->GetSoundingKey();
        // With no accidentals the kind does not matter: an old key with count 0 matches a measure
        // with count 0 of any kind.
        const bool same = key.m_count == oldKey.m_count && (oldKey.m_count == 0 || key.m_kind == oldKey.m_kind);
        if (!same) continue;
        measure->SetKeySignature(undo, newKey.m_count, newKey.m_kind, written ? 1 : 0);
        // Only the first measure of the range gets the caller's choice, and only if its key was
        // replaced.
        if (i == first) measure->SetKeyChangeFlag(undo, keyChange ? 1 : 0);
        measure->MarkOrnamentsStale(1);
        lastChanged = i;
    }
    if (keyChange && lastChanged >= 0 && lastChanged + 1 < GetMeasureCount())
        GetMeasure(lastChanged + 1, undo, CreateMissing::No)->SetKeyChangeFlag(undo, 1);
}

void CTrack::SetKeySignatureForMeasures(int first, int last, const CKeySigDef& key, bool written, bool keyChange) {
    CUndoManager* undo = activeManager(this);
    CConductor* conductor = GetConductor();
    const int count = std::max(GetMeasureCount(), conductor ? conductor->GetMeasureCount() : 0);
    // The range is cut to the longer of track and conductor: with 8 and 12 measures, the last
    // index is at most 11.
    last = std::min(last, count - 1);
    if (first > 0) GetMeasure(first - 1, undo, CreateMissing::Yes);
    for (int i = std::max(first, 0); i <= last; ++i) {
        CTrackMeasure* measure = GetMeasure(i, undo, CreateMissing::Yes);
        if (!measure) continue;
        // Unlike ReplaceKeySignatureInRange, this sets the key whatever the measure had before,
        // and the caller chooses between written and sounding key.
        measure->SetKeySignature(undo, key.m_count, key.m_kind, written ? 1 : 0);
        if (i == first) measure->SetKeyChangeFlag(undo, keyChange ? 1 : 0);
        measure->MarkOrnamentsStale(1);
    }
    if (keyChange && last + 1 < GetMeasureCount())
        GetMeasure(last + 1, undo, CreateMissing::No)->SetKeyChangeFlag(undo, 1);
}

}  // namespace KE
