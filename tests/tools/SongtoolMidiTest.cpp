// songtool midi end to end: discovery and the set-up report, run by the twin
// program without any MIDI system here (a JACK server name that no server
// has), on set-up files the tests make.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/tools/RunSongtool.h"

namespace fs = std::filesystem;

namespace {

using Result = SSongtoolOutput;

const char kNoPort[] =
    "No MIDI port found: start a software synthesizer such as FluidSynth, or connect a MIDI instrument.\n";

// The tests run songtool against set-up files in a folder of their own and check the report, the
// messages and that the set-up file stays as it was. What they may expect depends on whether this
// machine can offer ALSA ports.
class SongtoolMidi : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-midi-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A set-up file left by an earlier run would break the first test, which expects that none
        // exists.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // songtool with the arguments, before it the environment settings given.
    Result run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        // The process id in the name makes a match with a running JACK server unlikely. This
        // setting goes in front of those a test adds.
        std::vector<std::string> all{"JACK_DEFAULT_SERVER=ke-none-" + std::to_string(::getpid())};
        all.insert(all.end(), env.begin(), env.end());
        return RunSongtoolCapturing(args, m_dir, all);
    }
    // The JACK server name has no effect on ALSA. Where this device exists, real ports may turn
    // up, so expectations that need an empty port list ask here first.
    static bool HasAlsaSequencer() { return fs::exists("/dev/snd/seq"); }

    fs::path m_dir;
};

TEST_F(SongtoolMidi, WithoutAnyPortItSaysSoAndStillReports) {
    // The file is named but not created: a missing set-up is no error, and the report then shows
    // the default configuration.
    const fs::path setup = m_dir / "MidiDev.cfg";
    const Result r = run({"midi", "--setup", setup.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    if (!HasAlsaSequencer()) {
        EXPECT_EQ(r.err, kNoPort);
        EXPECT_NE(r.out.find("Windows MIDI Ports\n          none\n"), std::string::npos) << r.out;
    }
    // rfind with position 0 matches only at the very start, so the report must begin with these
    // lines. This holds with or without ports.
    EXPECT_EQ(r.out.rfind("MIDI Device Configuration\nCurrent configuration = Default Configuration\n", 0), 0u)
        << r.out;
    EXPECT_FALSE(fs::exists(setup)) << "the set-up is read, never written";
}

TEST_F(SongtoolMidi, TwoPerfectMatchesKeepTheCurrentConfiguration) {
    if (HasAlsaSequencer()) GTEST_SKIP() << "this machine's ALSA sequencer may offer ports";
    // With no port at all, the empty configurations fit perfectly; the current one misses its port.
    auto manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "First", false);
    KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Second", false);
    KE::CMidiDeviceConfig* mine = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Mine", false);
    KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(manager->GetPorts(), "Unplugged Keys");
    port->SetHasOutput(true);
    // Only "Mine" gets a connection, and its port isn't there when songtool runs. "First" and
    // "Second" ask for nothing, so they tie.
    mine->GetConnections()->Connect(port, KE::CMidiDevice::Create(manager->GetDevices(), "Keys", false));
    manager->SetCurrentConfig(mine);
    const fs::path setup = m_dir / "two.cfg";
    ASSERT_TRUE(manager->Save(setup.string()).ok);
    // Taken after saving and before the run, to show at the end that the file is unchanged to the
    // byte.
    const std::string before = ReadWholeFile(setup);

    const Result r = run({"midi", "--setup", setup.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Two configurations fit the MIDI ports found equally well: the current one, \"Mine\", is "
                         "kept.\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Current configuration = Mine\n"), std::string::npos) << r.out;
    // The port missing from the machine still appears in the report, marked as not detected.
    EXPECT_NE(r.out.find("      Port:Unplugged Keys,Out Not Detected Internal\n"), std::string::npos) << r.out;
    // A tie must not make songtool set up a temporary configuration in place of the current one.
    EXPECT_EQ(r.out.find("Temporary Configuration"), std::string::npos) << r.out;
    EXPECT_EQ(ReadWholeFile(setup), before);
}

TEST_F(SongtoolMidi, ADamagedSetUpIsRefusedAndKept) {
    const fs::path setup = m_dir / "damaged.cfg";
    std::ofstream(setup, std::ios::binary) << "not a MIDI set-up at all";
    const Result r = run({"midi", "--setup", setup.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The damaged file keeps its contents and isn't replaced by a fresh set-up.
    EXPECT_EQ(ReadWholeFile(setup), "not a MIDI set-up at all");

    // --setup without a file name is answered with the usage line of this command alone.
    const Result usage = run({"midi", "--setup"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err, "usage: songtool midi [--setup FILE]\n");
}

TEST_F(SongtoolMidi, OnlyTheMidiCommandLoadsTheMidiLibraries) {
    const fs::path setup = m_dir / "MidiDev.cfg";
    // LD_DEBUG=libs makes the glibc loader write each library search to the error output, so err
    // holds its trace here.
    const Result midi = run({"midi", "--setup", setup.string()}, {"LD_DEBUG=libs"});
    ASSERT_EQ(midi.status, 0) << midi.err.substr(0, 2000);
    // Shows that a loaded MIDI library does appear in the trace. Without this, finding none in the
    // help run would prove nothing.
    EXPECT_NE(midi.err.find("librtmidi"), std::string::npos);
    const Result help = run({"--help"}, {"LD_DEBUG=libs"});
    ASSERT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("songtool midi [--setup FILE]"), std::string::npos);
    // The C library is loaded by every run, so its name proves that tracing worked before the
    // absence of the others is checked.
    EXPECT_NE(help.err.find("libc.so.6"), std::string::npos) << "the loader did not trace";
    for (const char* library : {"librtmidi", "libasound", "libjack"})
        EXPECT_EQ(help.err.find(library), std::string::npos) << "songtool loads " << library;
}

}  // namespace
