#include "scrivel/transcribe/RemoveRestsAndOverlaps.h"

#include <vector>

#include "scrivel/song/TrackMeasure.h"
#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Voice 0 conflicts with every voice, 1 with 0 and 1, 2 with 0 and 2.
bool voicesConflict(int a, int b) { return a == kWrittenVoiceSingle || b == kWrittenVoiceSingle || a == b; }

void removeInVoice(CWrittenTrack& written, CWrittenMeasure& measure, int v, bool fillRests, bool removeOverlaps,
                   std::int32_t threshold) {
    const int m = measure.GetIndex();
    const std::int32_t length = measure.GetLength();
    const SMeasurePos measureEnd(m + 1, 0);
    // Ends are set here, never slices made: the measure's slices stay as they are.
    const auto& slices = measure.GetSlices();
    CScratchVector<CWrittenSegment*> pieces;
    for (size_t i = 0; i < slices.size(); ++i) {
        CWrittenSlice* s = slices[i].get();
        if (!s->HasStruckPiece(v)) continue;
        const SMeasurePos here = s->GetPos();
        const CWrittenZone zone = measure.GetZoneAt(s->GetTick());
        pieces->assign(s->GetPieces().begin(), s->GetPieces().end());
        for (CWrittenSegment* n : *pieces) {
            if (n->slice != s || n->voice != v) continue;
            if (n->IsTied()) {
                // An older note still sounds where a new note of the voice starts.
                if (removeOverlaps) written.SetNoteEnd(n->note, here, nullptr);
                continue;
            }
            // How far the note may reach: the measure's end, the next note of
            // its pitch, or the next attack of a conflicting voice.
            SMeasurePos target = measureEnd;
            bool foundPitch = false;
            for (size_t k = i + 1; k < slices.size() && !foundPitch; ++k)
                for (CWrittenSegment* o : slices[k]->GetPieces())
                    if (o->GetPitch() == n->GetPitch() && o->note != n->note) {
                        target = slices[k]->GetPos();
                        foundPitch = true;
                        break;
                    }
            for (size_t k = i + 1; k < slices.size(); ++k) {
                bool conflict = false;
                for (CWrittenSegment* o : slices[k]->GetPieces())
                    if (!o->IsTied() && voicesConflict(v, o->voice)) conflict = true;
                if (conflict) {
                    if (slices[k]->GetPos() < target) target = slices[k]->GetPos();
                    break;
                }
            }
            const SMeasurePos noteEnd = n->note->end;
            if (!noteEnd.IsDefined()) continue;
            if (zone.tuplet > 0) {
                const SMeasurePos zoneEnd = written.Normalise(SMeasurePos(m, zone.end));
                if (noteEnd.measure == m && noteEnd <= zoneEnd && target > zoneEnd) continue;
            }
            if (!fillRests || !(noteEnd < target) || noteEnd.measure != m) continue;
            const std::int32_t e = noteEnd.tick;
            std::int32_t t = target.measure == m ? target.tick : length;
            if (t - e < threshold) {
                written.SetNoteEnd(n->note, target, nullptr);
                continue;
            }
            // Reach only as far as a strong position when the rest is long.
            const CMeterDef& meter = measure.GetMeter();
            std::int32_t p = FindStrongestPosition(meter, e - 1, t);
            for (int round = 1; round < 4 && t - p > threshold; ++round) {
                t = p;
                p = FindStrongestPosition(meter, e - 1, t);
            }
            if (p - e < threshold && p > e) written.SetNoteEnd(n->note, written.Normalise(SMeasurePos(m, p)), nullptr);
        }
    }
}

}  // namespace

void RemoveRestsAndOverlaps(CWrittenTrack& written, CWrittenMeasure& measure, bool fillRests, bool removeOverlaps,
                            std::int32_t smallestKeptRest) {
    for (int v = kWrittenVoiceSingle; v <= kWrittenVoiceLower; ++v)
        removeInVoice(written, measure, v, fillRests, removeOverlaps, smallestKeptRest);
}

}  // namespace KE
