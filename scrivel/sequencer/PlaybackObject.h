#pragma once
// An item of a playback run's queue: a MIDI message, a highlight, a page
// turn, a metronome click, a repeat jump, a key or channel switch, a SysEx.
#include <cstdint>

#include "platform/core/Types.h"
#include "scrivel/sequencer/TickObject.h"

namespace KE {

class CTrack;
class CMidiEvent;
class CEventSysEx;

class CPlaybackObject final : public CTickObject {
public:
    enum Kind {
        kChannelMessage = 0,
        kHighlight = 1,
        kPage = 2,
        kMetronome = 3,
        kJump = 4,
        kKeySwitch = 5,
        kChannelSwitch = 6,
        kSysEx = 7,
    };

    CPlaybackObject(Kind kind, std::int32_t tick, std::int32_t lead) : CTickObject(tick), kind(kind), lead(lead) {}
    ~CPlaybackObject() override;

    // At equal ticks a note-off of a track goes before a note-on of the same
    // track, so that a repeated pitch is not cut off.
    bool IsBefore(const CTickObject& other, bool fifo) const override;

    Kind kind;
    // Milliseconds by which the item leaves later than its tick's time.
    std::int32_t lead = 0;
    bool done = false;

    // Channel messages, highlights, switches and SysEx.
    CTrack* track = nullptr;
    // kChannelMessage: status | data1 << 8 | data2 << 16; channel source 0
    // main, 1 second, 2 third, 3 main; the event it comes from.
    DWORD message = 0;
    int channelSource = 0;
    const CMidiEvent* event = nullptr;
    // kHighlight: the handle posted with it (released with the item when
    // `release` is set), on or off, whether a note head, segment tag.
    LPARAM handle = 0;
    void (*release)(LPARAM) = nullptr;
    bool on = false;
    bool noteHead = false;
    int segmentTag = 0;
    // kPage: page index and measure; kMetronome: measure, position, group
    // start, beat length, note-on or off, whether it sounds, whether it notifies.
    int page = 0;
    int measure = 0;
    std::int32_t position = 0;
    bool accent = false;
    std::int32_t beatLength = 0;
    bool noteOn = false;
    bool click = false;
    bool notify = false;
    // kJump: where the song continues, the next jump, where the stretch ends.
    std::int32_t continueTick = 0;
    CPlaybackObject* nextJump = nullptr;
    std::int32_t stretchEnd = 0;
    // kKeySwitch: the note; kChannelSwitch: the channel (-1 none).
    int value = 0;
    // kSysEx
    const CEventSysEx* sysEx = nullptr;

    bool IsNoteOff() const;
    bool IsNoteOn() const;
};

}  // namespace KE
