#pragma once
// What a track remembers while a song plays (and while it is exported): the
// sound in effect, channel overrides, controller values, parameter numbers,
// the last queued note-off of each pitch.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CTrack;
class CMidiEvent;
class CEventRPNorNRPN;

class CTrackPlaybackState {
public:
    // A short message to send at once: status | data1 << 8 | data2 << 16.
    using SendProc = std::function<void(DWORD message)>;

    static constexpr std::int32_t kNoNoteOff = INT32_MIN;

    explicit CTrackPlaybackState(CTrack* track = nullptr);

    CTrack* GetTrack() const { return m_pTrack; }

    // Current sound = the track's stored one; everything else cleared; the
    // volume (controller 7) marked seen with the track's initial volume.
    void ResetPlaybackState();
    // Takes in the state an event sets, for events before the first tick played.
    void RecordState(const CMidiEvent* event);
    // Sends the recorded state on a channel at the start of a run.
    void SendTrackSetup(int channel, const SendProc& send) const;
    // Controller 7, scaled by the volume scale, on the main (or allocated) channel.
    void SendVolume(const SendProc& send) const;
    void SetVolumeScale(int scale, const SendProc* sendWhilePlaying);
    // The last sound change at or before the tick; false when there is none.
    bool GetSoundAtTick(std::int32_t tick, int& bank, int& program) const;

    // Bank select by a device's method (0 "Normal", 1 "Ctl 0", 2 "Ctl 32",
    // 3 "Patch 100 to 127", 4 "None"), then the program change.
    static void SendBankAndProgram(int method, int bank, int program, int channel, const SendProc& send);

    // ---- state ----
    int currentBank = 0;
    int currentProgram = 0;
    int channelOverride = -1;
    int keySwitch = 0;
    bool controllerSeen[128] = {};
    int controllerValue[128] = {};
    std::vector<const CEventRPNorNRPN*> parameterEvents;
    int pitchBend = 0;
    std::string lastChordName;
    std::int32_t lastNoteOff[128];
    int soundingCount = 0;
    int allocatedChannel = 16;
    int volumeScale = 50;
    std::int32_t delayMs = 0;
    bool showHighlights = true;
    // The bank-select method of the track's output device; -1 without a device.
    int bankSelectMethod = 0;

    // ---- export ----
    int exportKeySwitch = 0;
    int exportChannelOverride = -1;
    int lastExportedBank = -1;
    int exportedProgram = -1;

    // Playback channel of an item: the override, else by the channel source
    // (0 main, 1 second, 2 third, 3 main), the automatic channel when 16.
    int ResolveChannel(int channelSource) const;

private:
    int mainChannel() const;
    int initialVolume() const;

    CTrack* m_pTrack;
};

}  // namespace KE
