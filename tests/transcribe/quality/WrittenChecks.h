#pragma once
// What every written track must satisfy, whatever the input: each voice of
// each measure is filled exactly by its notes and rests, and every piece lies
// in a zone written with its voice.
#include <gtest/gtest.h>

#include <cstdint>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/WrittenTrack.h"
#include "scrivel/transcribe/WrittenVoices.h"

namespace tx {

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
            for (const CWrittenPiece* p : s->GetPieces())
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
