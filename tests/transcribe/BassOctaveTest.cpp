// A low bass line opened from a MIDI file is written an octave above its
// sound, on the bass staff, while the song keeps and exports its sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace bass_octave_test {

// Builds bass lines as MIDI files in memory and checks when a low part is written an octave above
// its sound. The choice test only loads each file and asks for the decision. The fixture tests
// send the bytes through the whole transcription, engrave the song and turn staff positions back
// into note names. Those names come from the latest engraving pass, so a song must be opened first
// and engraved again after a display setting changes.
constexpr int kFingeredBass = 33;
constexpr int kPiano = 0;
constexpr int kContrabass = 43;
constexpr int kStrings = 48;

// One quarter note after the other on channel 1, with the given program.
Bytes lineFile(const std::vector<int>& pitches, int program, int channel = 0) {
    // Rounds up to whole measures of four quarters: 5 pitches give (5 + 3) / 4 = 2.
    const int measures = int(pitches.size() + 3) / 4;
    std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    // The text event sits on the closing barline, because the last release falls short of it: 3820
    // against 3840 for eight notes.
    conductor.push_back({std::uint32_t(measures * 1920), smf::meta(1, "end")});
    std::vector<Ev> events = {{0, smf::meta(3, "Bass")}, {0, smf::prog(channel, program)}};
    for (size_t i = 0; i < pitches.size(); ++i) {
        events.push_back({std::uint32_t(480 * i), smf::on(channel, pitches[i])});
        events.push_back({std::uint32_t(480 * i + 460), smf::off(channel, pitches[i])});
    }
    return smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(events)});
}

// The note names as read off the staff ("A2"), measure by measure.
std::vector<std::string> readNames(const SEngravedMeasure& m) {
    std::vector<std::string> out;
    for (const SWrittenChord& c : m.written.chords)
        for (const SWrittenHead& h : c.heads) {
            char letter = 'C';
            LONG octave = 4, semitone = 0;
            // Read under the chord's own clef. The semitone is dropped, so an altered note would
            // show its bare letter; the lines checked here hold natural notes only.
            GetPitchAtStaffPosition(h.staffPosition, c.clef, letter, octave, semitone);
            out.push_back(std::string(1, letter) + std::to_string(octave));
        }
    return out;
}

const CTrack* bassOf(const CSong& song) {
    for (CTrack* t : smf::tracksOf(song))
        if (t->GetName() == "Bass") return t;
    // Reports the failure but still returns a track, so callers may dereference the result.
    ADD_FAILURE() << "no bass track";
    return smf::tracksOf(song).front();
}

// Takes the number after "note ": a line such as "480 note 36 100 460" gives 36.
std::vector<int> notePitches(const CTrack& track) {
    std::vector<int> out;
    // "tick note pitch velocity duration"
    for (const std::string& line : smf::linesOf(track, "note"))
        out.push_back(std::stoi(line.substr(line.find("note ") + 5)));
    return out;
}

class BassOctave : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    void Open(const Bytes& file) {
        CTranscriptionOptions options;
        options.ApplyRhythmStyle("Standard");
        options.splitVoices = 1;
        options.removeOverlaps = 1;
        m_song = tx::TranscribeFile(file, options);
        ASSERT_NE(m_song, nullptr);
        m_track = const_cast<CTrack*>(bassOf(*m_song));
        Engrave();
    }
    void Engrave() {
        // A fresh pass each time keeps Names from reading measures engraved before a change.
        m_pass = std::make_unique<CMeasureEngravingPass>();
        m_pass->EngraveMeasureRange(*m_song, nullptr, 0, m_song->GetConductor()->GetMeasureCount() - 1, nullptr);
    }
    std::vector<std::string> Names(int measure) {
        const SEngravedMeasure* m = m_pass->FindMeasure(m_track, measure);
        EXPECT_NE(m, nullptr) << measure;
        return m ? readNames(*m) : std::vector<std::string>();
    }

    // Owns the track m_track points to. The pass is declared last and so destroyed first, while
    // the song still exists.
    std::unique_ptr<CSong> m_song;
    CTrack* m_track = nullptr;
    std::unique_ptr<CMeasureEngravingPass> m_pass;
};

TEST(BassOctaveChoice, LowBassesAreWrittenAnOctaveHigher) {
    struct Case {
        const char* what;
        std::vector<int> pitches;
        int program, channel;
        bool higher;
    };
    // 33 plus 12 is 45: the same bass line an octave up no longer needs the shift. The strings and
    // piano rows around C2 hold the same pitches, so there the sound alone decides.
    const Case cases[] = {
        {"bass sound around A1", {33, 36, 40, 31, 33}, kFingeredBass, 0, true},
        {"bass sound around A2 reads as it is", {45, 48, 52, 43, 45}, kFingeredBass, 0, false},
        {"contrabass around A1", {33, 36, 40, 31, 33}, kContrabass, 0, true},
        {"strings around C2", {36, 38, 36, 33, 36}, kStrings, 0, true},
        {"strings around E2 read as they are", {40, 43, 40, 36, 40}, kStrings, 0, false},
        {"a piano around C2 reads as it is", {36, 38, 36, 33, 36}, kPiano, 0, false},
        {"drum channel", {35, 36, 35, 36}, kPiano, 9, false},
    };
    for (const Case& c : cases) {
        auto song = smf::load(lineFile(c.pitches, c.program, c.channel));
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(IsWrittenOctaveHigher(*bassOf(*song)), c.higher) << c.what;
    }
}

TEST_F(BassOctave, ABassLineAroundA1ReadsOnTheBassStaffAndKeepsItsSound) {
    const std::vector<int> line = {33, 36, 40, 31, 33, 28, 33, 38};  // A1 C2 E2 G1 A1 E1 A1 D2
    const Bytes file = lineFile(line, kFingeredBass);
    Open(file);
    // Sound minus writing: A1 (33) is written A2 (45), and 45 - 12 = 33.
    EXPECT_EQ(m_track->GetTransposition(), -12);
    ASSERT_NE(m_song->GetCurrentStaffArrangement(), nullptr);
    EXPECT_TRUE(m_song->GetCurrentStaffArrangement()->GetShowTransposedPitches());
    CTrackMeasure* first = m_track->GetMeasure(0, nullptr, CreateMissing::No);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClef(), kClefBass);
    // From the bottom line of the staff to its middle, not under it.
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A2", "C3", "E3", "G2"}));
    // Even shifted, E1 becomes E2, one ledger line under the staff, whose bottom line is G2.
    EXPECT_EQ(Names(1), (std::vector<std::string>{"A2", "E2", "A2", "D3"}));

    // The song still sounds the file's notes and exports them unchanged.
    EXPECT_EQ(notePitches(*m_track), line);
    // The saved file is loaded without transcribing, so the check sees the exported events and not
    // the written notes.
    auto again = smf::load(smf::save(*m_song));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(notePitches(*bassOf(*again)), line);

    // At concert pitch the staff shows the sound.
    m_song->SetConcertPitchForAllParts(nullptr, false);
    Engrave();
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A1", "C2", "E2", "G1"}));
}

TEST_F(BassOctave, AHigherBassAndAMiddleLineKeepTheirPitchesOnTheStaff) {
    // These are the other test's first four pitches raised by 12, so the staff reads alike; only
    // the transposition of 0 shows that nothing was shifted.
    Open(lineFile({45, 48, 52, 43}, kFingeredBass));
    EXPECT_EQ(m_track->GetTransposition(), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A2", "C3", "E3", "G2"}));
}

}  // namespace bass_octave_test
