// Changing the song's measures: inserting and deleting measures, splitting a
// measure in two, joining two, re-barring a range to a new meter. The
// conductor's measures and, in the same transaction, every track's events and
// track measures change together, so that the music stays where it was (or
// moves by whole measures); ties cut on the way are recorded and made again.
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/ListTieReConnect.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

constexpr int kErrSplitInTuplet = 10821;
const char* const kSplitInTupletMessage = "Cannot split measure in the middle of a triplet or tuplet";

// The tracks of the conductor's song, the conductor first when asked.
std::vector<CTrack*> tracksOf(const CConductor* conductor, bool withConductor) {
    std::vector<CTrack*> out;
    CTrackList* list = conductor->GetTrackList();
    if (!list) return out;
    POSITION pos = nullptr;
    for (CTrack* t = list->GetFirstTrack(pos); t; t = pos ? list->GetNextTrack(pos) : nullptr)
        if (withConductor || !t->IsConductor()) out.push_back(t);
    return out;
}

// A location past every measure a track can have.
CLocation pastEverything(const CTrack* track) { return CLocation(track->GetMeasureCount() + 1, g_sliceZero); }

// What moves when a measure's music is lifted out and put back: every event,
// the conductor's slices included.
CEventCopyFilter wholeContent() {
    CEventCopyFilter f;
    f.kind = CEventCopyFilter::Kind::AllEvents;
    f.conductorSlices = true;
    return f;
}

// The barline and repeat end close a measure: they go with its end.
void moveClosingMarks(CUndoManager* undo, CConductorMeasure* from, CConductorMeasure* to) {
    if (CEngraveBarline* barline = from->GetBarline()) {
        int words[3];
        barline->GetStyleWords(words);
        to->GetOrAddEngraveBarline(undo, CreateMissing::Yes)->SetStyleWords(undo, words);
        from->ClearBarline(undo);
    } else if (to->GetBarline()) {
        to->ClearBarline(undo);
    }
    const int repeatEnd = from->IsRepeatEnd();
    if (repeatEnd != to->IsRepeatEnd()) to->SetRepeatEnd(undo, repeatEnd, 0);
    if (repeatEnd) from->SetRepeatEnd(undo, 0, 0);
}

void shiftViewRange(CSong* song, CUndoManager* undo, int from, int delta) {
    if (!song) return;
    const int start = song->GetViewRangeStart();
    const int end = song->GetViewRangeEnd();
    if (start >= from) song->SetViewRangeStart(undo, std::max(0, start + delta));
    if (end != INT_MAX && end >= from) song->SetViewRangeEnd(undo, std::max(0, end + delta));
}

}  // namespace

// ---------------------------------------------------------------------------
// Inserting and deleting

void CConductor::InsertMeasures(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int position,
                                int count, bool shiftTracks, bool splitNotes, bool keepSpanning, bool copy,
                                CListTieReConnect* ties) {
    if (count <= 0) return;
    const int before = GetMeasureCount();
    position = std::clamp(position, 0, before);
    ShiftInstructionTargets(undo, 1, position, position + count - 1);
    const bool atEnd = position >= before;
    const LONG d = GetMeasureStartTick(position);
    GetConductorMeasures()->InsertMeasures(undo, meter, grouping, position, count);
    if (!shiftTracks) return;

    const LONG shift = LONG(count) * meter.GetMeasureTicks();
    for (CTrack* track : tracksOf(this, true)) {
        const bool conductor = track->IsConductor();
        if (splitNotes && !conductor) {
            const CLocation at(position, g_sliceZero);
            track->SplitNotesAt(undo, at, nullptr, ties);
            track->ShiftNoteTimes(undo, at, pastEverything(track), shift);
        }
        if (CEventStream* stream = track->GetEventStream()) {
            stream->ShiftEvents(undo, d, shift, true);
            // What stood at the song's start stays there: the set-up of every track.
            if (position == 0) stream->MoveStateEventsAtTickToStart(undo, shift);
        }
        if (!conductor) track->InsertMeasures(undo, position, count, keepSpanning, ties);
    }
    if (before > 0) {
        const int source = position == 0 ? position + count : position - 1;
        InheritClefAndKey(undo, source, position, position + count - 1);
    }
    if (atEnd) MoveFinalBarlineToEnd(undo, 1, 1);
    for (int i = position; i < GetMeasureCount(); ++i) GetMeasureAt(i)->MarkColumnDirty();
    if (CSong* song = GetSong()) {
        const int start = song->GetViewRangeStart();
        const int end = song->GetViewRangeEnd();
        if (start > position) song->SetViewRangeStart(undo, position);
        if (end != INT_MAX) song->SetViewRangeEnd(undo, end < position ? position + count - 1 : end + count);
    }
    CompileBranchInstructions(undo, copy);
    // The staff brackets that began at the insertion point begin with the new measures.
    CConductorMeasure* inserted = GetMeasureAt(position);
    CConductorMeasure* followed = GetMeasureAt(position + count);
    if (CEngrave* brackets = followed && inserted ? followed->GetBracketList() : nullptr) {
        if (CEngrave* old = inserted->GetBracketList()) old->Delete(undo, 1);
        brackets->MoveTo(undo, inserted);
    }
}

void CConductor::DeleteMeasures(CUndoManager* undo, int position, int count, bool deleteTrackMeasures,
                                bool keepSpanning, bool copy) {
    const int n = GetMeasureCount();
    if (position < 0 || position >= n || count <= 0) return;
    // Staff brackets that begin in the deleted block begin after it instead.
    if (CConductorMeasure* after = GetMeasureAt(position + count); after && !after->GetBracketList())
        if (CEngrave* brackets = GetMeasureAt(position)->GetBracketList()) brackets->MoveTo(undo, after);
    count = std::min(count, n - position);
    ShiftInstructionTargets(undo, 0, position, position + count - 1);
    const LONG first = GetMeasureStartTick(position);
    const LONG after = GetMeasureStartTick(position + count);
    const bool final = position + count == n && HasFinalBarline();

    const std::vector<CTrack*> tracks = tracksOf(this, true);
    // Notes sounding into or out of the block are cut at its edges first, so
    // that the block's events are exactly its own notes.
    for (CTrack* track : tracks) {
        track->SplitNotesAt(undo, CLocation(position, g_sliceZero), nullptr, nullptr);
        track->SplitNotesAt(undo, CLocation(position + count, g_sliceZero), nullptr, nullptr);
    }
    for (CTrack* track : tracks)
        if (CEventStream* stream = track->GetEventStream()) stream->DeleteRange(undo, first, after, false, true);
    for (CTrack* track : tracks) {
        if (track->IsConductor()) continue;
        if (deleteTrackMeasures) track->RemoveMeasures(undo, position, count, keepSpanning);
        track->ShiftNoteTimes(undo, CLocation(position, g_sliceZero), pastEverything(track), first - after);
    }
    for (CTrack* track : tracks)
        if (CEventStream* stream = track->GetEventStream()) stream->ShiftEvents(undo, after, first - after, true);

    GetConductorMeasures()->DeleteMeasures(undo, position, count);
    if (final) MoveFinalBarlineToEnd(undo, 0, 0);
    if (CSong* song = GetSong()) {
        const int start = song->GetViewRangeStart();
        const int end = song->GetViewRangeEnd();
        if (start > position) song->SetViewRangeStart(undo, std::max(position, start - count));
        if (end != INT_MAX && end >= position)
            song->SetViewRangeEnd(undo, end >= position + count ? end - count : std::max(0, position - 1));
    }
    if (GetMeasureCount() > 0) CompileBranchInstructions(undo, copy);
}

void CConductor::InheritClefAndKey(CUndoManager* undo, int source, int first, int last) {
    for (CTrack* track : tracksOf(this, false)) {
        CTrackMeasure* from = track->GetMeasure(source, nullptr, CreateMissing::No);
        if (!from) continue;
        for (int i = first; i <= last; ++i) {
            CTrackMeasure* to = track->GetMeasure(i, nullptr, CreateMissing::No);
            if (!to) continue;
            to->CopyClefFrom(undo, from);
            to->CopyKeyFrom(undo, from);
        }
    }
}

// ---------------------------------------------------------------------------
// Splitting and joining

namespace {

// A split or join on its own recompiles the play order and marks the whole
// song for engraving; inside a re-barring the range does both once at its
// end, as each costs a walk over every measure of every track and a long
// range takes hundreds of steps. The active instruction chains need no
// shifting there either: that final compile copies the compiled chains over
// all of them.
enum class Step { Alone, InRebar };

void splitMeasure(CConductor* conductor, CUndoManager* undo, int measure, const CSlice& slice, int barlineStyle,
                  bool tuplets, Step step) {
    const bool alone = step == Step::Alone;
    if (!slice.IsNormal() || slice.m_den != kSliceDenominator || !slice.IsOnGridOf15())
        RaiseEngineError(kErrSplitInTuplet, kSplitInTupletMessage, nullptr);
    CConductorMeasure* cm = conductor->GetMeasureAt(measure);
    if (!cm) KE_INTERNAL_ERROR();
    const LONG start = cm->GetStartTick();
    const LONG length = cm->GetLengthTicks();
    const LONG at = slice.ToTicks();
    if (at <= 0 || at >= length) return;
    // The meter is split first: an irregular part refuses before anything changes.
    CMeterDef meterBefore, groupingBefore, meterAfter, groupingAfter;
    cm->GetMeter().SplitAt(slice, meterBefore, groupingBefore, meterAfter, groupingAfter);

    const std::vector<CTrack*> tracks = tracksOf(conductor, true);
    CListTieReConnect ties;
    for (CTrack* track : tracks) {
        if (track->IsConductor()) continue;
        ties.CollectTiesAt(track, CLocation(measure, g_sliceZero));
        ties.CollectTiesAt(track, CLocation(measure + 1, g_sliceZero));
        if (!tuplets) continue;
        CTrackMeasure* m = track->GetMeasure(measure, undo, CreateMissing::No);
        if (!m) continue;
        CTrackMeasureZone* zones[3] = {nullptr, nullptr, nullptr};
        m->FindZonesAt(slice, &zones[0], &zones[1], &zones[2]);
        for (CTrackMeasureZone* z : zones)
            if (z && z->IsTuplet() && z->GetStart() != slice) z->RemoveTuplet(undo, 0);
    }

    // The music after the split point is lifted out (notes sounding across
    // it are cut there and tied again at the end), the measure becomes two,
    // and the music goes back at the same ticks. What comes before stays.
    const CEventCopyFilter filter = wholeContent();
    const CLocation from(measure, slice);
    const CLocation to(measure + 1, g_sliceZero);
    for (CTrack* track : tracks) track->SplitNotesAt(undo, from, nullptr, &ties);
    CClipboard lifted;
    lifted.CopyTracks(&filter, from, to, tracks);
    for (CTrack* track : tracks) track->ClearRegion(undo, &filter, from, to, false);

    if (alone) conductor->ShiftInstructionTargets(undo, 1, measure + 1, measure + 1);
    CConductorMeasureArray* measures = conductor->GetConductorMeasures();
    measures->InsertMeasures(undo, meterAfter, groupingAfter, measure + 1, 1);
    cm->SetMeterAndGrouping(undo, meterBefore, groupingBefore);
    measures->GetAt(measure + 1)->SetStartTick(undo, start + at);
    for (int i = measure + 2; i < conductor->GetMeasureCount(); ++i) {
        CConductorMeasure* m = measures->GetAt(i);
        m->SetStartTick(undo, m->GetStartTick() - (length - at));
    }
    for (CTrack* track : tracks)
        if (!track->IsConductor()) track->InsertMeasures(undo, measure + 1, 1, false, nullptr);
    moveClosingMarks(undo, cm, measures->GetAt(measure + 1));
    cm->GetOrAddEngraveBarline(undo, CreateMissing::Yes)->SetStyle(undo, barlineStyle);

    lifted.PasteTracks(undo, &filter, CLocation(measure + 1, g_sliceZero), CLocation(measure + 2, g_sliceZero), tracks);
    for (CTrack* track : tracks) {
        if (track->IsConductor()) continue;
        for (int i = measure; i <= measure + 1; ++i)
            if (CTrackMeasure* m = track->GetMeasure(i, nullptr, CreateMissing::No))
                m->NormaliseNoteEndsAtBarline(undo);
    }
    ties.Reconnect(undo);
    shiftViewRange(conductor->GetSong(), undo, measure + 1, 1);
    if (!alone) return;
    conductor->CompileBranchInstructions(undo, /*copyToActive=*/true);
    if (CSong* song = conductor->GetSong()) song->MarkAllMeasuresDirty(1);
}

void joinMeasures(CConductor* conductor, CUndoManager* undo, int measure, const CMeterDef& meter, bool copy,
                  CListTieReConnect* ties, Step step) {
    const bool alone = step == Step::Alone;
    CConductorMeasure* cm = conductor->GetMeasureAt(measure);
    CConductorMeasure* next = conductor->GetMeasureAt(measure + 1);
    if (!cm || !next) KE_INTERNAL_ERROR();
    const LONG first = cm->GetLengthTicks();
    const LONG second = next->GetLengthTicks();
    CMeterDef joined = meter;
    if (joined.GetMeasureTicks() != first + second)
        joined = CMeterDef::Combine(cm->GetMeter(), next->GetMeter(), meter.m_den);
    const CMeterDef grouping = joined.GetDefaultBeatGrouping();

    const std::vector<CTrack*> tracks = tracksOf(conductor, true);
    CListTieReConnect own;
    CListTieReConnect& list = ties ? *ties : own;
    for (CTrack* track : tracks) {
        if (track->IsConductor()) continue;
        list.CollectTiesAt(track, CLocation(measure, g_sliceZero));
        list.CollectTiesAt(track, CLocation(measure + 2, g_sliceZero));
    }

    const CEventCopyFilter filter = wholeContent();
    const CLocation from(measure, g_sliceZero);
    CClipboard lifted;
    lifted.CopyTracks(&filter, from, CLocation(measure + 2, g_sliceZero), tracks);
    for (CTrack* track : tracks) track->ClearRegion(undo, &filter, from, CLocation(measure + 2, g_sliceZero), false);

    for (CTrack* track : tracks)
        if (!track->IsConductor()) track->RemoveMeasures(undo, measure + 1, 1, true);
    moveClosingMarks(undo, next, cm);
    if (alone) conductor->ShiftInstructionTargets(undo, 0, measure + 1, measure + 1);
    CConductorMeasureArray* measures = conductor->GetConductorMeasures();
    measures->DeleteMeasures(undo, measure + 1, 1);
    cm->SetMeterAndGrouping(undo, joined, grouping);
    for (int i = measure + 1; i < conductor->GetMeasureCount(); ++i) {
        CConductorMeasure* m = measures->GetAt(i);
        m->SetStartTick(undo, m->GetStartTick() + second);
    }

    lifted.PasteTracks(undo, &filter, from, CLocation(measure + 1, g_sliceZero), tracks);
    for (CTrack* track : tracks)
        if (!track->IsConductor())
            if (CTrackMeasure* m = track->GetMeasure(measure, nullptr, CreateMissing::No))
                m->NormaliseNoteEndsAtBarline(undo);
    if (!ties) own.Reconnect(undo);
    shiftViewRange(conductor->GetSong(), undo, measure + 1, -1);
    if (!alone) return;
    conductor->CompileBranchInstructions(undo, copy);
    if (CSong* song = conductor->GetSong()) song->MarkAllMeasuresDirty(1);
}

}  // namespace

void CConductor::SplitMeasure(CUndoManager* undo, int measure, const CSlice& slice, int barlineStyle, bool tuplets) {
    splitMeasure(this, undo, measure, slice, barlineStyle, tuplets, Step::Alone);
}

void CConductor::JoinMeasures(CUndoManager* undo, int measure, const CMeterDef& meter, bool copy,
                              CListTieReConnect* ties) {
    joinMeasures(this, undo, measure, meter, copy, ties, Step::Alone);
}

// ---------------------------------------------------------------------------
// Re-barring a range

namespace {

// Measures a step of a re-barring reaches past the one it splits or joins.
constexpr int kStepReach = 4;

// The measures beyond a re-barring's current step, set aside from the
// conductor's and every track's measure arrays while the steps run: a step
// that inserts or removes a measure then renumbers only the few measures
// left after it, and each measure set aside is renumbered once, when it
// comes back. Setting aside and bringing back are not recorded: they leave
// each array as it was, and what the steps record lies below them.
class CRebarWindow {
public:
    // Only when asked and every track has the conductor's measures.
    CRebarWindow(CConductor* conductor, CUndoManager* undo, bool enabled)
        : m_conductor(conductor), m_undo(undo), m_enabled(enabled) {
        const int n = conductor->GetMeasureCount();
        m_tracks = tracksOf(conductor, false);
        for (CTrack* track : m_tracks)
            if (track->GetMeasureCount() != n) m_enabled = false;
    }
    CRebarWindow(const CRebarWindow&) = delete;
    CRebarWindow& operator=(const CRebarWindow&) = delete;
    // Everything comes back, also when a step fails: the edit's rollback
    // needs whole arrays.
    ~CRebarWindow() { AttachAll(); }

    // Measures from the index on go aside; a note tied on over the barline
    // there keeps the measures it reaches.
    void DetachFrom(int index) {
        if (!m_enabled) return;
        CConductorMeasureArray* measures = m_conductor->GetConductorMeasures();
        index = std::max(index, 1);
        while (index < measures->GetSize() && continuesPast(index - 1)) ++index;
        while (measures->GetSize() > index) {
            const int last = measures->GetSize() - 1;
            m_asideConductors.push_back(measures->GetAt(last));
            measures->RemoveAt(last);
            for (CTrack* track : m_tracks) {
                CTrackMeasureArray* array = track->GetMeasureArray();
                m_asideTracks.push_back(static_cast<CTrackMeasure*>(array->GetAt(last)));
                array->RemoveAt(last);
            }
        }
    }
    // Measures come back until the one holding the tick is there, and
    // `reach` more after it.
    void AttachCovering(LONG tick, int reach) {
        while (!m_asideConductors.empty() && m_conductor->GetMeasureStartTick(m_conductor->GetMeasureCount()) <= tick)
            attachOne();
        const int holding = m_conductor->GetLocationOfTick(tick).m_measure;
        while (!m_asideConductors.empty() && m_conductor->GetMeasureCount() <= holding + reach) attachOne();
        while (!m_asideConductors.empty() && continuesPast(m_conductor->GetMeasureCount() - 1)) attachOne();
    }
    void AttachAll() {
        while (!m_asideConductors.empty()) attachOne();
    }

private:
    // Whether a note of the measure at the index goes on into the next one.
    bool continuesPast(int index) const {
        for (CTrack* track : m_tracks) {
            CTrackMeasure* m = track->GetMeasure(index, nullptr, CreateMissing::No);
            if (!m) continue;
            for (CTrackMeasureSlice* slice = m->GetFirstSlice(); slice; slice = slice->GetNext())
                for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
                    if (CTrackMeasureNote* next = n->GetNextPiece(); next && next->GetSlice()->GetTrackMeasure() != m)
                        return true;
        }
        return false;
    }

    void attachOne() {
        CConductorMeasureArray* measures = m_conductor->GetConductorMeasures();
        const int index = measures->GetSize();
        auto renumber = [&](CTrackMeasure* m) {
            if (m && m->GetIndex() != index) m->ShiftIndex(m_undo, index - m->GetIndex());
        };
        CConductorMeasure* conductor = m_asideConductors.back();
        measures->Add(conductor);
        renumber(conductor);
        CTrackMeasure** tracks = m_asideTracks.data() + (m_asideTracks.size() - m_tracks.size());
        for (std::size_t k = 0; k < m_tracks.size(); ++k) {
            m_tracks[k]->GetMeasureArray()->Add(tracks[k]);
            renumber(tracks[k]);
        }
        m_asideConductors.pop_back();
        m_asideTracks.resize(m_asideTracks.size() - m_tracks.size());
    }

    CConductor* m_conductor;
    CUndoManager* m_undo;
    std::vector<CTrack*> m_tracks;
    bool m_enabled;
    // The measures set aside, the first measure after the window last; each
    // conductor measure's track measures lie in one run, in track order.
    std::vector<CConductorMeasure*> m_asideConductors;
    std::vector<CTrackMeasure*> m_asideTracks;
};

// After a re-barring's first step has walked every event stream whole, the
// later steps' walks look only at the span the step changes.
class CRebarStreamWindows {
public:
    explicit CRebarStreamWindows(CConductor* conductor) : m_tracks(tracksOf(conductor, true)) {}
    CRebarStreamWindows(const CRebarStreamWindows&) = delete;
    CRebarStreamWindows& operator=(const CRebarStreamWindows&) = delete;
    ~CRebarStreamWindows() {
        for (CTrack* track : m_tracks)
            if (CEventStream* stream = track->GetEventStream()) stream->ClearWalkWindow();
    }
    // Before a step on the ticks from `from` to `to`. Each stream's anchor is
    // its last note-on before the step: a step removes and moves only events
    // from its first tick on and note-offs, so the anchor stays in place.
    void BeforeStep(LONG from, LONG to) {
        if (m_first) return;
        for (std::size_t k = 0; k < m_tracks.size(); ++k) {
            CEventStream* stream = m_tracks[k]->GetEventStream();
            if (!stream) continue;
            CMidiEvent* a = m_anchors[k];
            while (a && a->GetTick() >= from) a = a->GetPrev();
            for (CMidiEvent* p = a ? a->GetNext() : stream->GetHead(); p && p->GetTick() < from; p = p->GetNext())
                a = p;
            while (a && !a->IsNoteOn()) a = a->GetPrev();
            m_anchors[k] = a;
            stream->SetWalkWindow(from, to, a);
        }
    }
    void AfterStep() { m_first = false; }

private:
    std::vector<CTrack*> m_tracks;
    std::vector<CMidiEvent*> m_anchors = std::vector<CMidiEvent*>(m_tracks.size(), nullptr);
    bool m_first = true;
};

bool hasSpanningObjects(CConductor* conductor) {
    for (CTrack* track : tracksOf(conductor, true))
        for (int i = 0; i < track->GetMeasureCount(); ++i)
            if (CTrackMeasure* m = track->IsConductor() ? conductor->GetMeasureAt(i)
                                                        : track->GetMeasure(i, nullptr, CreateMissing::No))
                if (m->GetFirstSpanningObject()) return true;
    return false;
}

}  // namespace

int CConductor::SetMeterOfMeasures(int first, int last, const CMeterDef& meter, const CMeterDef& grouping,
                                   bool moveFinal) {
    CUndoManager* undo = songUndoManager();
    const int n = GetMeasureCount();
    last = std::min(last, n - 1);
    first = std::max(first, 0);
    if (first > last) return 1;
    const bool final = moveFinal && last == n - 1 && HasFinalBarline();
    const LONG length = meter.GetMeasureTicks();
    if (length <= 0) KE_INTERNAL_ERROR();

    CSong* song = GetSong();
    const int viewStart = song ? song->GetViewRangeStart() : 0;
    const int viewEnd = song ? song->GetViewRangeEnd() : INT_MAX;
    const LONG viewStartTick = GetMeasureStartTick(viewStart);
    const LONG viewEndTick = viewEnd == INT_MAX ? 0 : GetMeasureStartTick(viewEnd + 1);

    const LONG s = GetMeasureStartTick(first);
    const LONG e = GetMeasureStartTick(last + 1);
    CListTieReConnect ties;
    for (int i = first + 1; i <= last; ++i)
        if ((GetMeasureStartTick(i) - s) % length != 0) ties.CollectTiesAtAllTracks(this, CLocation(i, g_sliceZero));
    int changedFrom = INT_MAX;  // the first measure a step inserted or removed
    {
        // Each step changes a measure or two: the walks over every measure
        // and every event that a split or join makes on its own are kept to
        // the step's neighbourhood.
        // Spanning objects are adjusted by walks over every measure: with any
        // in the song every measure stays in place.
        const bool spanning = hasSpanningObjects(this);
        std::optional<CNoSpanningObjectsScope> noSpanning;
        if (!spanning) noSpanning.emplace();
        CRebarStreamWindows streams(this);
        CRebarWindow window(this, undo, !spanning);
        window.DetachFrom(first + kStepReach);
        for (LONG f = s + length; f <= e; f += length) {
            window.AttachCovering(f, kStepReach);
            const CLocation at = GetLocationOfTick(f);
            if (at.m_slice.IsZero() || f == e) {
                ties.CollectTiesAtAllTracks(this, at);
                continue;
            }
            streams.BeforeStep(GetMeasureStartTick(at.m_measure), GetMeasureStartTick(at.m_measure + 1));
            splitMeasure(this, undo, at.m_measure, at.m_slice, kBarlineSingle, true, Step::InRebar);
            streams.AfterStep();
            changedFrom = std::min(changedFrom, at.m_measure + 1);
        }
        window.AttachAll();
        const int endIndex = GetLocationOfTick(e).m_measure;
        for (int i = endIndex - 1; i > first; --i) {
            window.DetachFrom(i + 1 + kStepReach);
            if ((GetMeasureStartTick(i) - s) % length == 0) continue;
            streams.BeforeStep(GetMeasureStartTick(i - 1), GetMeasureStartTick(i + 1));
            joinMeasures(this, undo, i - 1, meter, false, &ties, Step::InRebar);
            streams.AfterStep();
            changedFrom = std::min(changedFrom, i);
        }
        window.AttachAll();
        for (int i = first; i < endIndex && i < GetMeasureCount(); ++i) {
            CConductorMeasure* m = GetMeasureAt(i);
            if (m->GetLengthTicks() == length) m->SetMeterAndGrouping(undo, meter, grouping);
        }
    }
    // The steps marked only the measures in their reach for layout.
    for (int i = changedFrom; i < GetMeasureCount(); ++i) GetMeasureAt(i)->MarkLayoutChanged(undo);
    if (song) {
        song->SetViewRangeStart(undo, GetLocationOfTick(viewStartTick).m_measure);
        if (viewEnd != INT_MAX) song->SetViewRangeEnd(undo, std::max(0, GetLocationOfTick(viewEndTick).m_measure - 1));
    }
    ties.Reconnect(undo);
    if (final) MoveFinalBarlineToEnd(undo, 0, 1);
    CompileBranchInstructions(undo, /*copyToActive=*/true);
    if (song) song->MarkAllMeasuresDirty(1);
    return 1;
}

}  // namespace KE
