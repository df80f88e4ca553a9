/*
 * Transcribes single tracks of short 4/4 songs and compares the written result as text. A
 * tx::SongBuilder lays down the measures first and then a track of notes in ticks; the builder
 * owns the song, so it has to outlive the track pointer it returns. Note onsets and lengths are
 * read through tx::Notes, the rhythmic division of a measure through zones(). Most tests load a
 * rhythm style by way of transcribe(), while the solo and empty-track tests use the options as
 * constructed.
 */
#include <gtest/gtest.h>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/KeySignaturePlan.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace {

std::unique_ptr<CWrittenTrack> transcribe(const CTrack& track, const char* style = "Standard") {
    CTranscriptionOptions options;
    options.ApplyRhythmStyle(style);
    return TranscribeTrackToWritten(track, options);
}

// Formats a zone as start-end in ticks of the measure, then "s" if split and "/n" for a tuplet of
// n: "0-480/3" is a triplet on the first quarter.
std::vector<std::string> zones(const CWrittenMeasure& m) {
    std::vector<std::string> out;
    for (const CWrittenZone& z : m.GetZones())
        out.push_back(std::to_string(z.start) + "-" + std::to_string(z.end) + (z.split ? "s" : "") +
                      (z.tuplet ? "/" + std::to_string(z.tuplet) : ""));
    return out;
}

}  // namespace

TEST(TrackTranscription, SlightlyLateMelodyBecomesQuartersOnTheBeats) {
    tx::SongBuilder b;
    b.Measures(2);
    // Onsets 12, 495, 970 and 1460 land on 0, 480, 960 and 1440, and each note is written up to
    // the next beat although it is released earlier.
    CTrack* t = b.Track({{60, 12, 440}, {62, 495, 930}, {64, 970, 1400}, {65, 1460, 1900}});
    auto w = transcribe(*t);
    EXPECT_EQ(tx::Notes(*w),
              (std::vector<std::string>{"60@0:0+480", "62@0:480+480", "64@0:960+480", "65@0:1440+480"}));
    EXPECT_EQ(w->GetMeasure(0)->clef, kClefTreble);
    const CKeySigDef key = DetectKeySignature({w.get()});
    EXPECT_EQ(key.m_count, 0);
}

TEST(TrackTranscription, TripletFigureUnderStandardAndSwing) {
    tx::SongBuilder b;
    b.Measures(2);
    // A third of a quarter is 160 ticks, so the second note at 320 sits on the last triplet
    // eighth. Standard keeps it there; Swing writes the pair as even eighths at 0 and 240.
    const std::vector<Note> notes = {{60, 0, 300}, {62, 320, 470}, {64, 480, 950},
                                     {65, 960, 1430}, {67, 1440, 1910}, {69, 1920, 2400}};
    CTrack* t = b.Track(notes);
    auto standard = transcribe(*t);
    EXPECT_EQ(zones(*standard->GetMeasure(0)), (std::vector<std::string>{"0-480/3", "480-1920"}));
    EXPECT_NE(standard->GetMeasure(0)->FindSlice(320), nullptr);
    EXPECT_EQ(tx::Notes(*standard)[1], "62@0:320+160");

    auto swing = transcribe(*t, "Swing");
    EXPECT_EQ(zones(*swing->GetMeasure(0)), (std::vector<std::string>{"0-1920"}));
    EXPECT_EQ(tx::Notes(*swing)[0], "60@0:0+240");
    EXPECT_EQ(tx::Notes(*swing)[1], "62@0:240+240");
}

TEST(TrackTranscription, QuintupletFigureGivesAQuintupletZone) {
    tx::SongBuilder b;
    b.Measures(2);
    // clang-format off
    CTrack* t = b.Track({{60, 0, 90}, {62, 96, 186}, {64, 192, 282}, {65, 288, 378}, {67, 384, 474},
                         {69, 480, 950}, {71, 960, 1900}, {72, 1920, 2400}});
    // clang-format on
    auto w = transcribe(*t);
    // A fifth of a quarter is 96 ticks, matching the onsets 0, 96, 192, 288 and 384. The tuplet
    // zone ends with the first beat.
    EXPECT_EQ(zones(*w->GetMeasure(0)), (std::vector<std::string>{"0-480/5", "480-1920"}));
    const std::vector<std::string> n = tx::Notes(*w);
    // Stops the test before the fixed indexes below could run past the end.
    ASSERT_GE(n.size(), 5u);
    EXPECT_EQ(n[1], "62@0:96+96");
    EXPECT_EQ(n[4], "67@0:384+96");
}

TEST(TrackTranscription, SoloModeStaggersNotesStruckTogether) {
    tx::SongBuilder b;
    b.Measures(2);
    // Pitches 64 and 67 start one tick apart, at 480 and 481. The first note gives up 15 ticks to
    // make room, so the measure still adds up: 465 + 15 + 3 * 480 = 1920.
    CTrack* t = b.Track({{60, 0, 470}, {64, 480, 600}, {67, 481, 950}, {65, 960, 1430}, {64, 1440, 1900}});
    CTranscriptionOptions options;
    options.soloMode = 1;
    auto w = TranscribeTrackToWritten(*t, options);
    const std::vector<std::string> n = tx::Notes(*w);
    // The shorter of the two sounds 15 ticks earlier; the line reads one note after another.
    EXPECT_EQ(n, (std::vector<std::string>{"60@0:0+465", "64@0:465+15", "67@0:480+480", "65@0:960+480",
                                           "64@0:1440+480"}));
}

TEST(TrackTranscription, TrackWithoutNotesStillGetsMeasuresAndClefs) {
    tx::SongBuilder b;
    b.Measures(3);
    CTrack* t = b.Track({});
    CTranscriptionOptions options;
    auto w = TranscribeTrackToWritten(*t, options);
    // With no notes to go by, the count matches the three measures the builder gave the conductor.
    EXPECT_EQ(w->GetMeasureCount(), 3);
    EXPECT_EQ(w->GetMeasure(2)->clef, kClefTreble);
    EXPECT_TRUE(tx::Notes(*w).empty());
}
