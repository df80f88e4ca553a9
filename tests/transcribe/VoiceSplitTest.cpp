/*
 * Transcribes short hand-written tracks with voice splitting on and compares the first measure
 * with lists of strings. The split helper builds the song and its written track, and the zones and
 * voices helpers turn that measure into text a test can compare whole. In that text a quarter is
 * 480 ticks and a measure 1920; voice 0 is the single voice, 1 the upper and 2 the lower. Every
 * test adds a note at 1920, which belongs to the second measure and so stays out of the lists.
 */
#include <gtest/gtest.h>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace {

// The written track keeps pointers into its song, so both travel together.
struct Split {
    // Members are destroyed in reverse order, so the song must stay declared before the written
    // track that points into it.
    tx::SongBuilder song;
    std::unique_ptr<CWrittenTrack> written;
    const CWrittenTrack& operator*() const { return *written; }
    const CWrittenTrack* operator->() const { return written.get(); }
};

Split split(const std::vector<Note>& notes, int measures = 2) {
    Split s;
    s.song.Measures(measures);
    CTrack* t = s.song.Track(notes);
    CTranscriptionOptions options;
    options.splitVoices = 1;
    s.written = TranscribeTrackToWritten(*t, options);
    return s;
}

std::vector<std::string> zones(const CWrittenMeasure& m) {
    std::vector<std::string> out;
    // A split zone of three parts over the first beat reads "0-480s/3"; a plain measure reads
    // "0-1920".
    for (const CWrittenZone& z : m.GetZones())
        out.push_back(std::to_string(z.start) + "-" + std::to_string(z.end) + (z.split ? "s" : "") +
                      (z.tuplet ? "/" + std::to_string(z.tuplet) : ""));
    return out;
}

// Pieces of measure 0 as "tick pitch/voice".
std::vector<std::string> voices(const CWrittenTrack& w) {
    std::vector<std::string> out;
    // The strings keep the order of slices and pieces, so the tests also pin that order: the
    // higher pitch comes first within a slice.
    for (const auto& s : w.GetMeasure(0)->GetSlices())
        for (const CWrittenSegment* p : s->GetPieces())
            out.push_back(std::to_string(s->GetTick()) + " " + (p->IsTied() ? "~" : "") +
                          std::to_string(p->GetPitch()) + "/" + std::to_string(p->voice));
    return out;
}

}  // namespace

TEST(VoiceSplit, PlainChordStaysInOneVoice) {
    auto w = split({{60, 0, 1900}, {64, 0, 1900}, {67, 0, 1900}, {72, 1920, 3800}});
    EXPECT_EQ(voices(*w), (std::vector<std::string>{"0 67/0", "0 64/0", "0 60/0"}));
    EXPECT_EQ(zones(*w->GetMeasure(0)), (std::vector<std::string>{"0-1920"}));
}

TEST(VoiceSplit, HeldNoteUnderAMovingMelodyGoesToTheLowerVoice) {
    // clang-format off
    auto w = split({{48, 0, 950}, {72, 0, 230}, {74, 240, 470}, {76, 480, 710}, {77, 720, 950},
                    {60, 960, 1900}, {64, 960, 1900}, {72, 1920, 3800}});
    EXPECT_EQ(voices(*w), (std::vector<std::string>{"0 72/1", "0 48/2", "240 74/1", "480 76/1", "720 77/1",
                                                    "960 64/0", "960 60/0"}));
    // clang-format on
    EXPECT_EQ(zones(*w->GetMeasure(0)), (std::vector<std::string>{"0-960s", "960-1920"}));
    // The held note is one half note of the lower voice.
    for (const auto& n : w->GetNotes()) {
        if (n->pitch == 48) {
            EXPECT_EQ(w->Distance(n->GetStart(), n->end), 960);
        }
    }
}

TEST(VoiceSplit, OnlyTheSplitBeatBecomesTwoVoices) {
    // clang-format off
    auto w = split({{48, 0, 470}, {72, 0, 230}, {74, 240, 470}, {60, 480, 950}, {62, 960, 1430},
                    {64, 1440, 1900}, {72, 1920, 3800}});
    // clang-format on
    EXPECT_EQ(zones(*w->GetMeasure(0)), (std::vector<std::string>{"0-480s", "480-1920"}));
    EXPECT_EQ(voices(*w),
              (std::vector<std::string>{"0 72/1", "0 48/2", "240 74/1", "480 60/0", "960 62/0", "1440 64/0"}));
}

TEST(VoiceSplit, TripletZoneWithASplitSliceBecomesUpperAndLower) {
    // clang-format off
    auto w = split({{48, 0, 470}, {72, 0, 150}, {74, 160, 310}, {76, 320, 470}, {60, 480, 950}, {62, 960, 1430},
                    {64, 1440, 1900}, {72, 1920, 3800}});
    // clang-format on
    EXPECT_EQ(zones(*w->GetMeasure(0)), (std::vector<std::string>{"0-480s/3", "480-1920"}));
    EXPECT_EQ(voices(*w), (std::vector<std::string>{"0 72/1", "0 48/2", "160 74/1", "320 76/1", "480 60/0", "960 62/0",
                                                    "1440 64/0"}));
}
