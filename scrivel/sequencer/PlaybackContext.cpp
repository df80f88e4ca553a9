/*
 * Turns a song with repeats into one stream of timed items and sends them as their time comes.
 * Setup and then Prepare fix the tracks, devices, delays and the played order. Feed merges the
 * tracks' events measure by measure into a tick-ordered queue, adding page turns, metronome clicks
 * and jumps, and StartRun lets OnTimerTick walk that queue and dispatch what is due. Queue ticks
 * count played time, and m_offset is what must be added to a song tick to get one. The queue, its
 * cursor and the run flags are shared with the timer thread under m_lock.
 */
#include "scrivel/sequencer/PlaybackContext.h"

#include <algorithm>
#include <cstdlib>

#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/PlaybackEngineLink.h"
#include "scrivel/sequencer/PlaybackScoreLink.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

namespace {

// Size of the stack arrays handed to GetMetronomeBeats, which gets it as the limit.
constexpr int kMaxBeats = 64;

// Bytes of a channel message by its status: program change and channel
// pressure carry one data byte.
std::size_t MessageLength(BYTE status) {
    // The low four bits are the channel, so 0xc5 is masked to 0xc0 and counts as a two-byte
    // program change.
    const int kind = status & 0xf0;
    return (kind == 0xc0 || kind == 0xd0) ? 2 : 3;
}

// The default when Setup gets no send procedure. A null port is ignored, so callers may pass the
// port of a device that has none open, and data2 is left off for two-byte messages.
void DefaultSend(CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2) {
    if (!port) return;
    const unsigned char bytes[3] = {status, data1, data2};
    port->Send(bytes, MessageLength(status));
}

void DefaultSysEx(CMidiOutPort* port, const std::vector<BYTE>& bytes) {
    if (port && !bytes.empty()) port->Send(bytes.data(), bytes.size());
}

void DefaultNotify(UINT message, WPARAM wParam, LPARAM lParam, HWND target, void (*drop)(LPARAM)) {
    if (drop)
        PostMessage(target, message, wParam, lParam, drop);
    else
        PostMessage(target, message, wParam, lParam);
}

// Counterpart of the new SMetronomeBeat in sendMetronome and openEndMetronome. It travels with the
// message so that a record nobody receives can still be freed.
void FreeBeat(LPARAM record) { delete reinterpret_cast<SMetronomeBeat*>(record); }

// Rounds down, also below zero, where C++ division would round towards zero. With a step of 1920,
// -500 gives q = 0 with a remainder, so q becomes -1 and the result is -1920. A step of zero or
// less returns the value unchanged.
std::int32_t FloorTo(std::int32_t value, std::int32_t step) {
    if (step <= 0) return value;
    std::int32_t q = value / step;
    if (value % step != 0 && value < 0) --q;
    return q * step;
}

}  // namespace

CPlaybackContext::CPlaybackContext(CPlaybackEngineLink* engine, const CClock& clock)
    : m_engine(engine), m_clock(clock) {
    Reset();
}

CPlaybackContext::~CPlaybackContext() {
    // A run must be stopped before its context goes: stop it rather than
    // leave notes sounding.
    if (m_running && !m_stopped) StopPlayback(1);
    m_lastJump = nullptr;
}

void CPlaybackContext::Reset() {
    std::lock_guard guard(m_lock);
    m_end = kNoTick;
    m_lastMeasure = kNoTick;
    m_skipMeasure = kNoTick;
    m_countInMetronome = true;
    m_highlightNotes = m_highlightLyrics = m_highlightChordNames = true;
    m_lyricLead = 0;
    m_prepared = m_primed = m_running = m_stopped = m_stepped = m_fedOnce = m_fedAll = false;
    m_hasCursor = false;
    m_openEnd = false;
    m_procs = SProcedures{};
    m_merge.clear();
    m_queue.RemoveAll();
    // Points at an item of the queue, so it must be cleared wherever the queue is emptied.
    m_lastJump = nullptr;
    m_midiInQueue = nullptr;
    m_start = m_runStart = m_countInEnd = m_firstSongTick = m_horizon = m_offset = 0;
    m_currentPage = -1;
    m_metronomeSounding = -1;
}

// Comes before Prepare, which refuses to work until m_prepared is set. A track list without a
// conductor is an internal error. Send, system exclusive and notify procedures left empty get the
// defaults above, but a missing beep stays empty and is tested before use.
void CPlaybackContext::Setup(CTrackList* tracks, SProcedures procedures, int timerPeriod) {
    m_tracks = tracks;
    m_conductor = tracks ? tracks->GetConductor() : nullptr;
    if (!m_conductor) KE_INTERNAL_ERROR();
    m_prepared = true;
    m_timing = std::make_unique<CTempoContext>(m_conductor, 1.0);
    // Any scale set earlier is lost here, so SetTempoScale has to follow Setup.
    m_tempoScale = 1.0;
    m_procs = std::move(procedures);
    if (!m_procs.send) m_procs.send = DefaultSend;
    if (!m_procs.sendSysEx) m_procs.sendSysEx = DefaultSysEx;
    if (!m_procs.notify) m_procs.notify = DefaultNotify;
    m_timerPeriod = timerPeriod;
    m_running = m_stopped = false;
    m_pageTurnLead = 0;
}

// Tested when a highlight is queued, not when it is dispatched, so a change affects only what is
// fed afterwards.
void CPlaybackContext::SetHighlights(bool notes, bool lyrics, bool chordNames) {
    m_highlightNotes = notes;
    m_highlightLyrics = lyrics;
    m_highlightChordNames = chordNames;
}

// ---------------------------------------------------------------------------
// played order

void CPlaybackContext::buildPlayedMeasures() {
    // Lays the repeats out flat, one element per playing of a measure. With measures of 1920
    // ticks, entries 0 to 1 and then 0 to 2 give played starts 0, 1920, 3840, 5760 and 7680, and a
    // played length of 9600.
    m_played.clear();
    m_entryFirst.clear();
    m_entryLast.clear();
    CPlayOrderList order;
    m_conductor->BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    const int count = m_conductor->GetMeasureCount();
    std::int32_t played = 0;
    for (int e = 0; e < order.GetCount(); ++e) {
        const SPlayOrderEntry& entry = order.GetAt(e);
        // Stored even for an entry that adds no measure, so that the entry number kept in m_played
        // indexes both lists correctly.
        m_entryFirst.push_back(entry.first);
        m_entryLast.push_back(entry.last);
        for (int m = std::max(entry.first, 0); m <= entry.last && m < count; ++m) {
            m_played.push_back({m, e, played});
            played += measureLength(m);
        }
    }
    m_playedLength = played;
}

std::int32_t CPlaybackContext::measureLength(int measure) const {
    const CConductorMeasure* m = m_conductor->GetMeasureAt(measure);
    return m ? m->GetLengthTicks() : 0;
}

std::int32_t CPlaybackContext::songStart(int measure) const { return m_conductor->GetMeasureStartTick(measure); }

// Index into m_played of the measure holding a played tick. The start is inside and the end
// belongs to the next measure. Gives -1 before the first measure and from the end onwards, and a
// measure of zero length is not found.
int CPlaybackContext::findPlayed(std::int32_t playedTick) const {
    for (std::size_t i = 0; i < m_played.size(); ++i) {
        const std::int32_t start = m_played[i].playedStart;
        if (playedTick >= start && playedTick < start + measureLength(m_played[i].measure)) return int(i);
    }
    return -1;
}

// Milliseconds an item is held back after its tick's time, so that slow and fast devices are heard
// together. With delays of 30 and 0 ms the largest is 30: the slow track gets lead 0 and is sent
// first, the fast one gets 30. A null track counts as having no delay.
std::int32_t CPlaybackContext::lead(CTrack* track) const {
    if (!track) return m_largestDelay;
    auto it = m_states.find(track);
    return m_largestDelay - (it == m_states.end() ? 0 : it->second.delayMs);
}

// Feeding may go on while the timer walks the queue, so each insertion takes the lock on its own.
void CPlaybackContext::add(CPlaybackObject* item, bool fifo) {
    std::lock_guard guard(m_lock);
    m_queue.Add(item, fifo);
}

// Null when the track is null or its output is not a MIDI device. Callers have to test for it.
CMidiDevice* CPlaybackContext::deviceOf(const CTrack* track) const {
    return track ? dynamic_cast<CMidiDevice*>(track->GetOutputDevice()) : nullptr;
}

// ---------------------------------------------------------------------------
// preparing

bool CPlaybackContext::Prepare(const SPrepare& p) {
    // Fixes everything Feed and StartRun rely on for one run. Returns false when the play order
    // holds no measure or the configuration cannot prepare the play-along, in which case the run
    // must not be started.
    if (!m_prepared || !m_conductor) KE_INTERNAL_ERROR();
    m_score = p.score;
    m_config = p.config;
    buildPlayedMeasures();
    if (m_played.empty()) return false;

    int index = findPlayed(p.start);
    // A start before the score, as with a count-in, or past its end falls back to the first played
    // measure. p.start itself is kept, so Feed still sees the negative ticks.
    if (index < 0) index = 0;
    m_current = index;
    m_measure = m_played[size_t(index)].measure;
    m_segmentTag = m_played[size_t(index)].entry;

    // The configuration binds its devices first: that forgets their ports.
    m_metronomePort = nullptr;
    // Port and delay stay empty when the metronome beeps, has no device or its port does not open.
    // The tracks can still play then.
    m_metronomeDelay = 0;
    m_beep = false;
    if (m_config) {
        if (!m_config->PreparePlayAlong(!p.playAlong)) return false;
        if (m_engine && m_config->GetPreparedPlayAlongPort())
            m_engine->SetThruDestination(m_config->GetPreparedPlayAlongPort(), m_config->GetPreparedPlayAlongChannel());
        m_beep = m_config->GetMetronomeUsesBeep();
        CMidiDevice* metronome = m_config->GetMetronomeDevice();
        if (metronome && !m_beep && m_config->OpenOutputPortOfDevice(*metronome)) {
            m_metronomePort = metronome->GetOutputPort();
            m_metronomeDelay = metronome->GetHardwareDelay();
        }
        // Masked to four bits because it is combined with status bytes by a plain or.
        m_metronomeChannel = m_config->GetMetronomeChannel() & 0x0f;
        m_downNote = BYTE(m_config->GetDownBeatPitch());
        m_downVelocity = BYTE(m_config->GetDownBeatLoudness());
        m_primaryNote = BYTE(m_config->GetPrimaryBeatPitch());
        m_primaryVelocity = BYTE(m_config->GetPrimaryBeatLoudness());
        m_secondaryNote = BYTE(m_config->GetSecondaryBeatPitch());
        m_secondaryVelocity = BYTE(m_config->GetSecondaryBeatLoudness());
        m_clickLength = m_config->GetMetronomeLength();
    }

    m_largestDelay = 0;
    m_states.clear();
    m_tracksInOrder.clear();
    POSITION pos = nullptr;
    for (CTrack* track = m_tracks->GetFirstTrack(pos); track; track = m_tracks->GetNextTrack(pos)) {
        // The conductor gets no state, so it is absent from m_states and m_tracksInOrder.
        if (track->IsConductor()) continue;
        track->SetSoundingCount(0);
        // A reference into the map: what PrepareForPlayback and the lines below write is the state
        // the run uses later.
        CTrackPlaybackState& state = m_states.emplace(track, CTrackPlaybackState(track)).first->second;
        const bool playing = m_config && track->PrepareForPlayback(*m_config, state);
        if (!m_config) state.ResetPlaybackState();
        if (auto volume = p.volumeScales.find(track); volume != p.volumeScales.end())
            state.volumeScale = std::clamp(volume->second, 0, 100);
        // A track that cannot be prepared keeps its state but adds no device delay, so it does not
        // hold back the others.
        if (!playing) state.bankSelectMethod = -1;
        if (const CMidiDevice* device = playing ? deviceOf(track) : nullptr) {
            state.delayMs = device->GetHardwareDelay();
            m_largestDelay = std::max(m_largestDelay, state.delayMs);
        }
        m_tracksInOrder.push_back(track);
    }
    // The metronome's device takes part in the alignment too, otherwise its lead in
    // QueueMetronomeClick could become negative.
    m_largestDelay = std::max(m_largestDelay, m_metronomeDelay);

    m_start = m_runStart = p.start;
    // A played tick. sendMetronome compares a click's onset with it to tell count-in clicks from
    // those of the song.
    m_countInEnd = p.start + p.countIn;
    const SPlayedMeasure& first = m_played[size_t(index)];
    // Song tick of the start. If the measure begins at played tick 5760 and song tick 1920, a
    // start of 6000 gives 1920 + 240 = 2160. A start ahead of the measure, as in a count-in, is
    // held at the measure's beginning.
    m_firstSongTick = songStart(first.measure) + std::max(0, p.start - first.playedStart);
    // Stays at the run's start, while m_firstSongTick moves on with every measure Feed steps into.
    m_startSongTick = m_firstSongTick;

    // Without an end the run goes to the end of the play order.
    if (p.end == kNoTick) {
        m_end = m_playedLength;
        m_lastMeasure = m_conductor->GetMeasureCount() - 1;
    } else {
        m_end = p.end;
        const int at = findPlayed(p.end);
        int measure = at >= 0 ? m_played[size_t(at)].measure : m_conductor->GetMeasureCount() - 1;
        // An end exactly on a bar line belongs to the measure before it. With measures of 1920
        // ticks, an end of 3840 is found in the third one, so the second is taken.
        if (at > 0 && m_played[size_t(at)].playedStart == p.end) measure = m_played[size_t(at - 1)].measure;
        m_lastMeasure = measure;
    }
    m_primeTick = p.primeTick;
    m_conductor->ResetPlaybackCounters();

    m_measurePlayedEnd = first.playedStart + measureLength(first.measure);
    // Played end minus song end, the same as played start minus song start. Measure 0 of 1920
    // ticks repeated at played tick 3840 ends at 5760, which gives an offset of 5760 - 1920 =
    // 3840.
    m_offset = m_measurePlayedEnd - (songStart(first.measure) + measureLength(first.measure));
    {
        std::lock_guard guard(m_lock);
        m_queue.RemoveAll();
        m_hasCursor = false;
    }
    m_lastJump = nullptr;
    resetMergeList();

    int origin = findPlayed(p.beatOrigin);
    // A beat origin before the score uses the meter of the first played measure, one past the end
    // that of the last.
    if (origin < 0) origin = p.beatOrigin < 0 ? 0 : int(m_played.size()) - 1;
    LONG beats[kMaxBeats];
    LONG beatTicks = 0;
    m_conductor->GetClickMeter(m_played[size_t(origin)].measure).GetMetronomeBeats(beats, kMaxBeats, beatTicks);
    // Moves the origin back to a beat: with beats of 480 ticks, 500 becomes 480. Clicks before
    // this tick are not sounded or reported.
    m_firstBeat = FloorTo(p.beatOrigin, beatTicks);
    // The clock starts at the beat when that lies before the start, so that the first click has a
    // time inside the run.
    const std::int32_t clockStart = beatTicks > 0 ? std::min(m_firstBeat, p.start) : p.start;
    m_timing = std::make_unique<CTempoContext>(m_conductor, m_tempoScale);
    m_startTimeMs = m_timing->TicksToMs(clockStart);

    m_horizon = p.start;
    m_openEnd = p.openEnd;
    m_openMeasure = m_lastMeasure + 1;
    m_openNextTick = m_playedLength;
    // Goes through the whole list without leaving at the first match, so when the last measure is
    // repeated, the open end begins after its final playing.
    for (const SPlayedMeasure& pm : m_played)
        if (pm.measure == m_lastMeasure) m_openNextTick = pm.playedStart + measureLength(pm.measure);
    const CMeterDef openMeter = m_conductor->GetClickMeter(m_openMeasure);
    m_openMeasureLength = openMeter.GetMeasureTicks();
    m_openPosition = 0;
    m_openBeats.clear();
    if (m_openEnd) {
        LONG openTicks = 0;
        const int n = openMeter.GetMetronomeBeats(beats, kMaxBeats, openTicks);
        m_openBeats.assign(beats, beats + n);
        m_openToggle = false;
        const std::int32_t tempo = m_conductor->GetTempoAtTick(m_openNextTick - m_offset, false, nullptr, nullptr);
        m_openBeatLengthMs = std::int32_t(std::int64_t(tempo) * beatTicks / 480000);
    }
    // A second tempo context that Feed moves over the jumps ahead of time, while m_timing passes
    // them only when the run gets there. Its scale stays 1.0, so SetTempoScale does not change the
    // beat lengths sent with clicks.
    m_metronomeTiming = std::make_unique<CTempoContext>(m_conductor, 1.0);

    m_primed = m_running = m_stopped = m_stepped = m_fedOnce = m_fedAll = false;
    m_currentPage = -1;
    m_metronomeSounding = -1;
    return true;
}

// ---------------------------------------------------------------------------
// feeding

bool CPlaybackContext::Feed(std::int32_t horizon) {
    // Moves the horizon on by the given number of ticks and queues each measure it reaches.
    // Returns true while there is more to feed, so the caller goes on until it gets false.
    if (m_horizon >= m_end) {
        m_primed = true;
        markFedAll();
        return false;
    }
    if (!m_fedOnce) {
        m_fedOnce = true;
        // Only a start ahead of the first played measure has a count-in to queue, and only on the
        // first call, or its clicks would be doubled.
        if (m_start < m_played.front().playedStart) queueCountIn(m_start);
    }
    m_horizon += horizon;
    // Past the end, the measure holding it is queued too.
    while (m_measurePlayedEnd != kNoTick && (m_horizon >= m_measurePlayedEnd || m_horizon >= m_end)) {
        const SPlayedMeasure pm = m_played[size_t(m_current)];
        m_segmentTag = pm.entry;
        // When the play order does not go on with the measure after this entry, events written in
        // that measure are left out even if their tick falls before the jump. After entry 0 to 3,
        // a next entry starting at 4 skips nothing, while one starting at 0 sets the skipped
        // measure to 4.
        const int last = m_entryLast[size_t(pm.entry)];
        const bool continues = size_t(pm.entry) + 1 < m_entryFirst.size() &&
                               m_entryFirst[size_t(pm.entry) + 1] == last + 1;
        m_skipMeasure = continues ? kNoTick : last + 1;
        const std::int32_t start = songStart(pm.measure);
        const std::int32_t end = start + measureLength(pm.measure);
        // The end is a played tick and the events carry song ticks, so the offset comes off first:
        // an end of 5000 with an offset of 3840 stops the merge at song tick 1160.
        const std::int32_t songEndLimit = m_end == kNoTick ? end : std::min(end, m_end - m_offset);
        mergeUntil(std::min(end, songEndLimit));
        if (pm.measure >= m_conductor->GetMeasureCount()) {
            m_primed = true;
            markFedAll();
            return false;
        }
        queueMeasureHighlights(pm.measure, start, end);
        queuePageTurn(pm.measure);
        queueMetronomeForMeasure(pm.measure, pm.entry, start, end);
        queuePageTurn(pm.measure);

        // The last measure to play, or the end of the play order.
        if (size_t(m_current) + 1 >= m_played.size() || m_measurePlayedEnd >= m_end) {
            // Marks that no measure is left. Both the loop condition and the return value below
            // depend on it.
            m_measurePlayedEnd = kNoTick;
            break;
        }
        const SPlayedMeasure next = m_played[size_t(m_current) + 1];
        // The first step of a run counts as not consecutive whatever the measures are, because
        // m_stepped is set only below. The merge list is therefore rebuilt once even without a
        // repeat.
        const bool consecutive = next.measure == pm.measure + 1 && m_stepped;
        m_stepped = true;
        m_current += 1;
        m_measure = next.measure;
        const std::int32_t nextStart = songStart(next.measure);
        m_firstSongTick = nextStart;
        if (!consecutive) {
            resetMergeList();
            chase(start);
        }
        // Compares song ticks, so stepping into the following measure queues no jump. The jump
        // stands at the played end of this measure and names the song tick where the music goes
        // on.
        if (nextStart != end) {
            auto* jump = new CPlaybackObject(CPlaybackObject::kJump, end + m_offset, m_largestDelay);
            jump->continueTick = nextStart;
            jump->stretchEnd = kNoTick;
            {
                std::lock_guard guard(m_lock);
                // How far the music runs after the previous jump is known only now that the next
                // one is reached. That jump may already be in the timer's hands, hence the lock.
                if (m_lastJump) {
                    m_lastJump->nextJump = jump;
                    m_lastJump->stretchEnd = end;
                }
                m_queue.Add(jump, true);
            }
            m_lastJump = jump;
            // The metronome's times are taken while feeding, so its context
            // follows the jump as the feeding passes it.
            m_metronomeTiming->Jump(STempoJump{end + m_offset, nextStart, kNoTick});
            // From here on the same song tick lies later in played time. A measure ending at song
            // tick 3840 with a jump back to 0 adds 3840, so song tick 0 is queued at played tick
            // 3840. The measure end below needs the new offset.
            m_offset += end - nextStart;
        }
        m_measurePlayedEnd = nextStart + measureLength(next.measure) + m_offset;
    }
    // Primed means that enough is queued to start: the horizon has passed the priming tick, or a
    // feed of zero ticks has left it at the start.
    if ((!m_running && m_horizon > m_primeTick) || m_horizon == m_start) m_primed = true;
    const bool more = m_end >= m_horizon && m_measurePlayedEnd != kNoTick;
    if (!more) markFedAll();
    return more;
}

// Tells walk that reaching the end of the queue is final. Until then it keeps its cursor on the
// last item and waits for more.
void CPlaybackContext::markFedAll() {
    std::lock_guard guard(m_lock);
    m_fedAll = true;
}

// Starts the merge again from the head of every stream that has events. The list holds one waiting
// event per track, and mergeUntil replaces each with its successor.
void CPlaybackContext::resetMergeList() {
    m_merge.clear();
    for (CTrack* track : m_tracksInOrder)
        if (CEventStream* stream = track->GetEventStream())
            if (CMidiEvent* head = stream->GetHead()) insertSorted({track, head});
}

// Goes behind entries of the same tick, so simultaneous events keep the order in which they came
// into the list, at first the track order.
void CPlaybackContext::insertSorted(const SMergeEvent& entry) {
    auto at = std::upper_bound(m_merge.begin(), m_merge.end(), entry, [](const SMergeEvent& a, const SMergeEvent& b) {
        return a.event->GetTick() < b.event->GetTick();
    });
    m_merge.insert(at, entry);
}

// Hands out the events of all tracks in tick order up to the limit, which is not included. The
// first event at or past it stays in the list for the next measure.
void CPlaybackContext::mergeUntil(std::int32_t limit) {
    while (!m_merge.empty()) {
        const SMergeEvent entry = m_merge.front();
        CMidiEvent* event = entry.event;
        if (event->GetTick() >= limit) break;
        m_merge.erase(m_merge.begin());
        if (event->GetTick() < m_firstSongTick) {
            // Only the state before the run's start is the set-up's; what
            // comes before a later jump's target is chased instead.
            if (event->GetTick() < m_startSongTick && event->IsChased()) m_states[entry.track].RecordState(event);
        } else if (!event->IsWrittenInMeasure(m_skipMeasure)) {
            // An automatic channel is passed on as 0 here. The real one is chosen in
            // sendChannelMessage, when the message goes out.
            const int channel = entry.track->GetMidiChannel();
            event->Play(entry.track, m_offset, *this, channel == kAutoMidiChannel ? 0 : channel);
        }
        if (CMidiEvent* next = event->GetNext()) insertSorted({entry.track, next});
    }
}

// Plays the events that set up a sound or state and lie before the bound, so that music after a
// jump does not start with the settings of the place it left. It reads the streams themselves and
// leaves the positions in the merge list alone.
void CPlaybackContext::chase(std::int32_t bound) {
    for (CTrack* track : m_tracksInOrder) {
        CEventStream* stream = track->GetEventStream();
        if (!stream) continue;
        const int main = track->GetMidiChannel();
        const int channel = main == kAutoMidiChannel ? 0 : main;
        for (CMidiEvent* event = stream->GetHead(); event && event->GetTick() < bound; event = event->GetNext())
            if (event->IsChased()) event->Play(track, m_offset + bound - event->GetTick(), *this, channel);
    }
}

void CPlaybackContext::queueMeasureHighlights(int measure, std::int32_t start, std::int32_t end) {
    if (m_score) m_score->QueueMeasureHighlights(*this, measure, start, end);
}

// Queues one notice per change of page. m_currentPage is -1 after Prepare, so the first measure
// with a page gives one too. Measures without a page change nothing.
void CPlaybackContext::queuePageTurn(int measure) {
    if (!m_score) return;
    const int page = m_score->GetPageOfMeasure(measure);
    if (page < 0 || page == m_currentPage) return;
    m_currentPage = page;
    // In played ticks. A positive lead moves the notice that many ticks ahead of the measure, a
    // negative one just a single tick, and zero leaves it on the bar line.
    std::int32_t tick = songStart(measure) + m_offset;
    if (m_pageTurnLead > 0)
        tick -= m_pageTurnLead;
    else if (m_pageTurnLead < 0)
        tick -= 1;
    QueuePageNotify(tick, page, measure);
}

// Milliseconds per 480 ticks at this place: a beat of 240 ticks lasting 250 ms gives 250 * 480 /
// 240 = 500. The product is taken in 64 bits so that it cannot overflow. Without a beat length the
// plain span is returned, or 480 if that is zero.
std::int32_t CPlaybackContext::beatLengthBetween(std::int32_t from, std::int32_t to, std::int32_t beatTicks) {
    const std::int32_t span = m_metronomeTiming->TicksToMs(to) - m_metronomeTiming->TicksToMs(from);
    if (beatTicks > 0) return std::int32_t(std::int64_t(span) * 480 / beatTicks);
    return span ? span : 480;
}

void CPlaybackContext::queueMetronomeForMeasure(int measure, int segmentTag, std::int32_t start, std::int32_t end) {
    const std::int32_t playedStart = start + m_offset;
    // The whole measure lies before the first beat wanted, so none of its clicks would sound.
    if (end + m_offset <= m_firstBeat) return;
    LONG beats[kMaxBeats];
    LONG beatTicks = 0;
    const int n = m_conductor->GetClickMeter(measure).GetMetronomeBeats(beats, kMaxBeats, beatTicks);
    const std::int32_t length = end - start;
    for (int i = 0; i < n; ++i) {
        // The sign only marks the accent, a negative beat being a weak one, and the size is the
        // position in the measure. The last beat reaches to the measure's end.
        const std::int32_t position = std::abs(beats[i]);
        const std::int32_t next = i + 1 < n ? std::abs(beats[i + 1]) : length;
        const std::int32_t beatLength = beatLengthBetween(playedStart + position, playedStart + next, beatTicks);
        QueueMetronomeClick(playedStart + position, measure, position, beats[i] >= 0, segmentTag, beatLength);
    }
}

// Clicks for the time before the score, in measures counted back from its start. With measures of
// 1920 ticks and a start of -2880, counting begins at -3840 and the beats before -2880 are left
// out. The measures get the numbers -2 and -1.
void CPlaybackContext::queueCountIn(std::int32_t start) {
    const CMeterDef meter = m_conductor->GetClickMeter(0);
    const std::int32_t length = meter.GetMeasureTicks();
    if (length <= 0) return;
    LONG beats[kMaxBeats];
    LONG beatTicks = 0;
    const int n = meter.GetMetronomeBeats(beats, kMaxBeats, beatTicks);
    // A new context has passed no jump, so the beat length is that of the opening tempo.
    CTempoContext fresh(m_conductor, 1.0);
    const std::int32_t beatLength = fresh.TicksToMs(480);
    const std::int32_t scoreStart = m_played.front().playedStart;
    for (std::int32_t measureStart = scoreStart + FloorTo(start - scoreStart, length); measureStart < scoreStart;
         measureStart += length) {
        const int measure = (measureStart - scoreStart) / length;
        for (int i = 0; i < n; ++i) {
            const std::int32_t tick = measureStart + std::abs(beats[i]);
            if (tick >= start) QueueMetronomeClick(tick, measure, std::abs(beats[i]), beats[i] >= 0, 0, beatLength);
        }
    }
}

// ---------------------------------------------------------------------------
// queue helpers

void CPlaybackContext::QueueChannelMessage(CTrack* track, std::int32_t tick, const CMidiEvent* event, DWORD message,
                                           int channelSource) {
    // Message holds the status in its low byte and the data bytes above it. The event is kept as a
    // pointer and used again at dispatch, so it must outlive the item.
    auto* item = new CPlaybackObject(CPlaybackObject::kChannelMessage, tick, lead(track));
    item->track = track;
    item->message = message;
    item->channelSource = channelSource;
    item->event = event;
    add(item);
}

void CPlaybackContext::QueueSysEx(CTrack* track, std::int32_t tick, const CEventSysEx* event) {
    // The bytes are read from the event at dispatch, not copied here, so the event has to stay
    // alive until then.
    auto* item = new CPlaybackObject(CPlaybackObject::kSysEx, tick, lead(track));
    item->track = track;
    item->sysEx = event;
    add(item);
}

void CPlaybackContext::QueueKeySwitch(CTrack* track, std::int32_t tick, int note) {
    auto* item = new CPlaybackObject(CPlaybackObject::kKeySwitch, tick, lead(track));
    item->track = track;
    item->value = note;
    add(item, /*fifo=*/false);  // ahead of the notes it selects
}

void CPlaybackContext::QueueChannelSwitch(CTrack* track, std::int32_t tick, int channel) {
    // Takes effect when the run reaches the tick, so messages dispatched earlier still use the old
    // channel. A negative value gives the track its own channel back.
    auto* item = new CPlaybackObject(CPlaybackObject::kChannelSwitch, tick, lead(track));
    item->track = track;
    item->value = channel;
    add(item);
}

// Null for a track that Prepare did not register, such as the conductor, and for a null track.
CTrackPlaybackState* CPlaybackContext::GetTrackState(CTrack* track) {
    auto it = m_states.find(track);
    return it == m_states.end() ? nullptr : &it->second;
}

void CPlaybackContext::QueueHighlight(std::int32_t tick, CTrack* track, COndrel* object, bool on, HighlightKind kind) {
    if ((kind == kNoteHeadHighlight && !m_highlightNotes) || (kind == kLyricHighlight && !m_highlightLyrics) ||
        (kind == kChordNameHighlight && !m_highlightChordNames))
        return;
    auto* item = new CPlaybackObject(CPlaybackObject::kHighlight, tick, lead(track));
    item->track = track;
    // With a score the item carries a handle and the means to release it. Without one it carries
    // the bare object pointer, which needs no release.
    if (m_score) {
        item->handle = m_score->CreateHandle(object);
        item->release = m_score->GetHandleRelease();
    } else {
        item->handle = reinterpret_cast<LPARAM>(object);
    }
    item->on = on;
    item->noteHead = kind == kNoteHeadHighlight;
    item->segmentTag = m_segmentTag;
    add(item);
}

void CPlaybackContext::QueuePageNotify(std::int32_t tick, int page, int measure) {
    // The screen has no device delay, so the notice waits the full lead and appears as the music
    // is heard.
    auto* item = new CPlaybackObject(CPlaybackObject::kPage, tick, m_largestDelay);
    item->page = page;
    item->measure = measure;
    add(item);
}

// A click has a sound and a notice for the screen. If the metronome's device has a delay they are
// due at different times and become two items: with a largest delay of 30 ms and a metronome delay
// of 20, the notice has lead 30 and the sound lead 10. Otherwise one item does both.
void CPlaybackContext::QueueMetronomeClick(std::int32_t tick, int measure, std::int32_t position, bool accent,
                                           int segmentTag, std::int32_t beatLength) {
    const bool delayed = m_metronomeDelay != 0;
    auto queuePair = [&](std::int32_t at, bool noteOn, int tag) {
        auto make = [&](std::int32_t itemLead, bool click, bool notify) {
            auto* item = new CPlaybackObject(CPlaybackObject::kMetronome, at, itemLead);
            item->measure = measure;
            item->position = position;
            item->accent = accent;
            item->segmentTag = tag;
            item->beatLength = beatLength;
            item->noteOn = noteOn;
            item->click = click;
            item->notify = notify;
            add(item);
        };
        make(m_largestDelay, !delayed, true);
        if (delayed) make(m_largestDelay - m_metronomeDelay, true, false);
    };
    queuePair(tick, true, segmentTag);
    // A beep ends by itself, so only a click on a device needs the matching note-off.
    if (!m_beep) queuePair(tick + m_clickLength, false, m_segmentTag);
}

// ---------------------------------------------------------------------------
// running

void CPlaybackContext::StartRun() {
    // Needs a successful Prepare before it: after a stop m_stopped stays set until then, and the
    // timer does nothing while it is.
    std::lock_guard guard(m_lock);
    m_primed = false;
    m_running = true;
    m_noFreeChannelReported = false;
    // One less than the starting second, so that the first tick already reports it: a start at
    // 5300 ms sets 4, and second 5 is then new.
    m_lastSecond = m_startTimeMs / 1000 - 1;
    m_currentMs = m_startTimeMs;
    // From the first item, not from the run start: what is queued ahead of
    // the start (the first page turn, chased state) is due at once.
    m_hasCursor = m_queue.First() != nullptr;
    for (CTrack* track : m_tracksInOrder) {
        // An automatic track has no channel yet. It gets one from the device when its first
        // message is sent.
        if (track->IsMuted() || track->GetMidiChannel() == kAutoMidiChannel) continue;
        CMidiDevice* device = deviceOf(track);
        if (!device || !device->GetOutputPort()) continue;
        CMidiOutPort* port = device->GetOutputPort();
        const int channel = track->GetMidiChannel();
        const CTrackPlaybackState& state = m_states[track];
        // The bank goes out only when the device has another one on the
        // channel; the rest of the set-up always.
        device->SendBankAndProgram(state.currentBank, state.currentProgram, channel);
        // A copy, because the state's own bank method must survive the change made for this one
        // set-up.
        CTrackPlaybackState rest = state;
        rest.bankSelectMethod = -1;
        rest.SendTrackSetup(channel, [&](DWORD message) { send(port, message); });
    }
}

void CPlaybackContext::SetTimeBase(DWORD systemTime) {
    std::lock_guard guard(m_lock);
    // Run time thus reaches m_startTimeMs only one largest delay after systemTime, which leaves
    // room to send ahead to the slowest device.
    m_timeBase = systemTime + DWORD(m_largestDelay);
}

void CPlaybackContext::SetTempoScale(double scale) {
    // Scales of zero or less are ignored. The value is also kept for Prepare, which builds a new
    // tempo context from it.
    if (scale <= 0.0) return;
    m_tempoScale = scale;
    if (m_conductor) m_timing = std::make_unique<CTempoContext>(m_conductor, scale);
}

void CPlaybackContext::AttachMidiInQueue(CMidiInQueue* queue) {
    m_midiInQueue = queue;
    // The start time comes from Prepare, so the queue has to be attached after it.
    if (queue) queue->SetStartMs(m_startTimeMs);
}

double CPlaybackContext::GetTempoScale() const { return m_timing ? m_timing->GetScale() : 1.0; }

std::int32_t CPlaybackContext::GetCurrentSongTick() {
    std::lock_guard guard(m_lock);
    if (!m_timing) KE_INTERNAL_ERROR();
    // The difference is read as a signed number, so the time before the base comes out negative
    // instead of huge.
    const std::int32_t ms = std::int32_t(m_clock.Now() - m_timeBase) + m_startTimeMs;
    return m_timing->MsToTicks(ms, true, false);
}

// Works out when OnTimerTick will next have something to do, so that the timer can sleep until
// then. False means there is no such time.
bool CPlaybackContext::GetNextDueTime(DWORD& systemTime) {
    std::lock_guard guard(m_lock);
    if (m_stopped || !m_running || !m_timing) return false;
    std::int64_t best = INT64_MAX;  // run ms, as OnTimerTick counts them
    if (m_openEnd) best = m_timing->TicksToMs(m_openNextTick);
    if (m_hasCursor) {
        refreshCursor();
        // Leads differ by track, so the items a lead may put first are looked at too.
        const CTickQueue::SCursor saved = m_queue.SaveCursor();
        for (CTickObject* p = saved.current; p; p = m_queue.Next()) {
            const auto& item = static_cast<const CPlaybackObject&>(*p);
            const std::int64_t at = m_timing->TicksToMs(item.tick);
            // Items come in tick order and leads are not negative, so nothing behind this one can
            // be due earlier. With items at 100 ms with lead 30, 110 with lead 0 and 115, best
            // becomes 130, then 110, and the third ends the search.
            if (at >= best) break;
            if (!item.done) best = std::min<std::int64_t>(best, at + item.lead);
        }
        // The search moved the cursor, and walk must go on from where it left off.
        m_queue.RestoreCursor(saved);
    } else if (!m_openEnd) {
        // With the queue played out, what remains is the end itself, where OnTimerTick stops the
        // run.
        best = m_timing->TicksToMs(m_end);
    }
    if (best == INT64_MAX) return false;
    systemTime = DWORD(best - m_startTimeMs) + m_timeBase;
    return true;
}

// One step of the run, giving 1 to be called again and 0 once it has stopped. Past the open end's
// next tick only the metronome goes on, otherwise the queue is walked, and when that is used up
// the end tick stops the run.
int CPlaybackContext::OnTimerTick() {
    std::unique_lock lock(m_lock);
    if (m_stopped) return 0;
    try {
        m_currentMs = std::int32_t(m_clock.Now() - m_timeBase) + m_startTimeMs;
        const std::int32_t tick = m_timing->MsToTicks(m_currentMs, true, true);
        if (m_openEnd && tick >= m_openNextTick) {
            openEndMetronome();
        } else if (m_hasCursor) {
            if (m_secondsWanted) {
                // Rounded down so that time before zero counts properly: -200 ms is second -1, not
                // 0.
                const std::int32_t second = FloorTo(m_currentMs, 1000) / 1000;
                if (second > m_lastSecond) {
                    m_lastSecond = second;
                    notify(kMsgSeconds, 0, second, m_procs.target);
                }
            }
            walk();
        } else if (!m_openEnd && tick >= m_end) {
            // StopPlayback takes the lock itself, so it must be released first.
            lock.unlock();
            StopPlayback(0);
            return 0;
        }
    } catch (...) {
        // The timer thread must survive whatever a send or a message throws.
    }
    return m_stopped ? 0 : 1;
}

void CPlaybackContext::refreshCursor() {
    // An item added next to the cursor's item can move that item one level
    // down the trie, and the saved path would step over both: find it again
    // from its tick (the walk skips what is done).
    if (m_queue.GetCount() == m_walkedCount) return;
    m_walkedCount = m_queue.GetCount();
    const CTickObject* at = m_queue.SaveCursor().current;
    // Beginning again at the first item costs only the steps over items already done, as these are
    // not dispatched a second time.
    if (at && !m_queue.Seek(at->GetTick())) m_queue.First();
}

// Dispatches what is due from the cursor on and leaves the cursor at the first item that still has
// to wait. Due times do not rise evenly along the queue because leads differ by track, so the walk
// looks past a waiting item for others that are due already.
void CPlaybackContext::walk() {
    refreshCursor();
    bool passed = false;
    CTickQueue::SCursor firstPassed;
    CTickQueue::SCursor last = m_queue.SaveCursor();
    CTickObject* p = last.current;
    while (p) {
        auto& item = static_cast<CPlaybackObject&>(*p);
        if (!item.done) {
            // An item this far off proves the rest is too, because a lead is at most the largest
            // delay. At 1000 ms with a largest delay of 30, an item due at 1035 has its tick at
            // 1005 or later, and whatever follows cannot be due before 1005.
            const std::int32_t due = m_timing->TicksToMs(item.tick) + item.lead;
            // Beyond the delay window: nothing from here on is due yet.
            if (due > m_currentMs + m_largestDelay) break;
            if (m_currentMs >= due) {
                // Set before the dispatch: if a send throws, OnTimerTick swallows it, and the item
                // must not be sent again on the next tick.
                item.done = true;
                dispatch(item);
                // Stopping empties the queue, so neither the item nor the cursor may be used after
                // it.
                if (m_stopped) return;
            } else if (!passed) {
                // Only the first waiting item is remembered. Resuming there reaches it again as
                // well as everything behind it.
                passed = true;
                firstPassed = m_queue.SaveCursor();
            }
        }
        last = m_queue.SaveCursor();
        p = m_queue.Next();
    }
    if (passed)
        m_queue.RestoreCursor(firstPassed);
    else if (p)
        m_queue.RestoreCursor(last);  // Next moved on: stay on the item not yet due
    else if (m_fedAll)
        m_hasCursor = false;
    else
        m_queue.RestoreCursor(last);  // more may be queued behind the last item
}

// Called from walk with m_lock held. An unknown kind is an internal error.
void CPlaybackContext::dispatch(CPlaybackObject& item) {
    switch (item.kind) {
    case CPlaybackObject::kChannelMessage:
        sendChannelMessage(item);
        break;
    case CPlaybackObject::kHighlight: {
        const CTrackPlaybackState* state = GetTrackState(item.track);
        // Muting a track hides its note heads but not its lyrics and chord names. The first
        // parameter carries the segment tag above bit 8 and the on state in bit 0, so tag 3
        // switched on is 0x301.
        if ((!state || state->showHighlights) && (!item.track || !item.track->IsMuted() || !item.noteHead))
            notify(kMsgHighlight, WPARAM(item.segmentTag) << 8 | (item.on ? 1 : 0), item.handle, m_procs.target);
        break;
    }
    case CPlaybackObject::kPage:
        notify(kMsgPageTurn, WPARAM(item.page), LPARAM(item.page & 0xffff), m_procs.target);
        break;
    case CPlaybackObject::kMetronome:
        sendMetronome(item);
        break;
    case CPlaybackObject::kJump:
        // Changes the conversion for everything behind it, so the jump has to be dispatched in its
        // turn between the measures it joins.
        m_timing->Jump(STempoJump{item.tick, item.continueTick, item.stretchEnd});
        break;
    case CPlaybackObject::kKeySwitch: {
        CTrackPlaybackState* state = GetTrackState(item.track);
        CMidiDevice* device = deviceOf(item.track);
        if (!state || !device) break;
        // Recorded even if no channel is found below and the note itself is not sent.
        state->keySwitch = item.value;
        int channel = state->channelOverride >= 0 ? state->channelOverride : item.track->GetMidiChannel();
        if (channel == kAutoMidiChannel) channel = allocateChannel(*item.track, *state);
        if (channel < 0) break;
        // Velocity 64 goes in the third byte. For note 24 on channel 0 the note-on is 0x401890,
        // and the note-off follows at once because the note only selects a sound.
        const DWORD note = DWORD(item.value & 0x7f) << 8 | DWORD(64) << 16;
        send(device->GetOutputPort(), DWORD(0x90 | channel) | note);
        send(device->GetOutputPort(), DWORD(0x80 | channel) | note);
        break;
    }
    case CPlaybackObject::kChannelSwitch:
        if (CTrackPlaybackState* state = GetTrackState(item.track)) state->channelOverride = item.value;
        break;
    case CPlaybackObject::kSysEx:
        if (CMidiDevice* device = deviceOf(item.track); device && item.sysEx)
            m_procs.sendSysEx(device->GetOutputPort(), item.sysEx->GetBytes());
        break;
    default:
        KE_INTERNAL_ERROR();
    }
}

// During a run the state gets a way to send, so the change is heard at once. Before or after it,
// or without a device, the value is just stored. It is held between 0 and 100, so 120 counts as
// 100.
void CPlaybackContext::SetTrackVolumeScale(CTrack* track, int scale) {
    std::lock_guard guard(m_lock);
    CTrackPlaybackState* state = GetTrackState(track);
    if (!state) return;
    scale = std::clamp(scale, 0, 100);
    CMidiDevice* device = deviceOf(track);
    if (!m_running || m_stopped || !device) {
        state->volumeScale = scale;
        return;
    }
    CMidiOutPort* port = device->GetOutputPort();
    const CTrackPlaybackState::SendProc sendNow = [&](DWORD message) { send(port, message); };
    state->SetVolumeScale(scale, &sendNow);
}

int CPlaybackContext::allocateChannel(CTrack& track, CTrackPlaybackState& state) {
    CMidiDevice* device = deviceOf(&track);
    const int channel = device ? device->AllocateChannel(track, state.currentBank, state.currentProgram) : -1;
    if (channel < 0) {
        // Reported once per run, as StartRun clears the flag. Otherwise every further message of
        // the track would bring the notice up again.
        if (!m_noFreeChannelReported) {
            m_noFreeChannelReported = true;
            notify(kMsgNoFreeChannel, 0, 0, m_procs.mainWindow);
        }
        return -1;
    }
    // Remembered for the note-off, which has to go to the channel its note-on was given.
    state.allocatedChannel = channel;
    return channel;
}

void CPlaybackContext::sendChannelMessage(CPlaybackObject& item) {
    CTrack* track = item.track;
    CTrackPlaybackState* state = GetTrackState(track);
    CMidiDevice* device = deviceOf(track);
    if (!state || !device) return;
    if (item.event) {
        // Stamped with the time the note is heard, so that the note head can
        // tell a late light from one still ahead of a slow device; 0 means never.
        const std::int32_t heard = std::int32_t(m_clock.Now() + DWORD(std::max(0, state->delayMs)));
        const_cast<CMidiEvent*>(item.event)->SetLastPlayed(heard == 0 ? 1 : heard);
    }

    // A channel switch in force wins over the rest. Otherwise the message's source picks the
    // second or third channel, and the track's main channel stands in when that one is not set.
    int channel = state->channelOverride;
    if (channel < 0) {
        const int main = track->GetMidiChannel();
        channel = main;
        if (item.channelSource == 1 && track->GetSecondChannel() != kAutoMidiChannel)
            channel = track->GetSecondChannel();
        if (item.channelSource == 2 && track->GetThirdChannel() != kAutoMidiChannel) channel = track->GetThirdChannel();
    }
    const bool automatic = channel == kAutoMidiChannel;
    BYTE status = BYTE(item.message & 0xf0);
    const BYTE data1 = BYTE((item.message >> 8) & 0x7f);
    BYTE data2 = BYTE((item.message >> 16) & 0x7f);
    // MIDI treats a note-on of velocity 0 as a note-off, so it is handled as one and goes out with
    // status 0x80.
    const bool noteOn = status == 0x90 && data2 != 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && data2 == 0);
    // Controllers and program changes of a muted track still go out, so its sound is up to date
    // when it is unmuted.
    if (track->IsMuted() && (noteOn || noteOff)) return;
    if (noteOff) {
        status = 0x80;
        // A release must not claim a new channel. If none was allocated there is nothing to end,
        // and the message is dropped.
        if (automatic) channel = state->allocatedChannel;
        if (channel < 0 || channel > 15) return;
        device->SetNoteSounding(data1, channel, false);
    } else {
        if (automatic) channel = allocateChannel(*track, *state);
        if (channel < 0) return;
        if (noteOn) device->SetNoteSounding(data1, channel, true);
    }
    status = BYTE(status | channel);
    // Held at 1 or more, because a loudness scaled down to 0 would turn the note-on into a
    // note-off.
    if (noteOn) data2 = BYTE(std::max(1, ScaleVelocity(data2, state->volumeScale)));
    // Kept for allocateChannel, which asks the device for a channel with this program.
    if ((status & 0xf0) == 0xc0) state->currentProgram = data1;
    CMidiOutPort* port = device->GetOutputPort();
    if ((status & 0xf0) == 0xb0) {
        state->controllerSeen[data1] = true;
        // Controllers 0..31 but 10 are kept 14-bit, as events record them.
        state->controllerValue[data1] = (data1 <= 31 && data1 != 10) ? data2 << 7 : data2;
        // Volume is the exception among the low controllers and stays 7-bit. It then goes out
        // through SendVolume, from the state, rather than as the event's own bytes.
        if (data1 == 7) state->controllerValue[7] = data2;
        device->RecordControllerValue(data1, data2, channel);
    }
    if ((status & 0xf0) == 0xb0 && data1 == 7)
        state->SendVolume([&](DWORD message) { send(port, message); });
    else
        m_procs.send(port, status, data1, data2);
    // Uses the channel finally chosen, so a note-on and its note-off count on the same one.
    if (noteOn || noteOff) device->AdjustSoundingCount(*track, channel, noteOn ? 1 : -1);
    if (m_procs.eventTarget && item.event)
        notify(kMsgEventPlayed, 0, reinterpret_cast<LPARAM>(item.event), m_procs.eventTarget);
}

void CPlaybackContext::sendMetronome(const CPlaybackObject& item) {
    if (item.tick < m_firstBeat) return;
    if (item.click) {
        // The count-in ends where the song's first beat is; a click's
        // note-off goes with its note-on, also past that end.
        const std::int32_t onset = item.noteOn ? item.tick : item.tick - m_clickLength;
        // With the metronome switched off, clicks still sound during the count-in if that is
        // wanted. Notices below do not depend on this and are sent either way.
        if (m_metronomeOn || (m_countInMetronome && onset < m_countInEnd)) {
            if (m_beep) {
                if (item.noteOn && m_procs.beep) m_procs.beep();
            } else {
                BYTE note = m_secondaryNote, velocity = m_secondaryVelocity;
                // Position 0 is the downbeat whatever its accent. Other beats use the primary
                // sound when accented and the secondary one when not.
                if (item.position == 0) {
                    note = m_downNote;
                    velocity = m_downVelocity;
                } else if (item.accent) {
                    note = m_primaryNote;
                    velocity = m_primaryVelocity;
                }
                if (item.noteOn) {
                    m_procs.send(m_metronomePort, BYTE(0x90 | m_metronomeChannel), note, velocity);
                    // Remembered so that a stop between note-on and note-off can still end the
                    // note.
                    m_metronomeSounding = note;
                } else {
                    m_procs.send(m_metronomePort, BYTE(0x80 | m_metronomeChannel), note, 0);
                    // A later click with another note may have taken the place already, and that
                    // one must stay recorded.
                    if (m_metronomeSounding == note) m_metronomeSounding = -1;
                }
            }
        }
    }
    if (item.notify && item.noteOn) {
        // The record passes to the receiver of the message. If it is not delivered, FreeBeat is
        // there to delete it.
        auto* record = new SMetronomeBeat{item.measure, item.position, item.accent ? 1 : 0, item.segmentTag};
        notify(kMsgMetronomeBeat, WPARAM(item.beatLength), reinterpret_cast<LPARAM>(record), m_procs.target, FreeBeat);
    }
}

// Keeps the metronome going after the last measure, where the queue has no clicks. A click takes
// two calls: with beats every 480 ticks, the note-on at position 0 sets the next call to 240, and
// the note-off there sets it to 480.
void CPlaybackContext::openEndMetronome() {
    const int n = int(m_openBeats.size());
    int current = 0;
    for (int i = 0; i < n; ++i)
        if (std::abs(m_openBeats[size_t(i)]) <= m_openPosition) current = i;
    const bool hasNext = current + 1 < n;
    const std::int32_t beat = n ? std::int32_t(std::abs(m_openBeats[size_t(current)])) : 0;
    const std::int32_t nextBeat = hasNext ? std::int32_t(std::abs(m_openBeats[size_t(current) + 1]))
                                          : m_openMeasureLength;
    // Taken before advanceTo changes them, because the notice is about the beat sounding now.
    const int measureBefore = m_openMeasure;
    const std::int32_t positionBefore = m_openPosition;
    BYTE note = m_secondaryNote, velocity = m_secondaryVelocity;
    if (current == 0) {
        note = m_downNote;
        velocity = m_downVelocity;
    } else if (n && m_openBeats[size_t(current)] > 0) {
        note = m_primaryNote;
        velocity = m_primaryVelocity;
    }
    // Moves position and next tick together. At the measure's end it wraps to position 0 of the
    // next measure, adding only the ticks that were left.
    auto advanceTo = [&](std::int32_t position) {
        if (position >= m_openMeasureLength) {
            m_openNextTick += m_openMeasureLength - m_openPosition;
            m_openPosition = 0;
            ++m_openMeasure;
        } else {
            m_openNextTick += position - m_openPosition;
            m_openPosition = position;
        }
    };
    if (m_beep || m_openMeasureLength <= 0) {
        advanceTo(std::max(nextBeat, m_openPosition + 1));
        if (m_procs.beep) m_procs.beep();
    } else if (m_openToggle) {
        advanceTo(nextBeat);
        // Nothing is sounding if the metronome was off at the beat, and then no note-off is sent.
        if (m_metronomeSounding >= 0)
            m_procs.send(m_metronomePort, BYTE(0x80 | m_metronomeChannel), BYTE(m_metronomeSounding), 0);
        m_metronomeSounding = -1;
        m_openToggle = false;
        return;
    } else {
        // The note lasts half the beat, but at least one tick.
        advanceTo(beat + std::max<std::int32_t>(1, (nextBeat - beat) / 2));
        if (m_metronomeOn) {
            m_procs.send(m_metronomePort, BYTE(0x90 | m_metronomeChannel), note, velocity);
            m_metronomeSounding = note;
        }
        // Changes also when the click is silent, so the beats and their notices keep their pace
        // while the metronome is off.
        m_openToggle = true;
    }
    auto* record = new SMetronomeBeat{measureBefore, positionBefore, 0, 0};
    notify(kMsgMetronomeBeat, WPARAM(m_openBeatLengthMs), reinterpret_cast<LPARAM>(record), m_procs.target, FreeBeat);
}

void CPlaybackContext::send(CMidiOutPort* port, DWORD message) {
    // Unpacks status, first and second data byte from the low end up. The data bytes are cut to 7
    // bits, as MIDI requires.
    m_procs.send(port, BYTE(message & 0xff), BYTE((message >> 8) & 0x7f), BYTE((message >> 16) & 0x7f));
}

void CPlaybackContext::notify(UINT message, WPARAM wParam, LPARAM lParam, HWND target, void (*drop)(LPARAM)) {
    if (m_procs.notify)
        m_procs.notify(message, wParam, lParam, target, drop);
    else if (drop)
        drop(lParam);
}

void CPlaybackContext::StopPlayback(int reason) {
    std::lock_guard guard(m_lock);
    try {
        stopLocked(reason);
    } catch (...) {
        // Called from the timer thread too: nothing may escape.
    }
}

void CPlaybackContext::stopLocked(int reason) {
    m_hasCursor = false;
    // A second stop does nothing more, so the message goes out once however many callers ask for
    // it.
    if (m_stopped) return;
    // Set before anything that may throw, so that a failure further down still leaves the run
    // stopped.
    m_stopped = true;
    m_running = false;
    notify(kMsgPlaybackStopped, WPARAM(reason), 0, m_procs.target);
    if (m_engine) m_engine->StopTimer();
    // The click's queued note-off is about to be removed, so the note is ended by hand.
    if (m_metronomeSounding >= 0) {
        m_procs.send(m_metronomePort, BYTE(0x80 | m_metronomeChannel), BYTE(m_metronomeSounding), 0);
        m_metronomeSounding = -1;
    }
    if (m_tracks && m_tracks->GetSong()) m_tracks->GetSong()->SilenceOutputDevices(true);
    m_queue.RemoveAll();
    m_lastJump = nullptr;
}

}  // namespace KE
