/*
 * Carries the hidden-rest marks of a measure's slice voices over to its written rests. The written
 * measure must already hold its rests, since a mark that finds none is cleared from the song.
 */
#include "scrivel/engrave/HiddenRests.h"

#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"

namespace KE {

namespace {

// Small chords are skipped, so one at the same position and voice is not taken for the rest; null
// means the voice has nothing else there.
SWrittenChord* FindChordOfVoice(SWrittenMeasure& written, LONG position, int voice) {
    for (SWrittenChord& c : written.chords)
        if (c.position == position && c.voice == voice && !c.IsSmall()) return &c;
    return nullptr;
}

}  // namespace

void HideMarkedRests(CTrackMeasure& measure, const CEngravingFilter& filter, SWrittenMeasure& written) {
    const RestHiding hiding = filter.m_nWholeRestHidingMode ? RestHiding::Revealed : RestHiding::LeftOut;
    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext()) {
        if (!slice->GetValue().IsNormal()) continue;
        const LONG position = slice->GetValue().ToTicks();
        for (bool upperSide : {true, false}) {
            CTrackMeasureSliceVoice* record = slice->GetVoiceRecordOfSide(upperSide);
            if (!record || !record->GetHiddenRest()) continue;
            // The record's own kind is the voice looked up; a chord of notes found there clears
            // the mark just as a missing one does.
            SWrittenChord* chord = FindChordOfVoice(written, position, record->GetKind());
            if (chord && chord->rest)
                chord->restHiding = hiding;
            else
                record->SetHiddenRest(0);
        }
    }
}

}  // namespace KE
