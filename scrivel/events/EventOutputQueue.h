#pragma once
// Where events put their playback output: the sequencer's playback context
// implements it (and tests with a recording fake).
#include <cstdint>

#include "platform/core/Types.h"

namespace KE {

class CTrack;
class CMidiEvent;
class CEventSysEx;
class COndrel;
class CTrackPlaybackState;

// The channel an event is played on, as the low nibble of a status byte
// (channels outside 0..15 play on channel 0).
inline int ChannelNibble(int channel) { return (channel >= 0 && channel <= 15) ? channel : 0; }

class CEventOutputQueue {
public:
    virtual ~CEventOutputQueue() = default;

    // message: status in bits 0..7 (with the channel the event was played
    // on), data 1 in 8..15, data 2 in 16..23. channelSource: 0 main, 1
    // second, 2 third channel of the track, 3 the main channel.
    virtual void QueueChannelMessage(CTrack* track, std::int32_t tick, const CMidiEvent* event, DWORD message,
                                     int channelSource) = 0;
    virtual void QueueSysEx(CTrack* track, std::int32_t tick, const CEventSysEx* event) = 0;
    virtual void QueueKeySwitch(CTrack* track, std::int32_t tick, int note) = 0;
    virtual void QueueChannelSwitch(CTrack* track, std::int32_t tick, int channel) = 0;
    virtual void QueueHighlight(std::int32_t tick, CTrack* track, COndrel* object, bool on) = 0;
    // The playback state of a track of the run.
    virtual CTrackPlaybackState* GetTrackState(CTrack* track) = 0;
};

}  // namespace KE
