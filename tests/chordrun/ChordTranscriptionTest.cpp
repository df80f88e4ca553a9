// Chord recognition runs over small written songs: what is named, where the
// symbols go, what a cancel and a run that finds nothing leave, and slash
// basses from a bass track.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/chords/ChordStyle.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/chords/ChordTranscription.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "tests/engrave/EngraveFixture.h"
#include "tests/engrave/PagedScore.h"

namespace KE::test {
namespace {

// The host's progress window: records every percentage; answers 0 (cancel)
// from the report numbered `cancelAt` on (1 the first), never when it is 0.
struct SProgressHost {
    static inline std::vector<int> reports;
    static inline int cancelAt = 0;
    static int Answer(int code, void* data) {
        if (code != CChordAnalysisOptions::kProgressRequest || !data) return 0;
        reports.push_back(*static_cast<int*>(data));
        return cancelAt && int(reports.size()) >= cancelAt ? 0 : 1;
    }
};

const ChordStyle& BuiltIn(const char* name) {
    for (const ChordStyle& style : BuiltInChordStyles)
        if (style.m_strName == name) return style;
    throw std::runtime_error(name);
}

class ChordRun : public PagedScoreFixture {
public:
    CConductor* conductor = nullptr;
    CChordAnalysisOptions options;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        RegisterChordLayer();
        conductor = song.GetConductor();
        score->SetCurrentLocation(conductor->GetEndLocation());
        SProgressHost::reports.clear();
        SProgressHost::cancelAt = 0;
        SetEngineHostCallback(&SProgressHost::Answer);
    }
    void TearDown() override {
        SetEngineHostCallback(nullptr);
        PagedScoreFixture::TearDown();
    }

    // A chord held from one location to another.
    void Chord(int measure, LONG at, std::vector<int> pitches, const CLocation& end, CTrack* on = nullptr) {
        for (int p : pitches) {
            CTrackMeasureSlice* slice = (on ? on : track)
                                            ->GetMeasure(measure, nullptr, CreateMissing::No)
                                            ->FindOrCreateSlice(T(at), nullptr, CreateMissing::Yes);
            CEngraveNote::CreateNote(nullptr, slice, end, 0, p, Tick(L(measure, at)), 100, Tick(end), 64);
        }
    }
    bool Run(std::string& message, int first = 0, int last = 7) {
        return CChordTranscription::TranscribeChordNames(
            *score, {track}, L(first, 0), first == 0 && last == 7 ? conductor->GetEndLocation() : L(last, 1919),
            options, message);
    }
    // A run in one transaction names the expected symbols with each of the
    // unpromising-path thresholds.
    void ExpectWithUnpromisingPercents(std::initializer_list<int> percents,
                                       const std::vector<std::pair<std::string, std::string>>& expected) {
        for (int percent : percents) {
            SCOPED_TRACE(percent);
            options.percentThresholdUnpromisingChordPrg = percent;
            std::string message;
            Begin("Transcribe Chord Names");
            ASSERT_TRUE(Run(message)) << message;
            End();
            EXPECT_EQ(Symbols(), expected);
        }
    }
    // The conductor's symbols as (measure, tick in measure, text).
    std::vector<std::pair<std::string, std::string>> Symbols() {
        std::vector<std::pair<std::string, std::string>> out;
        for (int m = 0; m < conductor->GetMeasureCount(); ++m)
            for (CTrackMeasureSlice* s = conductor->GetMeasureAt(m)->GetFirstSlice(); s; s = s->GetNext())
                if (CEngraveChordName* name = CChordSymbols::FindChordName(*conductor, CLocation(m, s->GetValue())))
                    out.emplace_back(std::to_string(m) + ":" + std::to_string(s->GetValue().ToTicks()),
                                     name->GetTextValue());
        return out;
    }
    using Symbols_t = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(ChordRun, ALoneTriadIsOneSymbolAtItsLocation) {
    Chord(0, 0, {60, 64, 67}, L(1, 0));
    std::string message;
    ASSERT_TRUE(Run(message)) << message;
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "C"}}));
    // Progress starts at 5 % and ends at 80 %, always growing.
    ASSERT_FALSE(SProgressHost::reports.empty());
    EXPECT_EQ(SProgressHost::reports.front(), 5);
    EXPECT_EQ(SProgressHost::reports.back(), 80);
    EXPECT_TRUE(std::is_sorted(SProgressHost::reports.begin(), SProgressHost::reports.end()));
}

TEST_F(ChordRun, TheStyleDecidesWhichSeventhsCanBeNamed) {
    Chord(0, 0, {60, 64, 67, 70}, L(1, 0));
    Chord(1, 0, {60, 63, 67, 70}, L(2, 0));
    options.chordStyle = BuiltIn("Easy");
    std::string message;
    ASSERT_TRUE(Run(message)) << message;
    const Symbols_t easy = Symbols();
    ASSERT_EQ(easy.size(), 2u);
    EXPECT_EQ(easy[0].second, "C7");
    // Easy has no minor sevenths.
    EXPECT_NE(easy[1].second, "Cm7");
    options.chordStyle = BuiltIn("Jazz");
    Begin("Transcribe Chord Names");
    ASSERT_TRUE(Run(message)) << message;
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "C7"}, {"1:0", "Cm7"}}));
}

TEST_F(ChordRun, ARepeatedChordLengthensTheSegmentBeforeIt) {
    Chord(0, 0, {60, 64, 67}, L(1, 0));
    Chord(1, 0, {60, 64, 67}, L(2, 0));
    Chord(2, 0, {65, 69, 72}, L(3, 0));
    std::string message;
    ASSERT_TRUE(Run(message)) << message;
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "C"}, {"2:0", "F"}}));
}

TEST_F(ChordRun, ANoteAttackedEarlierCountsLess) {
    CChordAnalysisOptions o;
    o.ComputeDerivedValues();
    const float onTime = CChordTranscription::NoteWeight(60, 100, 960, 1920, 960, o);
    EXPECT_FLOAT_EQ(CChordTranscription::NoteWeight(60, 100, 960, 1920, 1200, o), onTime * 0.75f);
    EXPECT_FLOAT_EQ(CChordTranscription::NoteWeight(60, 100, 960, 1920, 960 + 480, o), onTime * 0.5f);
    EXPECT_FLOAT_EQ(CChordTranscription::NoteWeight(60, 100, 960, 1920, 960 + 1900, o), onTime * 0.5f);
    // Attacked after its location (a humanised late note): full weight.
    EXPECT_FLOAT_EQ(CChordTranscription::NoteWeight(60, 100, 960, 1920, 900, o), onTime);
    // An octave lower counts twice; a note twice as loud four times.
    EXPECT_FLOAT_EQ(CChordTranscription::NoteWeight(48, 100, 960, 1920, 960, o), 2 * onTime);
    EXPECT_NEAR(CChordTranscription::NoteWeight(60, 50, 960, 1920, 960, o), onTime / 4, onTime * 1e-5);
}

TEST_F(ChordRun, NothingBeyondTheLookaheadJoinsASegment) {
    // C and G, then 8160 ticks later the third: a C chord only when the
    // lookahead reaches the third.
    Chord(0, 0, {48, 55}, L(1, 0));
    Chord(4, 480, {64}, L(4, 960));
    std::string message;
    EXPECT_FALSE(Run(message));
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_TRUE(Symbols().empty());
    options.msecLookahead = 9000;
    ASSERT_TRUE(Run(message)) << message;
    ASSERT_FALSE(Symbols().empty());
    EXPECT_EQ(Symbols().front(), (std::pair<std::string, std::string>{"0:0", "C"}));
}

TEST_F(ChordRun, UnpromisingPathsEndWithoutLosingTheProgression) {
    // I-vi-IV-V-I with passing notes above, so that other readings compete.
    const std::vector<std::vector<int>> chords = {
        {48, 60, 64, 67}, {45, 57, 60, 64}, {41, 57, 60, 65}, {43, 59, 62, 67}, {48, 60, 64, 67}};
    for (int m = 0; m < 5; ++m) {
        Chord(m, 0, chords[size_t(m)], L(m + 1, 0));
        Chord(m, 960, {chords[size_t(m)][3] + 12}, L(m, 1440));
        Chord(m, 1440, {chords[size_t(m)][3] + 14}, L(m, 1680));
    }
    const Symbols_t expected = {{"0:0", "C"}, {"1:0", "Am"}, {"2:0", "F"}, {"3:0", "G"}, {"4:0", "C"}};
    // 0 extends every kept path, 100 only those level with the best.
    ExpectWithUnpromisingPercents({0, 75, 100}, expected);
}

TEST_F(ChordRun, AChordHeldUnderBusyNotesOutlastsUnpromisingStarts) {
    // Four bars of C broken into eighths over a held bass, then F, G and C,
    // and C held to the end: the paths from each eighth that only ever
    // trail the best end early, the one holding C across the four bars must not.
    const std::vector<std::vector<int>> bars = {{48, 60, 64, 67}, {48, 60, 64, 67}, {48, 60, 64, 67}, {48, 60, 64, 67},
                                                {41, 60, 65, 69}, {43, 59, 62, 67}, {48, 60, 64, 67}};
    for (int m = 0; m < 7; ++m) {
        const std::vector<int>& b = bars[size_t(m)];
        Chord(m, 0, {b[0]}, L(m + 1, 0));
        const int pattern[] = {1, 2, 3, 2, 1, 2, 3, 2};
        for (int i = 0; i < 8; ++i) Chord(m, 240 * i, {b[size_t(pattern[i])]}, L(m, 240 * i + 240));
    }
    Chord(7, 0, bars[0], L(8, 0));
    const Symbols_t expected = {{"0:0", "C"}, {"4:0", "F"}, {"5:0", "G"}, {"6:0", "C"}};
    ExpectWithUnpromisingPercents({0, 75}, expected);
}

TEST_F(ChordRun, ACancelLeavesTheScoreAsItWas) {
    Chord(0, 0, {60, 64, 67}, L(1, 0));
    Chord(1, 0, {65, 69, 72}, L(2, 0));
    FindOrAddEngraveChordNameAt(conductor, 3, T(0), nullptr, 1)->SetText(nullptr, "Am");
    for (int at : {1, 2}) {
        SProgressHost::reports.clear();
        SProgressHost::cancelAt = at;
        Begin("Transcribe Chord Names");
        std::string message;
        EXPECT_FALSE(Run(message));
        EXPECT_EQ(message, "Execution of chord transcription has been canceled");
        song.RollbackTransaction(0);
        EXPECT_EQ(Symbols(), (Symbols_t{{"3:0", "Am"}}));
    }
    // No host answering at all is a cancel as well.
    SetEngineHostCallback(nullptr);
    std::string message;
    EXPECT_FALSE(Run(message));
    EXPECT_EQ(message, "Execution of chord transcription has been canceled");
}

TEST_F(ChordRun, OnlyTheAnalysedMeasuresAreReplacedInOneUndoStep) {
    Chord(0, 0, {60, 64, 67}, L(1, 0));
    Chord(1, 0, {67, 71, 74}, L(2, 0));
    Chord(5, 0, {65, 69, 72}, L(6, 0));
    FindOrAddEngraveChordNameAt(conductor, 0, T(960), nullptr, 1)->SetText(nullptr, "Dm");
    FindOrAddEngraveChordNameAt(conductor, 5, T(0), nullptr, 1)->SetText(nullptr, "Bb");
    Begin("Transcribe Chord Names");
    std::string message;
    ASSERT_TRUE(Run(message, 0, 1)) << message;
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "C"}, {"1:0", "G"}, {"5:0", "Bb"}}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:960", "Dm"}, {"5:0", "Bb"}}));
}

TEST_F(ChordRun, ARunThatFindsNoChordChangesNothing) {
    Chord(0, 0, {60}, L(1, 0));
    FindOrAddEngraveChordNameAt(conductor, 0, T(0), nullptr, 1)->SetText(nullptr, "Dm");
    std::string message;
    EXPECT_FALSE(Run(message));
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "Dm"}}));
}

TEST_F(ChordRun, BadProgressionRulesStopTheRunBeforeAnything) {
    Chord(0, 0, {60, 64, 67}, L(1, 0));
    options.progressionRules.push_back({"D", "G", 1.5f});
    std::string message;
    EXPECT_FALSE(Run(message));
    EXPECT_NE(message.find("must have 'C' as its root"), std::string::npos) << message;
    EXPECT_TRUE(SProgressHost::reports.empty());
    EXPECT_TRUE(Symbols().empty());
}

TEST_F(ChordRun, ABassTrackAddsAndRemovesSlashBasses) {
    CTrack* bass = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    bass->EnsureMeasureCount(nullptr, 8);
    Chord(0, 0, {40}, L(1, 0), bass);  // E under C
    Chord(1, 0, {36}, L(2, 0), bass);  // the root under C/G
    Chord(2, 0, {44}, L(3, 0), bass);  // G# is no member of A minor
    Chord(3, 0, {39}, L(4, 0), bass);  // Eb under Ab7: its fifth
    const std::pair<int, const char*> symbols[] = {{0, "C"}, {1, "C/G"}, {2, "Am"}, {3, "Ab7"}};
    for (auto [m, text] : symbols) FindOrAddEngraveChordNameAt(conductor, m, T(0), nullptr, 1)->SetText(nullptr, text);
    Begin("Chord Bass");
    EXPECT_EQ(CChordTranscription::SetChordBassFromTrack(*score, *bass, 0, -1), 3);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "C/E"}, {"1:0", "C"}, {"2:0", "Am"}, {"3:0", "Ab7/Eb"}}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Symbols(), (Symbols_t{{"0:0", "C"}, {"1:0", "C/G"}, {"2:0", "Am"}, {"3:0", "Ab7"}}));
}

}  // namespace
}  // namespace KE::test
