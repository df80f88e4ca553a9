// songtool names chords end to end: --chords STYLE and --chord-bass TRACK on
// dump and convert, and their refusals.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/RunSongtool.h"

namespace fs = std::filesystem;

namespace {

using Output = SSongtoolOutput;

// The tests share a MIDI file built byte by byte, so that every pitch and tick behind an expected
// chord name is known. They run songtool on it and compare just the chordNames line of the dump.
class SongtoolChords : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-chords-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    Output run(const std::vector<std::string>& args) { return RunSongtoolCapturing(args, m_dir); }

    // A format-1 file at 480 ticks a quarter in 4/4: one track of whole-note
    // chords (C, F, G7, C) and one of the bass notes under them; with drums,
    // an open hi-hat (note 46, a Bb were it a pitch) on every beat.
    std::string writeProgression(bool withDrums = false) {
        using Notes = std::vector<std::array<int, 3>>;  // pitch, on, off
        Notes chords, bass;
        const std::vector<std::vector<int>> progression = {{60, 64, 67}, {60, 65, 69}, {59, 62, 65, 67}, {60, 64, 67}};
        const int bassNotes[] = {40, 45, 43, 36};  // E under C, A under F, G under G7, C
        // A measure is 4 * 480 = 1920 ticks. Each note fills its measure and ends on the tick
        // where the next chord begins.
        for (int m = 0; m < 4; ++m) {
            for (int p : progression[size_t(m)]) chords.push_back({p, m * 1920, (m + 1) * 1920});
            bass.push_back({bassNotes[m], m * 1920, (m + 1) * 1920});
        }
        // Writes the lowest bytes of n with the highest first, as MIDI files store numbers:
        // be(480, 2) gives 01 E0.
        const auto be = [](unsigned n, int bytes) {
            std::string s;
            for (int i = bytes - 1; i >= 0; --i) s += char((n >> (8 * i)) & 0xFF);
            return s;
        };
        // A MIDI variable-length number: seven bits to a byte, with the high bit set on all but
        // the last. 1920 becomes 8F 00, and 0 still gives one byte.
        const auto varlen = [](unsigned n) {
            std::string s(1, char(n & 0x7F));
            while (n >>= 7) s.insert(s.begin(), char(0x80 | (n & 0x7F)));
            return s;
        };
        const auto trackChunk = [&](const Notes& notes, int channel, const std::string& name) {
            std::vector<std::array<int, 3>> events;  // tick, order, index (negative: off)
            for (size_t i = 0; i < notes.size(); ++i) {
                events.push_back({notes[i][1], 1, int(i)});
                // The extra -1 keeps note 0 apart from its own note-on: its off is stored as -1,
                // and -(-1) - 1 leads back to index 0 below.
                events.push_back({notes[i][2], 0, -int(i) - 1});
            }
            // Sorts by tick, then offs (0) before ons (1). At tick 1920 pitch 60 ends in the C
            // chord and starts again in the F chord; with the on first, the off would cut the new
            // note short.
            std::sort(events.begin(), events.end());
            // The track name comes first, at delta 0. Its length is written as a single byte, so a
            // name must stay below 128 characters.
            std::string body = std::string{0, char(0xFF), 0x03} + char(name.size()) + name;
            int last = 0;
            for (const auto& e : events) {
                const auto& n = notes[size_t(e[2] >= 0 ? e[2] : -e[2] - 1)];
                // A track stores the distance from the event before, not the tick itself, so last
                // has to follow every event. The low four bits of the status byte carry the
                // channel.
                body += varlen(unsigned(e[0] - last)) + char((e[2] >= 0 ? 0x90 : 0x80) | channel) + char(n[0]) +
                        char(e[2] >= 0 ? 80 : 0);
                last = e[0];
            }
            body += std::string{0, char(0xFF), 0x2F, 0};
            // The chunk length covers the end-of-track event too, so it is taken only after the
            // body is complete.
            return "MTrk" + be(unsigned(body.size()), 4) + body;
        };
        // The meter stores its denominator as a power of two, so 4, 2 means 4/4. The tempo bytes
        // 07 A1 20 are 500000 microseconds a quarter, or 120 quarters a minute.
        std::string conductor = std::string{0, char(0xFF), 0x58, 4, 4, 2, 24, 8} +
                                std::string{0, char(0xFF), 0x51, 3, 0x07, char(0xA1), 0x20} +
                                std::string{0, char(0xFF), 0x2F, 0};
        Notes hiHat;
        for (int beat = 0; beat < 16; ++beat) hiHat.push_back({46, beat * 480, beat * 480 + 240});
        // The track count includes the conductor: 3, or 4 with drums. Channels count from 0 here,
        // so 9 is the drum channel of General MIDI.
        const std::string file = "MThd" + be(6, 4) + be(1, 2) + be(withDrums ? 4 : 3, 2) + be(480, 2) + "MTrk" +
                                 be(unsigned(conductor.size()), 4) + conductor + trackChunk(chords, 0, "Piano") +
                                 trackChunk(bass, 1, "Bass") + (withDrums ? trackChunk(hiHat, 9, "Drums") : "");
        const fs::path path = m_dir / "progression.mid";
        std::ofstream(path, std::ios::binary) << file;
        return path.string();
    }

    // Gives the text from the key to the end of its line, or an empty string without the key. This
    // relies on dump writing the whole list on one line.
    static std::string chordNamesLine(const std::string& json) {
        const size_t at = json.find("\"chordNames\"");
        return at == std::string::npos ? "" : json.substr(at, json.find('\n', at) - at);
    }

    fs::path m_dir;
};

TEST_F(SongtoolChords, DumpNamesTheChordsWithTheStyleAndTheBass) {
    const std::string midi = writeProgression();
    Output plain = run({"dump", midi});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Without --chords the key is still there with an empty list: chords are named only on
    // request.
    EXPECT_EQ(chordNamesLine(plain.out), "\"chordNames\": [],");
    Output easy = run({"dump", midi, "--chords", "Easy"});
    ASSERT_EQ(easy.status, 0) << easy.err;
    EXPECT_EQ(easy.err, "");
    EXPECT_EQ(chordNamesLine(easy.out), "\"chordNames\": [[0, \"C\"], [1920, \"F\"], [3840, \"G7\"], [5760, \"C\"]],");
    // The bass track by its number as dump lists it, and by its name.
    for (const char* bass : {"2", "Bass"}) {
        // The conductor isn't counted, so Piano is 1 and Bass is 2. Here the options also stand
        // before the file, unlike above.
        Output slash = run({"dump", "--chords", "Easy", "--chord-bass", bass, midi});
        ASSERT_EQ(slash.status, 0) << slash.err;
        // Only a bass note other than the root adds a slash: E under C and A under F do, G under
        // G7 and the last C don't.
        EXPECT_EQ(chordNamesLine(slash.out),
                  "\"chordNames\": [[0, \"C/E\"], [1920, \"F/A\"], [3840, \"G7\"], [5760, \"C\"]],");
    }
}

TEST_F(SongtoolChords, DrumNotesAddNoPitchesToTheChords) {
    Output drums = run({"dump", writeProgression(true), "--chords", "Easy"});
    ASSERT_EQ(drums.status, 0) << drums.err;
    // The same names as without drums. Were note 46 taken as a Bb, the notes C, E, G and Bb would
    // spell C7.
    EXPECT_EQ(chordNamesLine(drums.out), "\"chordNames\": [[0, \"C\"], [1920, \"F\"], [3840, \"G7\"], [5760, \"C\"]],");
}

TEST_F(SongtoolChords, ConvertWritesTheNamedChordsIntoTheSong) {
    const std::string midi = writeProgression();
    const std::string song = (m_dir / "named.ond").string();
    Output converted = run({"convert", midi, song, "--chords", "Jazz", "--chord-bass", "2"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // Dumped without --chords, so the names, slashes included, can only come from the song file
    // itself.
    Output dumped = run({"dump", song});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(chordNamesLine(dumped.out),
              "\"chordNames\": [[0, \"C/E\"], [1920, \"F/A\"], [3840, \"G7\"], [5760, \"C\"]],");
    const std::string pdf = (m_dir / "named.pdf").string();
    Output pages = run({"convert", midi, pdf, "--chords", "Rock"});
    ASSERT_EQ(pages.status, 0) << pages.err;
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(SongtoolChords, BadChordOptionsAreRefusedWithAMessage) {
    const std::string midi = writeProgression();
    const std::string out = (m_dir / "out.mid").string();
    struct SCase {
        std::vector<std::string> args;
        const char* message;
    };
    // Track 3 is the first number out of range, as the file has two tracks besides the conductor.
    // The convert case fails because its target is a MIDI file, while the .ond and PDF targets
    // above accept chord names.
    const SCase cases[] = {
        {{"dump", midi, "--chords", "Bebop"}, "--chords needs a chord style"},
        {{"dump", midi, "--chords"}, "--chords needs a chord style"},
        {{"dump", midi, "--chord-bass", "2"}, "--chord-bass needs --chords"},
        {{"dump", midi, "--chords", "Easy", "--chord-bass", "3"}, "the song has no track 3"},
        {{"dump", midi, "--chords", "Easy", "--chord-bass", "Tuba"}, "the song has no track Tuba"},
        {{"convert", midi, out, "--chords", "Easy"}, "--chords needs a written score"},
        {{"chart", midi, "--chords", "Easy"}, "usage: songtool"},
    };
    for (const SCase& c : cases) {
        Output r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The refused convert must not leave an output file behind.
    EXPECT_FALSE(fs::exists(out));
    Output help = run({"--help"});
    EXPECT_NE(help.out.find("--chords STYLE"), std::string::npos);
    EXPECT_NE(help.out.find("--chord-bass TRACK"), std::string::npos);
}

}  // namespace
