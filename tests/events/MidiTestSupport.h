#pragma once
// Shared fixtures of the event tests: a recording output queue, a MIDI file
// writer that keeps its bytes, and helpers that build streams and list their
// contents.
#include <cstdint>
#include <string>
#include <vector>

#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/events/TrackPlaybackState.h"

namespace KE::test {

// Records what events queue, as "tick:hex bytes" lines.
class CRecordingQueue : public CEventOutputQueue {
public:
    struct Item {
        std::int32_t tick;
        DWORD message;
        int channelSource;
    };
    std::vector<Item> items;
    std::vector<std::string> other;
    CTrackPlaybackState state;

    void QueueChannelMessage(CTrack*, std::int32_t tick, const CMidiEvent*, DWORD message, int source) override {
        items.push_back({tick, message, source});
    }
    void QueueSysEx(CTrack*, std::int32_t tick, const CEventSysEx*) override {
        other.push_back("sysex@" + std::to_string(tick));
    }
    void QueueKeySwitch(CTrack*, std::int32_t tick, int note) override {
        other.push_back("keyswitch " + std::to_string(note) + "@" + std::to_string(tick));
    }
    void QueueChannelSwitch(CTrack*, std::int32_t tick, int channel) override {
        other.push_back("channel " + std::to_string(channel) + "@" + std::to_string(tick));
    }
    void QueueHighlight(std::int32_t tick, CTrack*, COndrel*, bool on) override {
        other.push_back(std::string(on ? "on@" : "off@") + std::to_string(tick));
    }
    CTrackPlaybackState* GetTrackState(CTrack*) override { return &state; }

    // "B0 01 64" style texts of the short messages (status and the data bytes it takes).
    std::vector<std::string> Messages() const;
};

// Collects what events write to a MIDI file.
class CCapturingFile : public CMidiFile {
public:
    std::vector<BYTE> bytes;
    void PutChar(BYTE byte) override { bytes.push_back(byte); }
};

// "tick:Kind" lines of a stream, for order checks; kinds are short names.
std::string Describe(const CEventStream& stream);
// Follows the links both ways and checks the stream's invariants.
void ExpectConsistent(const CEventStream& stream);

}  // namespace KE::test
