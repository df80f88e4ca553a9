#pragma once
// What every written track must satisfy, whatever the input: each voice of
// each measure is filled exactly by its notes and rests, and every piece lies
// in a zone written with its voice.
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace tx
