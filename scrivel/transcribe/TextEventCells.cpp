/*
 * Moves text between a track's event stream and the engraved objects on its slices. Towards the
 * page, an event's tick is turned into a measure and slice, the text goes into a cell found or
 * made there, and the event is deleted. The way back, for lyrics alone, turns the slice's location
 * into a tick, writes an event and deletes the cell.
 */
#include "scrivel/transcribe/TextEventCells.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/events/EventChordName.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/MeasureGrid.h"

namespace KE {

bool ConvertLyricEventsToEngraved(CTrack& track, std::int32_t longestShown, CUndoManager* undo) {
    CEventStream* stream = track.GetEventStream();
    if (!stream) return false;
    // Read from the conductor at the first lyric only: most tracks have none.
    std::optional<CMeasureGrid> grid;
    bool any = false;
    for (CMidiEvent* e = stream->GetHead(); e;) {
        // Taken before the event can be deleted below, since the walk could not go on from a
        // deleted one.
        CMidiEvent* next = e->GetNext();
        if (e->IsLyric()) {
            auto* lyric = static_cast<CEventLyric*>(e);
            if (!grid) grid.emplace(track.GetConductor());
            const SMeasurePos pos = grid->GetPosOfTick(lyric->GetTick());
            CTrackMeasureSlice* slice = track.FindOrCreateSliceAt(pos.measure, CSlice::FromTicks(pos.tick), undo,
                                                                  SliceCreation::MeasureAndSlice);
            if (!slice) KE_INTERNAL_ERROR();
            CTrackMeasureSliceEngrave* cell = slice->FindOrAddEngraveLyric(undo, CreateMissing::Yes);
            const std::string text = lyric->GetText();
            cell->SetText(undo, text);
            // Verses stand on lines of their own, so the longest verse counts.
            const std::size_t longest = LongestCellLine(text);
            // Compared as signed 64-bit values: against the unsigned size a negative limit would
            // turn into a huge one and hide nothing, whereas here -1 hides even an empty lyric.
            if (static_cast<std::int64_t>(longest) > longestShown)
                if (auto* textCell = dynamic_cast<CEngraveTextCell*>(cell)) textCell->SetHidden(undo, 1);
            lyric->Delete(undo);
            any = true;
        }
        e = next;
    }
    return any;
}

// Works like the lyric pass, but without a length limit or hidden cells, and reports nothing back;
// a track without a stream is left as it is.
void ConvertChordNameEventsToEngraved(CTrack& track, CUndoManager* undo) {
    CEventStream* stream = track.GetEventStream();
    if (!stream) return;
    const CMeasureGrid grid(track.GetConductor());
    for (CMidiEvent* e = stream->GetHead(); e;) {
        CMidiEvent* next = e->GetNext();
        if (e->IsChordName()) {
            auto* name = static_cast<CEventChordName*>(e);
            const SMeasurePos pos = grid.GetPosOfTick(name->GetTick());
            CEngraveChordName* cell = FindOrAddEngraveChordNameAt(&track, pos.measure, CSlice::FromTicks(pos.tick),
                                                                  undo, 1);
            if (!cell) KE_INTERNAL_ERROR();
            cell->SetText(undo, name->GetText());
            name->Delete(undo);
        }
        e = next;
    }
}

void ConvertEngravedLyricsToEvents(CTrack& track, CUndoManager* undo) {
    CConductor* conductor = track.GetConductor();
    CEventStream* stream = track.GetEventStream();
    // Without a conductor a location cannot be turned into a tick, so the cells stay untouched.
    if (!conductor || !stream) return;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        CTrackMeasure* measure = track.GetMeasure(i, undo, CreateMissing::No);
        if (!measure) KE_INTERNAL_ERROR();
        // Gathered first and deleted once the slices have been walked, so that no cell is removed
        // while the slice chain is being followed.
        std::vector<CTrackMeasureSliceEngrave*> lyrics;
        for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext())
            if (CTrackMeasureSliceEngrave* lyric = slice->FindOrAddEngraveLyric(undo, CreateMissing::No)) {
                // The tick is the slice's: any finer timing of the event a cell was made from went
                // with that event.
                const std::int32_t tick = conductor->GetTickOfLocation(slice->GetLocation());
                new CEventLyric(undo, stream, tick, lyric->GetText(), true);
                lyrics.push_back(lyric);
            }
        for (CTrackMeasureSliceEngrave* lyric : lyrics) lyric->Delete(undo, 1);
    }
}

}  // namespace KE
