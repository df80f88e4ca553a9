#pragma once
// What every written track must satisfy, whatever the input: each voice of
// each measure is filled exactly by its notes and rests, and every piece lies
// in a zone written with its voice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/transcribe/WrittenTrack.h"
#include "scrivel/transcribe/WrittenVoices.h"

namespace tx {

// As the pages show them: in each voice (single with upper, single with
// lower) the written values of the chords that are not grace notes follow
// one another from the barline to the next.
inline void ExpectEngravedMeasuresAddUp(KE::CSong& song, const std::string& what) {
    using namespace KE;
    CMeasureEngravingPass pass;
    pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, /*includeConductor=*/false);
    for (CTrack* t : tracks)
        for (int i = 0; i < t->GetMeasureCount(); ++i) {
            const SEngravedMeasure* engraved = pass.FindMeasure(t, i);
            ASSERT_NE(engraved, nullptr) << what;
            const SWrittenMeasure& m = engraved->written;
            for (int voice : {kVoiceUpper, kVoiceLower}) {
                LONG at = 0;
                for (int c : m.TimeOrder()) {
                    const SWrittenChord& chord = m.chords[size_t(c)];
                    if (chord.IsSmall() || (chord.voice != kVoiceSingle && chord.voice != voice)) continue;
                    // The main note of grace notes on the beat is written from the beat.
                    const LONG from = chord.position + chord.startOffset;
                    EXPECT_EQ(from, at) << what << ", measure " << i << " voice " << voice;
                    at = chord.wholeMeasureRest ? m.length : from + chord.writtenDuration;
                }
                EXPECT_EQ(at, m.length) << what << ", measure " << i << " voice " << voice;
            }
        }
}

inline void ExpectVoicesFillMeasures(const KE::CWrittenTrack& w) {
    using namespace KE;
    for (int i = 0; i < w.GetMeasureCount(); ++i) {
        const CWrittenMeasure& m = *w.GetMeasure(i);
        std::int64_t upper = 0, lower = 0;
        for (const SWrittenVoiceEvent& e : GetWrittenVoices(w, m)) {
            EXPECT_GT(e.length, 0);
            if (e.voice != kWrittenVoiceLower) upper += e.length;
            if (e.voice != kWrittenVoiceUpper) lower += e.length;
        }
        EXPECT_EQ(upper, m.GetLength()) << "measure " << i;
        EXPECT_EQ(lower, m.GetLength()) << "measure " << i;
        for (const auto& s : m.GetSlices())
            for (const CWrittenSegment* p : s->GetPieces())
                EXPECT_NE(p->voice == kWrittenVoiceSingle, m.GetZoneAt(s->GetTick()).split) << "measure " << i;
    }
}

// After the driver: every note of every track is written, its first piece
// untied and every later piece tied, all pieces with one written end.
inline void ExpectEveryNoteWritten(const KE::CSong& song) {
    using namespace KE;
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    for (CTrack* t : tracks)
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) {
            if (!e->IsNoteOn()) continue;
            auto* first = static_cast<CEngraveNote*>(static_cast<CEventNoteOn*>(e)->GetEngraveNote());
            ASSERT_NE(first, nullptr) << t->GetName() << " note at " << e->GetTick();
            EXPECT_FALSE(first->IsTiedFromPrevious()) << t->GetName() << " note at " << e->GetTick();
            for (CEngraveNote* p = first->GetNextNotePiece(); p; p = p->GetNextNotePiece()) {
                EXPECT_TRUE(p->IsTiedFromPrevious()) << t->GetName() << " note at " << e->GetTick();
                EXPECT_EQ(p->GetWrittenEnd(), first->GetWrittenEnd()) << t->GetName() << " note at " << e->GetTick();
            }
        }
}

}  // namespace tx
