/*
 * Orders queue items by tick and breaks ties by note-off status, and frees an item's handle with
 * it.
 */
#include "scrivel/sequencer/PlaybackObject.h"

namespace KE {

CPlaybackObject::~CPlaybackObject() {
    if (release) release(handle);
}

bool CPlaybackObject::IsNoteOn() const {
    return kind == kChannelMessage && (message & 0xf0) == 0x90 && ((message >> 16) & 0x7f) != 0;
}

bool CPlaybackObject::IsNoteOff() const {
    // A 0x90 status with velocity 0 also ends a note: 0x003c90 counts as a note-off.
    return kind == kChannelMessage && ((message & 0xf0) == 0x80 || ((message & 0xf0) == 0x90 && !IsNoteOn()));
}

bool CPlaybackObject::IsBefore(const CTickObject& other, bool fifo) const {
    if (tick != other.tick) return tick < other.tick;
    // The cast is unchecked, so compare only with other CPlaybackObject items.
    const auto& o = static_cast<const CPlaybackObject&>(other);
    if (kind == kChannelMessage && o.kind == kChannelMessage && track == o.track && IsNoteOff() && o.IsNoteOn())
        return true;
    return CTickObject::IsBefore(other, fifo);
}

}  // namespace KE
