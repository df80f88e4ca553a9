#pragma once
// One playback (or recording) run of a song. On the user-interface thread it
// walks the song in played order (repeats, endings and jumps unfolded),
// merges the tracks' event streams and queues everything the run must send
// or announce, a stretch of played ticks at a time. On the timer thread
// OnTimerTick turns the clock into a played tick and sends what is due.
//
// Played ticks count along the play order; song ticks are positions in the
// stored song. Every queued item carries a played tick.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/MessageTarget.h"
#include "platform/core/Types.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/sequencer/PlaybackObject.h"
#include "scrivel/sequencer/TickQueue.h"

namespace KE {

class CTrackList;
class CConductor;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiInQueue;
class CMidiOutPort;
class CPlaybackEngineLink;
class CPlaybackScoreLink;

// Messages the run posts.
constexpr UINT kMsgHighlight = 24024;
constexpr UINT kMsgMetronomeBeat = 24025;
constexpr UINT kMsgPlaybackStopped = 24027;
constexpr UINT kMsgPageTurn = 24028;
constexpr UINT kMsgSeconds = 24030;
constexpr UINT kMsgEventPlayed = 24031;
constexpr UINT kMsgNoFreeChannel = 24126;

// The record a metronome beat message carries; the receiver frees it.
struct SMetronomeBeat {
    std::int32_t measure = 0;
    std::int32_t position = 0;
    std::int32_t accent = 0;
    std::int32_t segmentTag = 0;
};

class CPlaybackContext : public CEventOutputQueue {
public:
    static constexpr std::int32_t kNoTick = 0x3fffffff;

    // A short message to a port (null: the track has no open port).
    using SendProc = std::function<void(CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2)>;
    using SysExProc = std::function<void(CMidiOutPort* port, const std::vector<BYTE>& bytes)>;
    // dropLParam (may be null) frees an lParam the receiver was to free.
    using NotifyProc =
        std::function<void(UINT message, WPARAM wParam, LPARAM lParam, HWND target, void (*dropLParam)(LPARAM))>;
    using BeepProc = std::function<void()>;

    enum HighlightKind { kNoteHeadHighlight, kLyricHighlight, kChordNameHighlight, kOtherHighlight };

    struct SProcedures {
        SendProc send;          // default: straight to the port
        SysExProc sendSysEx;    // default: straight to the port
        NotifyProc notify;      // default: PostMessage
        BeepProc beep;          // default: none
        HWND target = nullptr;  // the view
        HWND mainWindow = nullptr;
        HWND eventTarget = nullptr;  // an event list that follows the run
    };

    struct SPrepare {
        bool record = false;
        CMidiDeviceConfig* config = nullptr;
        bool openEnd = false;
        std::int32_t start = 0;
        std::int32_t countIn = 0;
        std::int32_t end = kNoTick;  // played tick; kNoTick: to the song's end
        std::int32_t primeTick = 0;
        bool playAlong = false;
        CPlaybackScoreLink* score = nullptr;
        std::int32_t beatOrigin = 0;
        bool keepRepeatState = false;
        // Each track's playback volume (0..100, 50 leaves it); tracks not
        // named play at 50.
        std::map<const CTrack*, int> volumeScales{};
    };

    CPlaybackContext(CPlaybackEngineLink* engine, const CClock& clock);
    ~CPlaybackContext() override;
    CPlaybackContext(const CPlaybackContext&) = delete;
    CPlaybackContext& operator=(const CPlaybackContext&) = delete;

    void Reset();
    void Setup(CTrackList* tracks, SProcedures procedures, int timerPeriod);
    // False when there is nothing to play.
    bool Prepare(const SPrepare& prepare);
    // Queues `horizon` more played ticks; whether more remains to be queued.
    bool Feed(std::int32_t horizon);
    void StartRun();
    void SetTimeBase(DWORD systemTime);
    // From the timer thread: 0 when the run is over or stopped.
    int OnTimerTick();
    // reason: 1 stopped by the user, 0 at the end of the song.
    void StopPlayback(int reason);
    void SetTempoScale(double scale);
    double GetTempoScale() const;
    std::int32_t GetCurrentSongTick();
    // Whether this run plays that track list (compared, never read: its
    // song may be gone).
    bool Plays(const CTrackList* tracks) const { return tracks && m_tracks == tracks; }
    // The system time at which the timer next has something to do (an item
    // due, the open-end metronome, the end of the run); false when nothing waits.
    bool GetNextDueTime(DWORD& systemTime);

    // ---- switches the engine and the view set ----
    void SetMetronome(bool on) { m_metronomeOn = on; }
    void SetCountInMetronome(bool on) { m_countInMetronome = on; }
    void SetHighlights(bool notes, bool lyrics, bool chordNames);
    void SetLyricLead(std::int32_t ticks) { m_lyricLead = ticks; }
    std::int32_t GetLyricLead() const { return m_lyricLead; }
    void SetPageTurnLead(std::int32_t ticks) { m_pageTurnLead = ticks; }
    void SetSecondsNotification(bool on) { m_secondsWanted = on; }
    // A track's playback volume from now on: its notes' velocities and its
    // volume controller are scaled by it; a running run sends the volume at once.
    void SetTrackVolumeScale(CTrack* track, int scale);

    bool IsPrimed() const { return m_primed; }
    bool IsRunning() const { return m_running; }
    bool IsStopped() const { return m_stopped; }
    std::int32_t GetLargestDelay() const { return m_largestDelay; }
    std::int32_t GetStartTimeMs() const { return m_startTimeMs; }
    int GetCurrentSegmentTag() const { return m_segmentTag; }
    std::int32_t GetOffset() const { return m_offset; }
    CTickQueue& GetQueue() { return m_queue; }
    // The record queue of a recording run (after Prepare): its input times
    // count from the run's start. Null detaches it.
    void AttachMidiInQueue(CMidiInQueue* queue);
    CMidiInQueue* GetMidiInQueue() const { return m_midiInQueue; }

    // ---- CEventOutputQueue ----
    void QueueChannelMessage(CTrack* track, std::int32_t tick, const CMidiEvent* event, DWORD message,
                             int channelSource) override;
    void QueueSysEx(CTrack* track, std::int32_t tick, const CEventSysEx* event) override;
    void QueueKeySwitch(CTrack* track, std::int32_t tick, int note) override;
    void QueueChannelSwitch(CTrack* track, std::int32_t tick, int channel) override;
    void QueueHighlight(std::int32_t tick, CTrack* track, COndrel* object, bool on) override {
        QueueHighlight(tick, track, object, on, kNoteHeadHighlight);
    }
    CTrackPlaybackState* GetTrackState(CTrack* track) override;

    void QueueHighlight(std::int32_t tick, CTrack* track, COndrel* object, bool on, HighlightKind kind);
    void QueuePageNotify(std::int32_t tick, int page, int measure);
    void QueueMetronomeClick(std::int32_t tick, int measure, std::int32_t position, bool accent, int segmentTag,
                             std::int32_t beatLength);

private:
    // One measure as the play order plays it.
    struct SPlayedMeasure {
        int measure = 0;
        int entry = 0;  // the play-order entry: the segment tag
        std::int32_t playedStart = 0;
    };
    struct SMergeEvent {
        CTrack* track;
        CMidiEvent* event;
    };

    void buildPlayedMeasures();
    // The index into the played measures of the one holding the played tick, -1 when none.
    int findPlayed(std::int32_t playedTick) const;
    std::int32_t measureLength(int measure) const;
    std::int32_t songStart(int measure) const;
    void markFedAll();
    void walk();
    void refreshCursor();
    std::int32_t lead(CTrack* track) const;
    void add(CPlaybackObject* item, bool fifo = true);

    void resetMergeList();
    void insertSorted(const SMergeEvent& entry);
    void mergeUntil(std::int32_t limit);
    void chase(std::int32_t bound);
    void queueMeasureHighlights(int measure, std::int32_t songStartTick, std::int32_t songEndTick);
    void queuePageTurn(int measure);
    void queueMetronomeForMeasure(int measure, int segmentTag, std::int32_t songStartTick, std::int32_t songEndTick);
    void queueCountIn(std::int32_t start);
    std::int32_t beatLengthBetween(std::int32_t from, std::int32_t to, std::int32_t beatTicks);

    void dispatch(CPlaybackObject& item);
    void sendChannelMessage(CPlaybackObject& item);
    void sendMetronome(const CPlaybackObject& item);
    void openEndMetronome();
    void send(CMidiOutPort* port, DWORD message);
    void notify(UINT message, WPARAM wParam, LPARAM lParam, HWND target, void (*drop)(LPARAM) = nullptr);
    CMidiDevice* deviceOf(const CTrack* track) const;
    int allocateChannel(CTrack& track, CTrackPlaybackState& state);
    void stopLocked(int reason);

    // ---- owners and helpers ----
    CPlaybackEngineLink* m_engine;
    const CClock& m_clock;
    CTrackList* m_tracks = nullptr;
    CConductor* m_conductor = nullptr;
    CPlaybackScoreLink* m_score = nullptr;
    CMidiDeviceConfig* m_config = nullptr;
    CTickQueue m_queue;
    CMidiInQueue* m_midiInQueue = nullptr;
    std::vector<SMergeEvent> m_merge;
    bool m_hasCursor = false;
    std::int32_t m_walkedCount = 0;  // items queued when the cursor was last placed
    std::unique_ptr<CTempoContext> m_timing;
    std::unique_ptr<CTempoContext> m_metronomeTiming;
    std::vector<SPlayedMeasure> m_played;
    std::vector<int> m_entryFirst;  // first measure of each play-order entry
    std::vector<int> m_entryLast;   // last measure of each play-order entry
    std::int32_t m_playedLength = 0;
    int m_current = 0;  // index into m_played
    std::map<CTrack*, CTrackPlaybackState> m_states;
    std::vector<CTrack*> m_tracksInOrder;  // all but the conductor
    mutable std::mutex m_lock;

    SProcedures m_procs;

    // ---- positions ----
    std::int32_t m_start = 0;
    std::int32_t m_runStart = 0;
    std::int32_t m_countInEnd = 0;
    std::int32_t m_firstSongTick = 0;
    std::int32_t m_startSongTick = 0;
    std::int32_t m_end = kNoTick;
    int m_lastMeasure = kNoTick;
    std::int32_t m_primeTick = 0;
    std::int32_t m_firstBeat = 0;
    std::int32_t m_horizon = 0;
    std::int32_t m_measurePlayedEnd = 0;
    std::int32_t m_offset = 0;
    int m_measure = 0;
    int m_segmentTag = 0;
    int m_skipMeasure = kNoTick;
    int m_currentPage = -1;

    // ---- flags ----
    bool m_prepared = false;
    bool m_primed = false;
    bool m_running = false;
    bool m_stopped = false;
    bool m_stepped = false;
    bool m_fedOnce = false;
    bool m_fedAll = false;  // everything up to the end is queued
    bool m_metronomeOn = false;
    bool m_countInMetronome = true;
    bool m_secondsWanted = false;
    bool m_noFreeChannelReported = false;
    bool m_openEnd = false;
    bool m_highlightNotes = true;
    bool m_highlightLyrics = true;
    bool m_highlightChordNames = true;

    // ---- timing ----
    std::int32_t m_startTimeMs = 0;
    std::int32_t m_currentMs = 0;
    int m_timerPeriod = 10;
    DWORD m_timeBase = 0;
    std::int32_t m_largestDelay = 0;
    std::int32_t m_lastSecond = -1;
    std::int32_t m_pageTurnLead = 0;
    double m_tempoScale = 1.0;

    // ---- metronome ----
    CMidiOutPort* m_metronomePort = nullptr;
    std::int32_t m_metronomeDelay = 0;
    int m_metronomeChannel = 9;
    BYTE m_downNote = 0, m_downVelocity = 0, m_primaryNote = 0, m_primaryVelocity = 0, m_secondaryNote = 0,
         m_secondaryVelocity = 0;
    std::int32_t m_clickLength = 0;
    bool m_beep = false;
    int m_metronomeSounding = -1;  // the click note sounding now

    // ---- highlights ----
    std::int32_t m_lyricLead = 0;

    // ---- open-end metronome ----
    std::int32_t m_openNextTick = 0;
    int m_openMeasure = 0;
    std::vector<LONG> m_openBeats;
    std::int32_t m_openPosition = 0;
    std::int32_t m_openMeasureLength = 0;
    bool m_openToggle = false;
    std::int32_t m_openBeatLengthMs = 0;

    CPlaybackObject* m_lastJump = nullptr;
};

}  // namespace KE
