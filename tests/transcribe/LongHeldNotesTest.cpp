// Transcription of extremes of size: a note held under a melody for a
// thousand measures, and chords of every key or of many keys split between
// the hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TranscribeTestSupport.h"
#include "scrivel/events/EventNoteOff.h"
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

// Chords of many notes a beat apart, each held into the next and some held
// over it, split between the hands: each hand's track holds its note events
// in the order that adding its notes one by one from the track's end gives
// (chord by chord, highest first), however they are put in.
TEST(LongHeldNotes, HandTracksOfLargeChordsKeepTheOrderOfNotesAddedOneByOne) {
    const int chords = 8, size = 40;
    tx::SongBuilder b;
    b.Measures(chords / 4 + 1);
    std::vector<Note> notes;
    for (int c = 0; c < chords; ++c)
        for (int k = 0; k < size; ++k) {
            const int pitch = 20 + (k * 2 + c) % 88;
            notes.push_back({pitch, c * 480, (c + (k % 5 == 0 ? 2 : 1)) * 480});
        }
    CTrack* t = b.Track(notes);
    CTranscriptionOptions options;
    auto written = TranscribeTrackToWritten(*t, options);
    SHandSplitResult r;
    ASSERT_EQ(CHandSplitter::SplitHands(*t, nullptr, options, *written, r), 1);
    struct SEvent {
        bool on;
        int tick, pitch;
        bool operator==(const SEvent& o) const { return on == o.on && tick == o.tick && pitch == o.pitch; }
    };
    auto noteEvents = [](const CTrack& track) {
        std::vector<SEvent> out;
        for (CMidiEvent* e = track.GetEventStream()->GetHead(); e; e = e->GetNext()) {
            if (e->IsNoteOn())
                out.push_back({true, e->GetTick(), static_cast<CEventNoteOn*>(e)->GetPitch()});
            else if (e->IsNoteOff())
                out.push_back({false, e->GetTick(), static_cast<CEventNoteOff*>(e)->GetNoteOn()->GetPitch()});
        }
        return out;
    };
    size_t total = 0;
    for (CTrack* hand : {r.rightHand, r.leftHand}) {
        std::vector<Note> added;
        for (CMidiEvent* e = hand->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) {
                auto* on = static_cast<CEventNoteOn*>(e);
                added.push_back({on->GetPitch(), on->GetTick(), on->GetNoteOff()->GetTick()});
            }
        std::sort(added.begin(), added.end(),
                  [](const Note& x, const Note& y) { return x.tick != y.tick ? x.tick < y.tick : x.pitch > y.pitch; });
        total += added.size();
        const std::vector<SEvent> got = noteEvents(*hand), expected = noteEvents(*b.Track(added));
        EXPECT_TRUE(got == expected) << hand->GetName();
    }
    EXPECT_EQ(total, notes.size());
}
