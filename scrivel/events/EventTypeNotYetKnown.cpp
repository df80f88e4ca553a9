/*
 * Stands in for an event whose type is still to be chosen: it passes every list filter, writes
 * nothing to a MIDI file, and prompts in the type column.
 */
#include "scrivel/events/EventTypeNotYetKnown.h"

#include "scrivel/events/EventStream.h"

namespace KE {

IMPLEMENT_SERIAL(CEventTypeNotYetKnown, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventTypeNotYetKnown::CEventTypeNotYetKnown(CUndoManager* undo, CEventStream* stream, std::int32_t tick, bool fromTail)
    : CMidiEvent(undo, tick) {
    InsertNew(undo, stream, fromTail);
}

CMidiEvent* CEventTypeNotYetKnown::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventTypeNotYetKnown(undo, nullptr, GetTick() + tickOffset, true);
    InsertClone(undo, stream, copy);
    return copy;
}

bool CEventTypeNotYetKnown::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    if (column == 4) {
        text = "Enter Type";
        // Windows colour values keep red in the lowest byte, so FF is the red part here.
        cell.colour = 0x008080FF;  // RGB(255, 128, 128)
        return true;
    }
    return CMidiEvent::GetColumnText(column, cell, text);
}

}  // namespace KE
