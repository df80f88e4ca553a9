#pragma once
// The placeholder a new row of the event list holds until its type is chosen.
#include "scrivel/events/MidiEvent.h"

namespace KE {

class CEventTypeNotYetKnown : public CMidiEvent {
    DECLARE_SERIAL(CEventTypeNotYetKnown)
public:
    CEventTypeNotYetKnown() = default;
    CEventTypeNotYetKnown(CUndoManager* undo, CEventStream* stream, std::int32_t tick, bool fromTail);

    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool PassesFilter(const CEventListFilter&) const override { return true; }
    void WriteToMidiFile(CMidiFile&, int, CTrackPlaybackState*) const override {}
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
};

}  // namespace KE
