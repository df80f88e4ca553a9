#include "scrivel/sequencer/RecPlayEngine.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecordInputLink.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

namespace {

// Real-time scheduling where the user may have it; an ordinary thread otherwise.
void AskForRealTime() {
    sched_param param{};
    param.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO) + 10);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

bool HasTrackToPlay(CTrackList* tracks) {
    if (!tracks) return false;
    POSITION pos = nullptr;
    for (CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos))
        if (!track->IsConductor()) return true;
    return false;
}

}  // namespace

CRecPlayEngine::CRecPlayEngine(CMidiPortManager* ports, const CClock& clock) : m_ports(ports), m_clock(clock) {}

CRecPlayEngine::~CRecPlayEngine() {
    if (m_playing) Stop(true);
    StopTimer();
    joinTimer();
    // A queue still armed here is a caller's slip; the input must not keep
    // writing into it once it is gone.
    StopMidiInput();
    m_context.reset();
}

bool CRecPlayEngine::Start(const SStart& s) {
    // A run that ended by itself on the timer thread left the thread to be joined here.
    if (m_playing) Stop(true);
    joinTimer();
    m_playing = true;
    m_runOver = false;
    if (!HasTrackToPlay(s.tracks)) return false;
    m_config = s.config;
    if (m_config) m_config->ClearActivity();

    if (m_context)
        m_context->Reset();
    else
        m_context = std::make_unique<CPlaybackContext>(this, m_clock);
    m_context->SetSecondsNotification(s.secondsNotify);
    m_context->SetMetronome(s.metronome);
    m_context->SetCountInMetronome(s.countInMetronome);
    CPlaybackContext::SProcedures procedures = s.procedures;
    if (m_ports) {
        CMidiPortManager* ports = m_ports;
        if (!procedures.send)
            procedures.send = [ports](CMidiOutPort* port, BYTE status, BYTE d1, BYTE d2) {
                ports->Send(port, status, d1, d2);
            };
        // During a run SysEx goes out without pauses.
        if (!procedures.sendSysEx)
            procedures.sendSysEx = [ports](CMidiOutPort* port, const std::vector<BYTE>& bytes) {
                ports->SendSysEx(port, bytes, true);
            };
    }
    m_context->Setup(s.tracks, std::move(procedures), kTimerPeriod);
    m_context->SetHighlights(s.highlightNotes, s.highlightLyrics, s.highlightChordNames);
    m_context->SetLyricLead(s.lyricLead);
    m_context->SetPageTurnLead(s.pageTurnLead);
    m_context->SetTempoScale(s.tempoScale);

    CPlaybackContext::SPrepare prepare;
    prepare.record = s.record;
    prepare.config = s.config;
    prepare.openEnd = s.record && s.end == CPlaybackContext::kNoTick;
    prepare.start = s.start;
    prepare.countIn = s.countIn;
    prepare.end = s.end == CPlaybackContext::kNoTick || s.record ? s.end : s.end + s.endExtension;
    prepare.primeTick = s.primeTick;
    prepare.playAlong = s.playAlong;
    prepare.score = s.score;
    prepare.beatOrigin = s.start;
    prepare.keepRepeatState = m_keepRepeatState;
    prepare.volumeScales = s.volumeScales;
    if (!m_context->Prepare(prepare)) return false;
    // Preparing opened the ports the run plays through.
    if (m_ports) m_ports->AttachPortsToConfig(s.config);
    SendAutomaticSysEx(s);
    if (m_recordInput) m_recordInput->OnRunPrepared(*m_context, s.record);
    return true;
}

void CRecPlayEngine::SendAutomaticSysEx(const SStart& s) {
    CNamedSysExList* batches = s.tracks ? GetSongSysExList(s.tracks->GetSong()) : nullptr;
    if (!batches || !s.config || !m_ports) return;
    CMidiDeviceConfig& config = *s.config;
    CMidiPortManager& ports = *m_ports;
    batches->SendAutomaticBatches([&config, &ports](const std::string& name, const std::vector<BYTE>& bytes) {
        CMidiDevice* device = config.FindDevice(name);
        CMidiOutPort* port = device ? config.GetOutputPortOfDevice(*device) : nullptr;
        // Before the run: the device's chunk delays apply.
        if (port) ports.SendSysEx(port, bytes, false);
    });
}

void CRecPlayEngine::SetTrackVolume(CTrack* track, int scale) {
    if (m_context && m_playing) m_context->SetTrackVolumeScale(track, scale);
}

bool CRecPlayEngine::Pump() {
    if (!m_context || !m_playing) return false;
    const bool more = m_context->Feed(kFeedTicks);
    if (m_context->IsPrimed() && !m_context->IsRunning() && !m_runOver) {
        // A run that ends by itself stops its context on the timer thread a
        // moment before it marks the run over: the timer is still going, and
        // no new run may start under it.
        if (m_timerRunning) return more;
        m_context->StartRun();
        const DWORD now = m_clock.Now();
        m_runStartTime = now;
        m_context->SetTimeBase(now);
        startTimer();
        if (m_recordInput) m_recordInput->OnRunStarted(now);
    }
    return more;
}

void CRecPlayEngine::Stop(bool stopContext) {
    StopTimer();
    // StopPlayback silences every device of the song; a run stopped at its
    // end did so already, and the devices know nothing sounds any more.
    if (m_context && stopContext) m_context->StopPlayback(1);
    if (m_context && !stopContext && m_context->IsRunning()) m_context->StopPlayback(0);
    if (m_timer.joinable() && m_timer.get_id() != std::this_thread::get_id()) joinTimer();
    if (m_config) m_config->ClearActivity();
    if (m_recordInput) m_recordInput->OnRunStopped();
    m_playing = false;
}

void CRecPlayEngine::StartMidiInput(CMidiDeviceConfig* config) {
    m_config = config;
    if (m_config) m_config->ClearActivity();
    m_inputArmed = true;
    if (m_recordInput) m_recordInput->RestartInputs(nullptr);
}

void CRecPlayEngine::StopMidiInput() {
    m_inputArmed = false;
    m_queueArmed = false;
    // Nothing may write into the queue or read it once it is gone.
    if (m_recordInput) m_recordInput->StopInputs();
    if (m_context && m_context->GetMidiInQueue() == m_recordQueue.get()) m_context->AttachMidiInQueue(nullptr);
    m_recordQueue.reset();
}

void CRecPlayEngine::ArmRecordQueue(const CTrack* conductor, bool keepQueue) {
    if (!m_config) return;
    // keepQueue keeps whatever the queue holds, armed or not: dropping it
    // would lose a take being recorded.
    std::unique_ptr<CMidiInQueue> old;
    if (!keepQueue || !m_recordQueue) {
        old = std::move(m_recordQueue);
        m_recordQueue = std::make_unique<CMidiInQueue>(conductor);
    }
    if (m_recordInput) m_recordInput->RestartInputs(m_recordQueue.get());
    if (old && m_context && m_context->GetMidiInQueue() == old.get()) m_context->AttachMidiInQueue(nullptr);
    old.reset();
    if (!keepQueue) m_queueArmed = true;
}

void CRecPlayEngine::PrepareRecordTrack(CTrack* track, HWND notify, const CTrack* conductor, CMidiDeviceConfig* config,
                                        int channel) {
    m_config = config;
    if (m_config) m_config->ClearActivity();
    m_notifyWindow = notify;
    ArmRecordQueue(conductor, false);
    if (!track || !config || !track->ResolveOutputDevice(*config, true)) return;
    auto* device = dynamic_cast<CMidiDevice*>(track->GetOutputDevice());
    if (!device) return;
    // The player hears the track's own sound while recording into it.
    device->SendBankAndProgram(track->GetBank(), track->GetProgram(), channel);
    SetThruDestination(device->GetOutputPort(), channel);
}

bool CRecPlayEngine::FindPlayedMeasure(CConductor& conductor, int measure, std::int32_t from, std::int32_t& start,
                                       std::int32_t& end) {
    CPlayOrderList order;
    conductor.BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    const int count = conductor.GetMeasureCount();
    std::int32_t played = 0;
    for (int e = 0; e < order.GetCount(); ++e) {
        const SPlayOrderEntry& entry = order.GetAt(e);
        for (int m = std::max(entry.first, 0); m <= entry.last && m < count; ++m) {
            const CConductorMeasure* cm = conductor.GetMeasureAt(m);
            const std::int32_t length = cm ? cm->GetLengthTicks() : 0;
            if (m == measure && played >= from) {
                start = played;
                end = played + length;
                return true;
            }
            played += length;
        }
    }
    return false;
}

bool CRecPlayEngine::IsRunOver() const { return !m_context || m_runOver.load(); }

int CRecPlayEngine::TimerTick() { return m_context ? m_context->OnTimerTick() : 0; }

void CRecPlayEngine::StopTimer() {
    // The context calls this whenever its run stops.
    m_runOver = true;
    {
        std::lock_guard guard(m_timerLock);
        m_timerStop = true;
    }
    m_timerWake.notify_all();
}

void CRecPlayEngine::startTimer() {
    joinTimer();
    {
        std::lock_guard guard(m_timerLock);
        m_timerStop = false;
    }
    m_timerRunning = true;
    if (m_useThread) m_timer = std::thread([this] { timerLoop(); });
}

void CRecPlayEngine::joinTimer() {
    if (m_timer.joinable() && m_timer.get_id() != std::this_thread::get_id()) m_timer.join();
    if (!m_timer.joinable()) m_timerRunning = false;
}

void CRecPlayEngine::timerLoop() {
    AskForRealTime();
    using SteadyClock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    const bool systemClock = &m_clock == &CClock::System();
    std::unique_lock lock(m_timerLock);
    while (!m_timerStop) {
        lock.unlock();
        const int more = m_context->OnTimerTick();
        DWORD due = 0;
        const bool waiting = more && m_context->GetNextDueTime(due);
        lock.lock();
        if (!more || m_timerStop) break;
        // The system clock counts the whole ms of the monotonic clock, so
        // the deadline is the very start of the ms the next item is due in.
        const auto nowMs = std::chrono::floor<Ms>(SteadyClock::now());
        const DWORD now = systemClock ? DWORD(nowMs.time_since_epoch().count()) : m_clock.Now();
        const int ahead = waiting ? std::clamp(int(std::int32_t(due - now)), 1, kTimerPeriod) : kTimerPeriod;
        const auto deadline = systemClock ? nowMs + Ms(ahead) : SteadyClock::now() + Ms(ahead);
        m_timerWake.wait_until(lock, deadline, [this] { return m_timerStop; });
    }
    m_timerRunning = false;
}

}  // namespace KE
