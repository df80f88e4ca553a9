#pragma once
// CNoteAuditionPlayer: sounds notes briefly while the user edits (a note
// entered or moved, a list of notes from a dialog) and turns them off when
// their time is up or the next audition starts. A new audition cancels the
// time of the one before, so each sounds for its own duration.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Types.h"

namespace KE {

class CMidiDevice;
class CMidiDeviceConfig;
class CMidiOutPort;
class CTrack;

class CNoteAuditionPlayer {
public:
    using SendProc = std::function<void(CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2)>;
    struct SNote {
        int note = 60;
        int velocity = 100;
    };
    // A drawn note head as the player needs it: the layers above build the
    // list, so the sequencer knows nothing of drawn symbols.
    struct SHeadNote {
        CTrack* track = nullptr;
        std::int32_t tick = 0;
        int pitch = 60;
        int velocity = 100;
    };

    // Without a timer thread, OnTimer ends the notes when called after their time.
    explicit CNoteAuditionPlayer(SendProc send, const CClock& clock = CClock::System(), bool timerThread = true);
    ~CNoteAuditionPlayer();
    CNoteAuditionPlayer(const CNoteAuditionPlayer&) = delete;
    CNoteAuditionPlayer& operator=(const CNoteAuditionPlayer&) = delete;

    // Null: no audition.
    void SetConfiguration(CMidiDeviceConfig* config);
    // A note-off for every sounding note.
    void StopAll();
    // The note on the track's sound at the song tick: its device and
    // channel (the channel switch in effect there, else the track's; an
    // automatic one becomes the first channel the device's connection
    // enables), its bank and program and key switch. False when nothing can sound.
    bool PlayNote(CTrack* track, std::int32_t tick, int note, int velocity, int volumeScale, DWORD durationMs);
    // Note heads together, each on its own track's device, channel and key
    // switch at its tick; every track's sound is the one at the first head's
    // tick. A head whose track cannot sound ends the list there. False when
    // nothing sounds.
    bool PlayNoteHeads(const std::vector<SHeadNote>& heads, int volumeScale, DWORD durationMs);
    // The notes on a given device, port, channel and sound.
    bool PlayNotes(const std::vector<SNote>& notes, int volumeScale, DWORD durationMs, CMidiDevice* device,
                   CMidiOutPort* port, int channel, int bank, int program);
    // Ends the notes once their time is up (the timer thread calls it).
    void OnTimer();
    int GetSoundingCount() const;

private:
    struct SSounding {
        CMidiOutPort* port;
        int channel;
        int note;
    };
    // Where a track sounds at a tick; false when it cannot.
    struct STarget {
        CMidiDevice* device = nullptr;
        CMidiOutPort* port = nullptr;
        int channel = 0;
        int keySwitch = -1;
    };
    bool resolveLocked(CTrack& track, std::int32_t tick, STarget& target) const;
    void sendKeySwitch(const STarget& target);
    void stopLocked();
    void sendBankAndProgram(CMidiDevice* device, CMidiOutPort* port, int bank, int program, int channel);
    void arm(DWORD durationMs);
    void timerLoop();

    SendProc m_send;
    const CClock& m_clock;
    CMidiDeviceConfig* m_config = nullptr;
    mutable std::mutex m_lock;
    std::vector<SSounding> m_sounding;
    bool m_armed = false;
    DWORD m_stopAt = 0;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_timer;
};

}  // namespace KE
