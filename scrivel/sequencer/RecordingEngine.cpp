/*
 * Runs one recording from choosing the target staves to merging the take into the song, as one
 * undo transaction. The constructor opens the transaction, PrepareTarget picks the tracks, Begin
 * builds the message builder and starts the run, ReadInput moves queued input into the take, and
 * Finish cleans, transcribes and merges it. The take lives in a song of its own, so the user's
 * song receives the performance only in the merge at the end. What Begin notes about the song
 * beforehand, such as its measure count and whether the range reaches its end, decides in Finish
 * how far the merge extends and which measures are removed again.
 */
#include "scrivel/sequencer/RecordingEngine.h"

#include <algorithm>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordingLink.h"
#include "scrivel/sequencer/RunFeeder.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {

bool IsSingleLineDrum(const CTrack* track) { return track && track->IsDrumTrack() && track->GetStaffLineCount() == 1; }

// Two tracks without drums match whatever their line counts; a drum track matches only another
// drum track with the same number of lines.
bool SameDrumSetting(const CTrack* a, const CTrack* b) {
    if (!a->IsDrumTrack() && !b->IsDrumTrack()) return true;
    return a->IsDrumTrack() && b->IsDrumTrack() && a->GetStaffLineCount() == b->GetStaffLineCount();
}

// A missing track or an empty stream gives 0, so mergeEnd can pass a null second take.
std::int32_t LastTick(const CTrack* track) {
    const CEventStream* stream = track ? track->GetEventStream() : nullptr;
    return stream && stream->GetTail() ? stream->GetTail()->GetTick() : 0;
}

// The undo library's current manager is cleared for a scope.
struct SCurrentUndoCleared {
    // The member initializer runs before the constructor's body, so the manager is saved before it
    // is cleared.
    CUndoManager* saved = GetCurrentUndoManager();
    SCurrentUndoCleared() { SetCurrentUndoManager(nullptr); }
    ~SCurrentUndoCleared() { SetCurrentUndoManager(saved); }
    SCurrentUndoCleared(const SCurrentUndoCleared&) = delete;
    SCurrentUndoCleared& operator=(const SCurrentUndoCleared&) = delete;
};

// Each note-on left without its note-off ends at the tick (one tick after
// it at least).
void EndHeldNotes(CEventStream* stream, std::int32_t tick) {
    // The notes are collected first, so the walk is over before note-offs are made on the same
    // stream.
    std::vector<CEventNoteOn*> held;
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
        if (e->IsExactly(RUNTIME_CLASS(CEventNoteOn)) && !static_cast<CEventNoteOn*>(e)->GetNoteOff())
            held.push_back(static_cast<CEventNoteOn*>(e));
    // With tick 900, a note held since 400 ends at 900, but one that began at 960 ends at 961, so
    // no note gets a zero or negative length.
    for (CEventNoteOn* on : held) new CEventNoteOff(nullptr, on, stream, std::max(tick, on->GetTick() + 1), true, 64);
}

}  // namespace

CRecordingEngine::CRecordingEngine(CRecordingLink& link, SSetup setup) : m_link(link), m_setup(std::move(setup)) {
    if (!m_setup.song || !m_setup.take) KE_INTERNAL_ERROR();
    m_channel = m_setup.recordChannel;
    // This outer transaction spans everything up to Finish, including a track PrepareTarget
    // creates, so a discarded take takes its new track with it.
    undo()->BeginTransaction("Recording");
    m_editOpen = true;
}

// The feeder refers to the engine and goes first. A transaction still open is then ended, so the
// song's undo manager is not left inside it.
CRecordingEngine::~CRecordingEngine() {
    m_feeder.reset();
    closeEdit();
}

CUndoManager* CRecordingEngine::undo() const { return m_setup.song->GetUndoManager(); }

CTrack* CRecordingEngine::GetTakeTrack() const {
    POSITION pos = nullptr;
    return m_setup.take->GetFirstTrack(pos, 1);
}

void CRecordingEngine::abortEdit() {
    if (!m_editOpen) return;
    // Cleared before the rollback, so a later closeEdit, such as the destructor's, does not end a
    // transaction that is already gone.
    m_editOpen = false;
    undo()->RollBackTransaction();
}

void CRecordingEngine::closeEdit() {
    if (!m_editOpen) return;
    m_editOpen = false;
    undo()->EndTransaction();
}

// Chooses where the take goes: one track, a pair in m_target and m_secondTarget, or a list in
// m_drumTargets. Without a staff selection it reuses or creates a track. False means there is no
// target; an unsuitable selection has then also been reported to the user.
bool CRecordingEngine::PrepareTarget() {
    const SRecordingRange& range = m_setup.range;
    CStaffArrangement* part = m_setup.part;
    m_target = m_secondTarget = nullptr;
    m_drumTargets.clear();
    if (range.staffSelection && range.firstStaff) {
        CStaffDescription* first = range.firstStaff;
        CStaffDescription* last = range.lastStaff;
        m_target = first->GetTrack();
        // A last staff that shows the same track as the first counts as a single target.
        if (last && last != first && last->GetTrack() != m_target) {
            CTrack* second = last->GetTrack();
            const CStaffDescription* next = part ? part->GetNextStaffDescriptionAfter(first, true) : nullptr;
            // Only directly neighbouring staves with equal drum settings form a pair; anything
            // else must pass the drum test below.
            if (next == last && SameDrumSetting(m_target, second)) {
                m_secondTarget = second;
            } else {
                // Any number of single-line drum staves may take one drum take.
                bool drums = IsSingleLineDrum(m_target);
                std::vector<CTrack*> tracks{m_target};
                const CStaffDescription* s = next;
                // For staves A, B, C, D the list starts with A, the loop adds B and C and stops at
                // D, which is checked and added afterwards. A track that fails the test is still
                // pushed, but the list is then discarded.
                for (; drums && s && s != last; s = part->GetNextStaffDescriptionAfter(s, true)) {
                    drums = IsSingleLineDrum(s->GetTrack());
                    tracks.push_back(s->GetTrack());
                }
                // Running out of staves leaves s null, so a last staff that is not found after the
                // first is refused here too.
                if (!drums || s != last || !IsSingleLineDrum(second)) {
                    m_target = nullptr;
                    m_link.ShowMessage(kSelectStavesMessage);
                    return false;
                }
                tracks.push_back(second);
                m_drumTargets = std::move(tracks);
            }
        }
        return m_target != nullptr;
    }

    // No staff selected: the last shown staff's track when it is silent,
    // else a new track after it.
    CStaffDescription* lastShown = part ? part->GetLastVisibleStaffDescription() : nullptr;
    CTrack* lastTrack = lastShown ? lastShown->GetTrack() : nullptr;
    CUndoManager* u = undo();
    // Nested in the recording's transaction, which stays open after this one ends.
    u->BeginTransaction("New Track for Recording");
    if (lastTrack && !lastTrack->HasSoundingEvents()) {
        m_target = lastTrack;
    } else {
        CConductor* conductor = m_setup.song->GetConductor();
        m_target = conductor->CreateTrack(u, true, Placement::After, lastTrack);
        if (m_target) {
            // The new track holds no notes until the take is merged, so it must not be hidden for
            // being empty.
            m_target->SetHideWhenEmpty(u, false);
            if (lastTrack) {
                m_target->CopyStaffSettings(u, lastTrack, lastTrack->GetMidiChannel() != kDrumChannel);
                m_link.CopyKeySignatures(u, m_target, lastTrack);
            }
            m_link.PrepareView();
        }
    }
    if (m_target) m_link.SelectTrack(m_target);
    u->EndTransaction();
    return m_target != nullptr;
}

// Notes the song's state before the take, settles the channel and starts the run. PrepareTarget
// must have set the targets first, because the sound and the device are taken from m_target when
// no reference track is given. False means that no run started.
bool CRecordingEngine::Begin() {
    m_link.WaitForLayout();
    CConductor* conductor = m_setup.song->GetConductor();
    // Finish compares against this count to tell measures the take added from those the song
    // already had.
    m_conductorMeasures = conductor->GetMeasureCount();
    // Decided now, since the song's end may move later. Only a range that reaches the end lets
    // mergeEnd extend it for a longer take.
    m_rangeReachesEnd = m_setup.range.end >= conductor->GetEndLocation();

    m_hadFinalBarline = conductor->HasFinalBarline() != 0;

    CTrack* sound = m_setup.reference ? m_setup.reference : m_target;
    if (m_setup.recordChannel == kAutomaticChannel) {
        int channel = 0;
        // The free channel is sought on the target's device, even when a reference track supplies
        // the sound.
        const CTrack* device = m_target ? m_target : sound;
        const std::string name = device ? device->GetOutputDeviceName() : std::string();
        if (!m_setup.song->FindFreeChannel(&channel, name.c_str())) {
            m_link.ShowMessage(kNoChannelMessage);
            abortEdit();
            return false;
        }
        m_channel = channel;
    }

    m_recording = true;
    // Taken before anything is merged; Finish passes the opposite to the transcription.
    m_songWasEmpty = true;
    POSITION pos = nullptr;
    for (CTrack* t = m_setup.song->GetFirstTrack(pos, 1); t; t = m_setup.song->GetNextTrack(pos))
        if (t->HasSoundingEvents()) m_songWasEmpty = false;
    if (m_setup.takeCarriesTempo) conductor->MarkTracksDirty(0, conductor->GetMeasureCount() - 1);

    CTrack* take = GetTakeTrack();
    if (!take) KE_INTERNAL_ERROR();
    // Live times are final ticks: no conversion through the take's tempo map.
    m_builder = std::make_unique<CMidiMessageBuilder>(take->GetEventStream(), 1, 1.0, nullptr);
    m_lastInputTick = 0;
    m_countInNotes.clear();

    m_link.PrepareView();
    m_link.WaitForLayout();
    if (m_setup.engine) m_setup.engine->PrepareRecordTrack(sound, m_setup.notify, conductor, m_setup.config, m_channel);
    m_inputCount = 0;
    if (!m_link.StartRun(sound, m_channel)) {
        m_recording = false;
        return false;
    }
    // Nothing else feeds a recording run: without it the run is never primed,
    // its clock never starts and no input is taken.
    if (m_setup.engine && m_setup.engine->IsPlaying()) m_feeder = std::make_unique<CRunFeeder>(*m_setup.engine);
    return true;
}

// Drains the queue into the take's builder. Before Begin and once Finish has dropped the builder
// it does nothing and leaves the queue as it is.
void CRecordingEngine::ReadInput(CMidiInQueue& queue) {
    if (!m_builder) return;
    std::int32_t tick = 0;
    DWORD message = 0, extra = 0;
    while (queue.RemoveEntry(tick, message, extra)) {
        const int status = int(message & 0xff);
        // Only channel messages belong to the performance.
        if (status < 0x80 || status >= 0xf0) continue;
        // Counted before the count-in is sorted out, so Finish can tell a take without any input
        // from one whose notes were all dropped.
        ++m_inputCount;
        const int kind = status & 0xf0;
        // A note-on with velocity 0 is a note-off in MIDI: message 0x003C90 gives noteOn false and
        // noteOff true.
        const bool noteOn = kind == 0x90 && (message >> 16 & 0x7f) != 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && !noteOn);
        // The key of a note message: channel and pitch.
        const DWORD key = DWORD(status & 0x0f) | (message & 0x7f00);
        // Status kind and velocity are left out of the comparison. Note-on 0x643C90 and note-off
        // 0x403C80 both reduce to 0x3C00, channel 0 and pitch 60, and so match.
        const auto held = [&](DWORD note) { return (DWORD(note & 0x0f) | (note & 0x7f00)) == key; };
        if (tick < 0) {
            // The count-in before the song's start: what is played and let go
            // there is no part of the take; controllers and sounds set there
            // hold from its start.
            if (noteOn) {
                // The whole message is kept, because its velocity is needed if the key is still
                // down when the take begins. A key pressed at -480 and released at -120 vanishes;
                // one pressed at -60 and held starts at 0.
                m_countInNotes.push_back(message);
                continue;
            }
            if (noteOff) {
                const auto it = std::find_if(m_countInNotes.begin(), m_countInNotes.end(), held);
                if (it != m_countInNotes.end()) {
                    m_countInNotes.erase(it);
                    continue;
                }
            }
            // Controllers, program changes and note-offs without a remembered key arrive here and
            // are moved to the take's first tick.
            tick = 0;
        } else if (!m_countInNotes.empty()) {
            // The take has begun with these keys down: they start it.
            for (DWORD note : m_countInNotes) m_builder->AddShortMessage(0, note);
            // Emptied so that the keys start only once; their note-offs then reach the builder
            // like any others.
            m_countInNotes.clear();
        }
        // The maximum keeps an earlier tick from pulling the end back; held notes are ended at
        // this tick.
        m_lastInputTick = std::max(m_lastInputTick, tick);
        m_builder->AddShortMessage(tick, message);
    }
}

// Ends the run and turns the take into song content. The order matters: the run stops and the
// layout finishes before any track is touched, the take is cleaned before it is transcribed, and
// the merge comes before surplus measures are counted. Each way out settles the transaction:
// rolled back for an empty take or a COndrelException, closed on success.
void CRecordingEngine::Finish() {
    m_recording = false;
    m_feeder.reset();
    m_link.StopRun();
    // A layout still running reads the staves the take changes or rolls back.
    m_link.WaitForLayout();
    try {
        CTrack* take = GetTakeTrack();
        if (!take) KE_INTERNAL_ERROR();
        // The builder writes to the stream that is filtered next, so it goes first.
        m_builder.reset();
        // Keys still held when the take ended have no note-off: the range
        // check counts them as zero-length notes, kept only when they are a
        // quarter of the take or more. The whole-stream check needs every
        // note ended first.
        CEventStream* stream = take->GetEventStream();
        CTrack* upper = nullptr;
        CTrack* lower = nullptr;
        if (m_setup.takeCarriesTempo) EndHeldNotes(stream, m_lastInputTick);
        SEventCleanupFilter filter;
        filter.removeShortNotes = true;
        filter.minLengthRange = 1;
        filter.minLengthWhole = 1;
        filter.percentLimit = 25;
        stream->ApplyEventFilter(nullptr, &filter, m_setup.takeCarriesTempo, 0, LastTick(take));
        EndHeldNotes(stream, m_lastInputTick);

        // Saved before the check for an empty take, so a take that is then discarded is handed
        // over as well.
        m_link.SaveTake(*m_setup.take);

        if (!stream->GetHead() || !take->HasSoundingEvents()) {
            // Rolling back also removes a track that PrepareTarget made for this take.
            abortEdit();
            m_link.ShowMessage(m_inputCount == 0 ? kNoInputMessage : kNothingKeptMessage);
            return;
        }
        // Two adjacent drum staves divide the take by drum, like any number of them.
        if (m_drumTargets.empty() && IsSingleLineDrum(m_target) && IsSingleLineDrum(m_secondTarget))
            m_drumTargets = {m_target, m_secondTarget};
        const bool twoHands = m_setup.splitHands || m_secondTarget;
        std::vector<CTrack*> drumTakes;
        {
            // Objects the transcription makes in the take song must not
            // register with the song's undo manager.
            SCurrentUndoCleared cleared;
            // Split before the transcription, so the new part tracks are already in the take song
            // when it is transcribed.
            if (!m_drumTargets.empty()) drumTakes = SplitDrumTake(*take);
            m_link.TranscribeTake(*m_setup.take, m_setup.takeCarriesTempo, !m_songWasEmpty);
            // A transcription may have made the take's track anew.
            take = GetTakeTrack();
            if (!take) KE_INTERNAL_ERROR();
            if (m_link.HasDrumTrack()) {
                // This path receives the targets and the song's undo manager itself, and the merge
                // below is skipped for it.
                m_link.SplitDrums(undo(), take, m_drumTargets);
            } else if (twoHands && drumTakes.empty()) {
                m_link.SplitHands(take, upper, lower);
            }
        }
        if (!drumTakes.empty()) {
            // The end comes from the undivided take, so all drum staves are replaced over the same
            // range.
            CLocation end = mergeEnd(take, nullptr);
            for (size_t i = 0; i < drumTakes.size() && i < m_drumTargets.size(); ++i)
                mergeInto(m_drumTargets[i], drumTakes[i], end);
        } else if (!m_link.HasDrumTrack()) {
            if (twoHands && upper)
                MergeTake(upper, lower);
            else
                MergeTake(take, nullptr);
        }

        // Measures the take added beyond the last that holds anything go again.
        CConductor* conductor = m_setup.song->GetConductor();
        // With 32 measures before, 40 now and the last notes in measure index 35, keep is 35 and
        // the 4 measures from index 36 are deleted. If the notes end at index 20, keep is 31 and
        // the song returns to its 32 measures.
        const int keep = std::max(m_conductorMeasures - 1, m_setup.song->GetLastMeasureWithNotes(0));
        const int count = conductor->GetMeasureCount();
        if (keep >= 0 && count > keep + 1)
            conductor->DeleteMeasures(undo(), keep + 1, count - keep - 1, true, false, false);
        // The barline is moved only when the song really changed length.
        if (m_hadFinalBarline && conductor->GetMeasureCount() != m_conductorMeasures)
            conductor->MoveFinalBarlineToEnd(undo(), false, true);
        if (m_rangeReachesEnd) m_link.SelectSongEnd();
        closeEdit();
    } catch (const COndrelException& e) {
        abortEdit();
        const std::string& text = e.GetMessage();
        if (m_setup.error)
            m_setup.error(text.empty() ? std::string("Cannot save recording.")
                                       : "Cannot save recording (" + text + ")");
    }
}

// Gives the end of the merged range. A range inside the song keeps its own end, so later music is
// not overwritten; one that reaches the song's end grows to the last event of the longer take, and
// never shrinks.
CLocation CRecordingEngine::mergeEnd(CTrack* take, CTrack* secondTake) const {
    CLocation end = m_setup.range.end;
    if (m_rangeReachesEnd) {
        const std::int32_t last = std::max(LastTick(take), LastTick(secondTake));
        const CLocation takeEnd = m_setup.song->GetConductor()->GetLocationOfTick(last);
        if (takeEnd > end) end = takeEnd;
    }
    return end;
}

void CRecordingEngine::mergeInto(CTrack* target, CTrack* source, const CLocation& end) {
    CConductor* conductor = m_setup.song->GetConductor();
    const SRecordingRange& range = m_setup.range;
    // A missing track or an empty range is skipped, so callers may pass a second target or take
    // that does not exist.
    if (!target || !source || conductor->GetTickOfLocation(end) <= conductor->GetTickOfLocation(range.start)) return;
    CUndoManager* u = undo();
    CEventCopyFilter filter;
    // Source and destination start at the same location, so the take lands where it was played.
    target->CopyRegion(u, &filter, source, SCopyRegionOptions{}, range.start, end, range.start);
    // The copied bank and program events must be in the target before they can become sound
    // changes, and those are rebuilt only afterwards.
    target->GetEventStream()->ConvertBankAndProgramToSoundChanges(u);
    m_link.RebuildSoundChanges(u, target);
    target->MarkAllMeasuresDirty();
}

// Creates one track in the take song for each drum target and copies each note to one of them.
// Index i of the result belongs to m_drumTargets[i], which Finish relies on when it merges. The
// take itself keeps its notes.
std::vector<CTrack*> CRecordingEngine::SplitDrumTake(CTrack& take) {
    std::vector<CTrack*> parts;
    CConductor* conductor = m_setup.take->GetConductor();
    CTrack* after = &take;
    for (size_t i = 0; i < m_drumTargets.size(); ++i) {
        // Each new track follows the one before, so the parts stand in the order of the targets.
        // The null undo manager keeps them out of the song's undo history.
        after = conductor->CreateTrack(nullptr, false, Placement::After, after);
        if (!after) KE_INTERNAL_ERROR();
        after->SetTranscribed(0);
        parts.push_back(after);
    }
    // Each note goes to the staff of its drum, or of the nearest drum note
    // (the lower one at the midpoint) when it played none of them.
    auto partOf = [&](int pitch) {
        size_t best = 0;
        int distance = 1000;
        for (size_t i = 0; i < m_drumTargets.size(); ++i) {
            const int key = m_drumTargets[i]->GetDrumKey();
            const int d = key > pitch ? key - pitch : pitch - key;
            // With drum keys 38 and 42, pitch 41 goes to 42; pitch 40 is two away from both and
            // goes to 38, whichever staff comes first. Of two staves with the same key the first
            // one gets the notes.
            if (d < distance || (d == distance && key < m_drumTargets[best]->GetDrumKey())) best = i, distance = d;
        }
        return parts[best];
    };
    std::vector<CEventNoteOn*> notes;
    for (CMidiEvent* e = take.GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsExactly(RUNTIME_CLASS(CEventNoteOn))) notes.push_back(static_cast<CEventNoteOn*>(e));
    for (CEventNoteOn* on : notes) {
        CTrack* part = partOf(on->GetPitch());
        CEventStream* stream = part->GetEventStream();
        auto* copy = new CEventNoteOn(nullptr, stream, nullptr, part, on->GetPitch(), on->GetTick(), on->GetVelocity(),
                                      true);
        // A note without a note-off gets a length of one tick.
        const std::int32_t off = on->GetNoteOff() ? on->GetNoteOff()->GetTick() : on->GetTick() + 1;
        new CEventNoteOff(nullptr, copy, stream, off, true, 64);
    }
    return parts;
}

// Merges one take, or an upper and a lower hand, into the targets. Both hands share one end, taken
// from the longer, so the two staves are replaced over the same range.
void CRecordingEngine::MergeTake(CTrack* take, CTrack* secondTake) {
    if (!m_target || !take) return;
    CUndoManager* u = undo();
    CConductor* conductor = m_setup.song->GetConductor();
    const CLocation end = mergeEnd(take, secondTake);
    const std::int32_t from = conductor->GetTickOfLocation(m_setup.range.start);
    const std::int32_t to = conductor->GetTickOfLocation(end);
    mergeInto(m_target, take, end);
    mergeInto(m_secondTarget, secondTake, end);

    if (m_setup.takeCarriesTempo) {
        CEventStream* tempi = conductor->GetEventStream();
        const CConductor* takeConductor = m_setup.take->GetConductor();
        // The song's old tempo events in the range go first; otherwise they would mix with those
        // copied from the take.
        tempi->DeleteEventsOfKindInRange(u, RUNTIME_CLASS(CEventTempo), 0, from, to);
        if (takeConductor)
            tempi->CopyContinuousEvents(u, RUNTIME_CLASS(CEventTempo), 0, takeConductor->GetEventStream(), from, to,
                                        from, to, 0, 0, 0, true, true);
    }
}

}  // namespace KE
