/*
 * Keeps the engraved sound-change cells of a track in step with the sound-change events of its
 * stream. Creation walks the events and hangs a cell on the slice each tick falls in, deletion
 * walks the slices instead, and the MIDI step moves events by what their cells report. The MIDI
 * step reads the cells, so it has to run while they still exist.
 */
#include "scrivel/engrave/SoundChangeCells.h"

#include <vector>

#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

namespace {

constexpr int kKeySwitchVelocity = 64;

// Collected up front because the callers move events and add notes to the same stream while they
// work through the list.
std::vector<CEventInstrumentSoundChange*> Changes(CTrack* track) {
    std::vector<CEventInstrumentSoundChange*> out;
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
        if (auto* change = DYNAMIC_DOWNCAST(CEventInstrumentSoundChange, e)) out.push_back(change);
    return out;
}

}  // namespace

void CreateSoundChangeCells(CTrack* track, CUndoManager* undo) {
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    if (!conductor) return;
    for (CEventInstrumentSoundChange* change : Changes(track)) {
        if (change->GetEngraved()) continue;
        const CLocation at = conductor->GetLocationOfTick(change->GetTick());
        CTrackMeasureSlice* slice = track->FindOrCreateSliceAt(at.m_measure, at.m_slice, undo,
                                                               SliceCreation::MeasureAndSlice);
        if (slice) new CEngraveInstrumentSoundChange(undo, slice, change);
    }
}

void DeleteSoundChangeCells(CTrack* track, CUndoManager* undo) {
    if (!track) return;
    // Gathered first and deleted afterwards, so that the slice iterator never walks over a slice
    // that is losing its cell.
    std::vector<CEngraveInstrumentSoundChange*> cells;
    CTrackSliceIterator slices;
    slices.Init(track, 1);
    while (CTrackMeasureSlice* slice = slices.Next())
        if (CTrackMeasureSliceEngrave* cell = slice->FindEngraveObjectOfClass(
                RUNTIME_CLASS(CEngraveInstrumentSoundChange)))
            cells.push_back(static_cast<CEngraveInstrumentSoundChange*>(cell));
    for (CEngraveInstrumentSoundChange* cell : cells) cell->Delete(undo, 1);
}

void PrepareSoundChangesForMidiFile(CTrack* track, CUndoManager* undo) {
    if (!track) return;
    for (CEventInstrumentSoundChange* change : Changes(track)) {
        std::int32_t attack = 0;
        std::int32_t offset = 0;
        if (CEventEngraving* cell = change->GetEngraved())
            if (cell->GetEarliestAttackAtSlice(attack)) offset = attack - change->GetTick() - 1;
        // With an event at 480 and an earliest attack at 470 the offset is -11 and the event lands
        // on 469. Without a cell or an attack the offset stays 0, and a key switch sounds at the
        // event's own tick.
        const std::int32_t tick = change->GetTick() + offset;
        if (offset != 0) change->MoveToTime(undo, tick);
        if (change->GetType() == CEventInstrumentSoundChange::kKeySwitch)
            track->CreateNoteOnOffEvents(undo, tick, change->GetKey(), kKeySwitchVelocity, tick + 1,
                                         kKeySwitchVelocity);
    }
}

}  // namespace KE
