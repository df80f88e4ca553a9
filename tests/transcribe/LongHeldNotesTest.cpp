// Transcription of extremes of size: a note held under a melody for a
// thousand measures, and chords of every key split between the hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace {

std::vector<int> pitchesOf(const CTrack& t) {
    std::vector<int> out;
    for (CMidiEvent* e = t.GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) out.push_back(static_cast<CEventNoteOn*>(e)->GetPitch());
    return out;
}

}  // namespace

// The held note is written once, tied on through every measure when the
// voices are split, and the melody above it keeps every note.
TEST(LongHeldNotes, ANoteHeldForAThousandMeasuresStaysOneNote) {
    const int measures = 1000;
    tx::SongBuilder b;
    b.Measures(measures);
    std::vector<Note> notes = {{48, 0, measures * 1920}};
    for (int m = 0; m < measures; ++m)
        for (int beat = 0; beat < 4; ++beat)
            notes.push_back({72 + beat, m * 1920 + beat * 480, m * 1920 + beat * 480 + 470});
    CTrack* t = b.Track(notes);
    for (int splitVoices : {0, 1}) {
        CTranscriptionOptions options;
        options.splitVoices = splitVoices;
        const auto written = TranscribeTrackToWritten(*t, options);
        const std::vector<std::string> all = tx::Notes(*written);
        EXPECT_EQ(all.size(), notes.size()) << splitVoices;
        // In one voice the melody's notes cut it at the first; in two it is held throughout.
        const int length = splitVoices ? measures * 1920 : 480;
        EXPECT_EQ(std::count(all.begin(), all.end(), "48@0:0+" + std::to_string(length)), 1) << splitVoices;
    }
}

// Every note of chords of 128 keys goes to one hand, and within each chord
// the right hand's notes stand above the left hand's.
TEST(LongHeldNotes, ChordsOfEveryKeyAreSplitBetweenTheHands) {
    const int chords = 12;
    tx::SongBuilder b;
    b.Measures(chords);
    std::vector<Note> notes;
    for (int c = 0; c < chords; ++c)
        for (int p = 0; p < 128; ++p) notes.push_back({p, c * 1920, c * 1920 + 1900});
    CTrack* t = b.Track(notes);
    CTranscriptionOptions options;
    auto written = TranscribeTrackToWritten(*t, options);
    SHandSplitResult r;
    ASSERT_EQ(CHandSplitter::SplitHands(*t, nullptr, options, *written, r), 1);
    const std::vector<int> right = pitchesOf(*r.rightHand), left = pitchesOf(*r.leftHand);
    EXPECT_EQ(right.size() + left.size(), notes.size());
    for (int c = 0; c < chords; ++c) {
        int lowestRight = 128, highestLeft = -1;
        for (CMidiEvent* e = r.rightHand->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn() && e->GetTick() / 1920 == c)
                lowestRight = std::min(lowestRight, static_cast<CEventNoteOn*>(e)->GetPitch());
        for (CMidiEvent* e = r.leftHand->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn() && e->GetTick() / 1920 == c)
                highestLeft = std::max(highestLeft, static_cast<CEventNoteOn*>(e)->GetPitch());
        EXPECT_GT(lowestRight, highestLeft) << c;
    }
}
