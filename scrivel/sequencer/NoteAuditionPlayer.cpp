/*
 * Sounds notes briefly and ends them after a set time. An audition first silences what still
 * sounds, then sends bank and program, records each note in m_sounding, sends its note-on and arms
 * the stop time. The notes end when the timer thread or OnTimer finds that time reached, when
 * another audition starts, or at StopAll. One lock, m_lock, covers the configuration, the sounding
 * notes and the stop time; the private helpers that send, resolve or arm expect the caller to hold
 * it.
 */
#include "scrivel/sequencer/NoteAuditionPlayer.h"

#include <algorithm>
#include <chrono>

#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

// The key switch and channel switch in effect at the tick (-1: none).
void SwitchesAt(const CTrack& track, std::int32_t tick, int& keySwitch, int& channel) {
    keySwitch = channel = -1;
    const CEventStream* stream = track.GetEventStream();
    if (!stream) return;
    // Walks back from the tail, so the first change of each type found at or before the tick is
    // the latest one. This relies on the stream being in tick order.
    for (const CMidiEvent* p = stream->GetTail(); p && (keySwitch < 0 || channel < 0); p = p->GetPrev()) {
        if (p->GetTick() > tick || !p->IsKindOf(RUNTIME_CLASS(CEventInstrumentSoundChange))) continue;
        const auto* change = static_cast<const CEventInstrumentSoundChange*>(p);
        if (change->GetType() == CEventInstrumentSoundChange::kKeySwitch && keySwitch < 0) keySwitch = change->GetKey();
        // 16 marks a channel switch whose channel is out of range. It ends the search for a
        // channel, so an older switch is not picked up, and turns into -1 after the loop.
        if (change->GetType() == CEventInstrumentSoundChange::kChannelSwitch && channel < 0)
            channel = change->GetChannel() >= 0 && change->GetChannel() < 16 ? change->GetChannel() : 16;
    }
    if (channel == 16) channel = -1;
}

}  // namespace

CNoteAuditionPlayer::CNoteAuditionPlayer(SendProc send, const CClock& clock, bool timerThread)
    : m_send(std::move(send)), m_clock(clock) {
    if (timerThread) m_timer = std::thread([this] { timerLoop(); });
}

CNoteAuditionPlayer::~CNoteAuditionPlayer() {
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
    }
    // The lock is released before the join, because the timer thread needs it to leave its wait.
    m_wake.notify_all();
    if (m_timer.joinable()) m_timer.join();
    StopAll();
}

void CNoteAuditionPlayer::SetConfiguration(CMidiDeviceConfig* config) {
    std::lock_guard guard(m_lock);
    m_config = config;
}

void CNoteAuditionPlayer::StopAll() {
    std::lock_guard guard(m_lock);
    stopLocked();
}

void CNoteAuditionPlayer::stopLocked() {
    // The note-off goes to the port and channel stored with the note, so it still matches after
    // the configuration or the track's channel has changed.
    for (const SSounding& s : m_sounding) m_send(s.port, BYTE(0x80 | s.channel), BYTE(s.note), 0);
    m_sounding.clear();
    m_armed = false;
}

int CNoteAuditionPlayer::GetSoundingCount() const {
    std::lock_guard guard(m_lock);
    return int(m_sounding.size());
}

void CNoteAuditionPlayer::sendBankAndProgram(CMidiDevice* device, CMidiOutPort* port, int bank, int program,
                                             int channel) {
    // The device remembers the bank it last sent on the channel, as in a run.
    const int method = device->GetLastBankSent(channel) == bank ? kBankSelectNone : device->GetBankSelectMethod();
    CTrackPlaybackState::SendBankAndProgram(method, bank, program & 0x7f, channel, [&](DWORD message) {
        m_send(port, BYTE(message & 0xff), BYTE((message >> 8) & 0x7f), BYTE((message >> 16) & 0x7f));
    });
    if (method != kBankSelectNone) device->SetLastBankSent(bank, channel);
}

bool CNoteAuditionPlayer::resolveLocked(CTrack& track, std::int32_t tick, STarget& target) const {
    if (!m_config || !track.ResolveOutputDevice(*m_config, true)) return false;
    target.device = dynamic_cast<CMidiDevice*>(track.GetOutputDevice());
    target.port = target.device ? m_config->GetOutputPortOfDevice(*target.device) : nullptr;
    if (!target.device || !target.port) return false;
    // The channel comes from the switch in effect, failing that from the track, and last from the
    // device's first enabled channel.
    int channel = -1;
    SwitchesAt(track, tick, target.keySwitch, channel);
    if (channel < 0) channel = track.GetMidiChannel();
    if (channel < 0 || channel > 15) {
        if (!m_config->GetChannelFlags(target.device)) return false;
        channel = m_config->GetFirstEnabledChannel(target.device);
    }
    target.channel = channel;
    return true;
}

void CNoteAuditionPlayer::sendKeySwitch(const STarget& target) {
    const BYTE key = BYTE(target.keySwitch & 0x7f);
    m_send(target.port, BYTE(0x90 | target.channel), key, 64);
    m_send(target.port, BYTE(0x80 | target.channel), key, 64);
}

bool CNoteAuditionPlayer::PlayNote(CTrack* track, std::int32_t tick, int note, int velocity, int volumeScale,
                                   DWORD durationMs) {
    std::lock_guard guard(m_lock);
    // This comes before the checks, so a call that fails also ends the previous audition.
    stopLocked();
    STarget target;
    if (!track || !resolveLocked(*track, tick, target)) return false;
    int bank = track->GetBank(), program = track->GetProgram();
    CTrackPlaybackState(track).GetSoundAtTick(tick, bank, program);
    sendBankAndProgram(target.device, target.port, bank, program, target.channel);
    if (target.keySwitch >= 0) sendKeySwitch(target);
    m_sounding.push_back({target.port, target.channel, note & 0x7f});
    // A note-on with velocity 0 means note-off in MIDI, so the scaled velocity is kept at 1 or
    // more.
    m_send(target.port, BYTE(0x90 | target.channel), BYTE(note & 0x7f),
           BYTE(std::max(1, ScaleVelocity(velocity, volumeScale))));
    arm(durationMs);
    return true;
}

bool CNoteAuditionPlayer::PlayNoteHeads(const std::vector<SHeadNote>& heads, int volumeScale, DWORD durationMs) {
    // An empty list returns before stopLocked and leaves the previous audition sounding.
    if (heads.empty()) return false;
    std::lock_guard guard(m_lock);
    stopLocked();
    if (!m_config) return false;
    // Bank and program are looked up at the first head's tick for all heads, while the key and
    // channel switches use each head's own tick.
    const std::int32_t soundTick = heads.front().tick;
    const CTrack* lastTrack = nullptr;
    int lastKeySwitch = -1;
    try {
        for (const SHeadNote& head : heads) {
            STarget target;
            // A head that cannot be resolved ends the loop, but the heads before it go on
            // sounding.
            if (!head.track || !resolveLocked(*head.track, head.tick, target)) break;
            int bank = head.track->GetBank(), program = head.track->GetProgram();
            CTrackPlaybackState(head.track).GetSoundAtTick(soundTick, bank, program);
            // The device's memory of the bank it sent keeps the bank select
            // from repeating; the program goes with every head.
            sendBankAndProgram(target.device, target.port, bank, program, target.channel);
            // On one track with key switches 24, 24 and 26 in effect, the switch is sent for the
            // first and third heads.
            if (target.keySwitch >= 0 && (target.keySwitch != lastKeySwitch || head.track != lastTrack))
                sendKeySwitch(target);
            lastKeySwitch = target.keySwitch;
            lastTrack = head.track;
            // Recorded before the note-on, so if that send throws, the note still gets its
            // note-off.
            m_sounding.push_back({target.port, target.channel, head.pitch & 0x7f});
            m_send(target.port, BYTE(0x90 | target.channel), BYTE(head.pitch & 0x7f),
                   BYTE(std::max(1, ScaleVelocity(head.velocity, volumeScale))));
        }
    } catch (const std::exception&) {
        // The heads sounding so far still end with the timer.
    }
    if (m_sounding.empty()) return false;
    arm(durationMs);
    return true;
}

bool CNoteAuditionPlayer::PlayNotes(const std::vector<SNote>& notes, int volumeScale, DWORD durationMs,
                                    CMidiDevice* device, CMidiOutPort* port, int channel, int bank, int program) {
    std::lock_guard guard(m_lock);
    stopLocked();
    if (!device || !port || channel < 0 || channel > 15) return false;
    for (const SNote& n : notes) {
        sendBankAndProgram(device, port, bank, program, channel);
        m_sounding.push_back({port, channel, n.note & 0x7f});
        m_send(port, BYTE(0x90 | channel), BYTE(n.note & 0x7f),
               BYTE(std::max(1, ScaleVelocity(n.velocity, volumeScale))));
    }
    arm(durationMs);
    return true;
}

void CNoteAuditionPlayer::arm(DWORD durationMs) {
    m_armed = true;
    m_stopAt = m_clock.Now() + durationMs;
    m_wake.notify_all();
}

void CNoteAuditionPlayer::OnTimer() {
    std::lock_guard guard(m_lock);
    // The signed difference stays right when the millisecond count wraps: with the stop at 0x10
    // and the clock at 0xfffffff0 it is -32, so the notes go on.
    if (m_armed && std::int32_t(m_clock.Now() - m_stopAt) >= 0) stopLocked();
}

void CNoteAuditionPlayer::timerLoop() {
    std::unique_lock lock(m_lock);
    while (!m_quit) {
        if (!m_armed) {
            m_wake.wait(lock, [this] { return m_quit || m_armed; });
            continue;
        }
        // The wait below lasts at most 10 ms, so m_clock is read again often: with 35 left, the
        // loop looks again after about 10 instead of trusting one long wait.
        const auto left = std::int32_t(m_stopAt - m_clock.Now());
        if (left <= 0) {
            stopLocked();
            continue;
        }
        // A new audition wakes the wait and sets the time again.
        m_wake.wait_for(lock, std::chrono::milliseconds(std::min(left, 10)));
    }
}

}  // namespace KE
