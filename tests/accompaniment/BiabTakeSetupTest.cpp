// The bridge's care for the song around the generated parts: the form's
// sections written back after the lead-in, the new take's tracks on the
// configuration's output device and muted as its part says, and no measure
// left behind at the end that the reading added.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scrivel/accompaniment/BiabAccompaniment.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace KE::take_setup_test {

namespace fs = std::filesystem;

// Binary mode keeps a 0x0A byte in the MIDI data from being turned into a platform newline.
// Nothing is reported if the file can't be opened.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Both times are in ticks, with tick counted from the start of the file. A 4/4 measure holds 4 *
// 480 = 1920 of them, so 2 * 1920 is the start of the third measure.
struct Note {
    int pitch, tick, length;
};

// A format-0 MIDI file at 480 ticks a quarter of notes on one channel (1..16).
std::string MidiFile(int channel, const std::vector<Note>& notes) {
    std::vector<std::pair<int, std::string>> events;
    // A note-on status byte holds the channel counted from 0 in its low four bits: channel 10
    // gives 0x99.
    const char on = char(0x90 | (channel - 1));
    for (const Note& n : notes) {
        // A note ends with a note-on of velocity 0, which MIDI reads as a note-off. The end goes
        // in before the start so that, for notes listed in time order, a repeated pitch is
        // released before it is struck again on the same tick.
        events.push_back({n.tick + n.length, std::string{on, char(n.pitch), 0}});
        events.push_back({n.tick, std::string{on, char(n.pitch), 90}});
    }
    // Only ticks are compared, so events on one tick rely on the stable sort to keep the order in
    // which they were pushed.
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::string track;
    int now = 0;
    // Writes a MIDI variable-length number: seven bits a byte, highest group first, the top bit
    // set on each byte but the last. 3840 is 30 * 128, so it becomes 0x9E 0x00. The value must not
    // be negative, because the shift would then never reach zero; the sort above ensures that.
    auto delta = [&track](int value) {
        std::string bytes(1, char(value & 0x7F));
        while (value >>= 7) bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
        track += bytes;
    };
    for (const auto& [tick, bytes] : events) {
        delta(tick - now);
        now = tick;
        track += bytes;
    }
    delta(0);
    // The length is passed because the end-of-track event contains a zero byte, at which a plain C
    // string would stop.
    track += std::string("\xFF\x2F\x00", 3);
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The six header bytes are format 0, one track and 0x01E0 = 480 ticks a quarter. The track's
    // size can be written only now that its events are complete.
    return std::string("MThd") + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
           be32(std::uint32_t(track.size())) + track;
}

class FakeDevice : public COutputDevice {
public:
    const std::string& GetName() const override { return m_name; }
    int GetTypeWord() const override { return 0; }
    int GetOptionWord() const override { return 0; }
    int GetDrumChannel(int channel) const override { return channel; }
    void ClearSoundingNotes() override {}
    void ClaimChannel(CTrack&, int, int) override {}
    void ResetControllers() override {}
    void SilenceAllChannels(bool) override {}

private:
    std::string m_name = "Stage Synth";
};

class FakeConfig : public COutputDeviceConfig {
public:
    // The returned pointer refers to the member below, so the configuration must outlive whatever
    // uses the device.
    COutputDevice* FindOutputDevice(const std::string& name, bool) override {
        return name == device.GetName() ? &device : nullptr;
    }
    COutputDevice* GetDefaultOutputDevice() override { return &device; }
    bool OpenOutputPortOfDevice(COutputDevice&) override { return false; }
    FakeDevice device;
};

class TakeSetup : public ::testing::Test {
protected:
    void SetUp() override {
        song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
        song->SetUndoEnabled(0);
        // The process id and the test's name keep runs in parallel out of each other's folders,
        // and what an earlier run left under the same name is removed first.
        root = fs::temp_directory_path() / ("accompaniment-setup-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        fs::create_directories(root / "tmp");
    }
    void TearDown() override { fs::remove_all(root); }

    CConductor* conductor() { return song->GetConductor(); }
    void Measures(int count) {
        CMeterDef meter(4, 4);
        conductor()->AppendMeasures(count, FinalBarline::Stays, &meter, nullptr);
    }
    // Gives the measures their section codes from the first one on; the song must already have at
    // least as many measures as there are codes.
    void Form(const std::vector<int>& codes) {
        for (size_t m = 0; m < codes.size(); ++m)
            conductor()->GetMeasureAt(int(m))->SetAccompanimentSection(nullptr, codes[m]);
    }
    // Reads the whole song, so comparing the result also checks how many measures there are.
    std::vector<int> Codes() {
        std::vector<int> out;
        for (int m = 0; m < conductor()->GetMeasureCount(); ++m)
            out.push_back(conductor()->GetMeasureAt(m)->GetAccompanimentSection());
        return out;
    }
    // A run whose stand-in writes a bass part and a drum part of these notes.
    SBiabRequest Request(const std::vector<Note>& bass) {
        SBiabRequest r;
        r.styleFilePath = "/styles/POP.STY";
        r.executablePath = "/opt/bb/bbw.exe";
        r.documentsFolder = (root / "docs").string();
        r.temporaryBase = (root / "tmp").string();
        // Called in place of the real program. The notes are captured by value because the request
        // outlives the temporary list they were passed in.
        r.run = [bass](const SBiabRun& run) {
            const fs::path folder(run.exchangeFolder);
            // The channels named here, 2 for the bass and 10 for the drums, are the same ones the
            // two files below are built with.
            WriteAll(folder / "BBoutput.txt",
                     "ForcedChannel=1,2,BBBass\nPatch=1,33,BBBass\nForcedChannel=2,10,BBDrums\n");
            WriteAll(folder / "BBBass.TRK", MidiFile(2, bass));
            WriteAll(folder / "BBDrums.TRK", MidiFile(10, {{36, 2 * 1920, 100}}));
        };
        return r;
    }
    CTrack* Named(const std::string& name) {
        POSITION pos = nullptr;
        for (CTrack* t = song->GetFirstTrack(pos, 1); t; t = song->GetNextTrack(pos))
            if (t->GetName() == name) return t;
        return nullptr;
    }

    std::unique_ptr<CSong> song;
    fs::path root;
    CTranscriptionOptions options;
    std::string message;
};

// The cases run on one song without a reset, so each call must also overwrite the codes the
// previous case left. In the last case 3 intro and 2 ending measures leave 3 of the 8, so the 9
// asked for section 2 shrink to 3 and section 3 gets none.
TEST_F(TakeSetup, FormSectionsAreWrittenFromTheStart) {
    struct Case {
        int intro, section2, ending;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {1, 2, 1, {1, 2, 2, 3, 3, 3, 3, 4}},
        {0, 0, 0, {3, 3, 3, 3, 3, 3, 3, 3}},
        {2, 0, 3, {1, 1, 3, 3, 3, 4, 4, 4}},
        // Sections longer than the song: the ending keeps its last measures.
        {3, 9, 2, {1, 1, 1, 2, 2, 2, 4, 4}},
    };
    Measures(8);
    for (const Case& c : cases) {
        CBiabAccompaniment::WriteFormSections(*song, c.intro, c.section2, c.ending, nullptr);
        EXPECT_EQ(Codes(), c.codes) << c.intro << " " << c.section2 << " " << c.ending;
    }
    CBiabAccompaniment::WriteFormSections(*song, 1, 2, 1, nullptr);
    // The lengths come back in the order of the codes: one measure of 1, two of 2, four of 3 and
    // one of 4.
    EXPECT_EQ(CBiabAccompaniment::ReadFormSections(*song), (std::array<int, 4>{1, 2, 4, 1}));
}

// Five measures become seven: the two new ones at the front take the intro's code, and the old
// codes follow unchanged, two measures later. The intro therefore reads back as 3 measures instead
// of 1.
TEST_F(TakeSetup, LeadInMeasuresOpenTheIntroAndTheSectionsFollowTheMusic) {
    Measures(5);
    Form({1, 2, 3, 3, 4});
    SBiabRequest request = Request({{36, 2 * 1920, 400}});
    request.leadIn = true;
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    EXPECT_EQ(Codes(), (std::vector<int>{1, 1, 1, 2, 3, 3, 4}));
    EXPECT_EQ(CBiabAccompaniment::ReadFormSections(*song), (std::array<int, 4>{3, 1, 2, 1}));
}

TEST_F(TakeSetup, NewTracksPlayOnTheDefaultDeviceAndFollowThePartsMuteStates) {
    Measures(4);
    // A melody whose staff the player plays along with: the take's part, a
    // copy of the current one, silences its track.
    CTrack* melody = conductor()->CreateTrack(nullptr, false, Placement::After, nullptr);
    melody->SetName(nullptr, "Melody");
    song->EnsurePartsShowAllTracks(nullptr);
    CStaffDescription* staff = song->GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(melody);
    ASSERT_NE(staff, nullptr);
    staff->SetPlayAlong(nullptr, 1);
    // Playing along does not mute the melody by itself, so the mute expected at the end must come
    // from generating the take.
    ASSERT_FALSE(melody->IsMuted());

    FakeConfig config;
    SBiabRequest request = Request({{36, 2 * 1920, 400}, {41, 3 * 1920, 400}});
    request.midiConfig = &config;
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    // A new track is named after its part in the exchange files, with a number added.
    CTrack* bass = Named("BBBass #1");
    CTrack* drums = Named("BBDrums #1");
    ASSERT_TRUE(bass && drums);
    for (CTrack* t : {bass, drums}) {
        EXPECT_EQ(t->GetOutputDeviceName(), "Stage Synth") << t->GetName();
        EXPECT_FALSE(t->IsMuted()) << t->GetName();
    }
    // Tracks count channels from 0, so the file's channel 10 is 9 here.
    EXPECT_EQ(drums->GetMidiChannel(), 9);
    EXPECT_TRUE(melody->IsMuted());
}

TEST_F(TakeSetup, GeneratingPastTheSongsEndLeavesNoEmptyMeasures) {
    Measures(4);
    // The bass file sounds until tick 5 * 1920 + 1440 + 400 = 11440, in its sixth measure, while
    // the song has four.
    SBiabRequest request = Request({{36, 2 * 1920, 400}, {40, 5 * 1920 + 1440, 400}});
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    CTrack* bass = Named("BBBass #1");
    ASSERT_NE(bass, nullptr);
    // Generating again over a range that reaches past the song's end.
    request.selection = {bass};
    // Measures count from 0: the range starts in the song's third measure, and its end, 7, lies
    // well past the last index, 3.
    request.rangeStart = CLocation(2, CSlice::FromTicks(0));
    request.rangeEnd = CLocation(7, CSlice::FromTicks(0));
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    // The conductor and the track each keep a measure count, so both must be back at four.
    EXPECT_EQ(conductor()->GetMeasureCount(), 4);
    EXPECT_EQ(bass->GetMeasureCount(), 4);
}

}  // namespace KE::take_setup_test
