// MIDI ports of a real JACK server (Debian's jackd2 on its dummy driver,
// started here) through the RtMidi port system, and a FluidSynth on it
// found at start. Skipped when jackd or fluidsynth is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/JackTestServer.h"

namespace KE {
namespace {

using namespace KE::test;

class JackPorts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server.Start(); }
    static void TearDownTestSuite() { s_server.Stop(); }
    void SetUp() override {
        if (!s_server.Skip().empty()) GTEST_SKIP() << s_server.Skip();
    }

    static bool Lists(const std::vector<SMidiPortInfo>& ports, const std::string& name, EMidiPortKind kind) {
        return std::any_of(ports.begin(), ports.end(),
                           [&](const SMidiPortInfo& p) { return p.name == name && p.kind == kind; });
    }

    static inline CJackTestServer s_server;
};

TEST_F(JackPorts, PortsAreListedAndOpenedByName) {
    CJackTestClient client;
    ASSERT_TRUE(client.IsOpen());
    CRtMidiPortSystem ports;
    EXPECT_EQ(ports.GetApiName(), "JACK");
    EXPECT_TRUE(Lists(ports.GetOutputPorts(), "ketest:synth_in", EMidiPortKind::softwareSynth));
    EXPECT_TRUE(Lists(ports.GetInputPorts(), "ketest:keys_out", EMidiPortKind::softwareSynth));

    std::unique_ptr<CMidiOutPort> out = ports.OpenOutput("ketest:synth_in");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(Eventually([&] {
        out->Send(0x90, 60, 100);
        return client.Received().size() >= 3;
    }));
    const std::vector<unsigned char> received = client.Received();
    EXPECT_EQ(std::vector<unsigned char>(received.begin(), received.begin() + 3),
              (std::vector<unsigned char>{0x90, 60, 100}));

    std::mutex mutex;
    std::vector<unsigned char> heard;
    std::unique_ptr<CMidiInPort> in = ports.OpenInput("ketest:keys_out",
                                                      [&](const unsigned char* bytes, std::size_t count) {
                                                          std::lock_guard lock(mutex);
                                                          if (heard.empty()) heard.assign(bytes, bytes + count);
                                                      });
    client.playing = true;
    EXPECT_TRUE(Eventually([&] {
        std::lock_guard lock(mutex);
        return !heard.empty();
    }));
    client.playing = false;
    in.reset();
    EXPECT_EQ(heard, (std::vector<unsigned char>{0x90, 61, 90}));

    // The program's own ports are not offered back to it.
    in = ports.OpenInput("ketest:keys_out", {});
    for (const SMidiPortInfo& port : ports.GetOutputPorts()) EXPECT_EQ(port.name.rfind("Ondrel", 0), std::string::npos);
    EXPECT_THROW(ports.OpenOutput("ketest:no_such_port"), CMidiPortError);
}

// A synthesizer that ends and starts again is reported gone, then back, by
// the name the set-up keeps; a later look with nothing new reports nothing.
TEST_F(JackPorts, ASynthesizerThatEndsAndReturnsIsReported) {
    auto client = std::make_unique<CJackTestClient>();
    ASSERT_TRUE(client->IsOpen());
    CRtMidiPortSystem ports;
    std::unique_ptr<CMidiOutPort> out = ports.OpenOutput("ketest:synth_in");
    ASSERT_NE(out, nullptr);
    auto reported = [&](EMidiPortChange kind) {
        return Eventually([&] {
            for (const SMidiPortChange& change : ports.TakePortChanges())
                if (change.kind == kind && change.name == "ketest:synth_in") return true;
            return false;
        });
    };
    client.reset();
    EXPECT_TRUE(reported(EMidiPortChange::gone));
    client = std::make_unique<CJackTestClient>();
    ASSERT_TRUE(client->IsOpen());
    EXPECT_TRUE(reported(EMidiPortChange::back));
    EXPECT_TRUE(ports.TakePortChanges().empty());
}

TEST_F(JackPorts, ARunningFluidSynthBecomesTheDefaultSoftwareSynthesizer) {
    if (::access(kFluidSynth, X_OK) != 0) GTEST_SKIP() << "fluidsynth is not installed (Debian package fluidsynth)";
    // Without a sound font it starts in a fraction of the time, and the
    // set-up never sees the sounds.
    const std::vector<std::string> args{
        kFluidSynth, "-a", "jack", "-m", "jack", "-r", "48000", "-o", "synth.default-soundfont=/nonexistent/none.sf2"};
    // Its shell reads the pipe, so it runs until told to quit.
    int shell[2];
    ASSERT_EQ(::pipe(shell), 0);
    const pid_t fluidsynth = Spawn(args, shell[0]);
    ::close(shell[0]);

    CRtMidiPortSystem ports;
    std::string synthPort;
    EXPECT_TRUE(Eventually([&] {
        for (const SMidiPortInfo& port : ports.GetOutputPorts())
            if (port.name.rfind("fluidsynth", 0) == 0 && port.name.find(":midi_00") != std::string::npos)
                synthPort = port.name;
        return !synthPort.empty();
    })) << "FluidSynth's MIDI port did not appear";

    if (!synthPort.empty()) {
        auto manager = CMidiDeviceConfigManager::CreateEmpty();
        manager->SetPortSystem(&ports);
        CMidiDeviceConfig* config = manager->ChooseAtStart();
        ASSERT_NE(config, nullptr);
        CWindowsMidiPort* port = manager->FindPort(synthPort);
        ASSERT_NE(port, nullptr);
        EXPECT_FALSE(port->IsExternal());
        CMidiDevice* device = port->GetInternalDevice(*manager);
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->IsExternal());
        EXPECT_NE(device->FindBankByNamePrefix("General MIDI"), nullptr);
        EXPECT_TRUE(device->IsDrumChannel(9));
        EXPECT_EQ(config->GetDefaultOutputDevice(), device);
        EXPECT_NE(device->GetOutputPort(), nullptr);
        config->CloseAllPorts();
    }
    // Told by its shell, it leaves the server cleanly.
    EXPECT_EQ(::write(shell[1], "quit\n", 5), 5);
    ::close(shell[1]);
    StopProcess(fluidsynth, true);
}

}  // namespace
}  // namespace KE
