// The port manager sending through a real JACK server to an input the test
// owns. Skipped when jackd is not installed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "tests/JackTestServer.h"

using namespace KE;
using namespace KE::test;

namespace {

// The server belongs to the suite, not to a test, so all tests here share one. SetUp asks it for a
// skip reason before each test; a non-empty one skips the body.
class JackEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server.Start(); }
    static void TearDownTestSuite() { s_server.Stop(); }
    void SetUp() override {
        if (!s_server.Skip().empty()) GTEST_SKIP() << s_server.Skip();
    }
    // Static because the suite-wide set-up and tear-down are static functions and have no fixture
    // object to reach it through.
    static inline CJackTestServer s_server;
};

TEST_F(JackEngine, ALongSysExArrivesWholeInChunks) {
    CJackTestClient client;
    ASSERT_TRUE(client.IsOpen());
    CRtMidiPortSystem system;
    auto setup = CMidiDeviceConfigManager::CreateEmpty();
    setup->SetPortSystem(&system);
    CMidiDeviceConfig* config = setup->ChooseAtStart();
    ASSERT_NE(config, nullptr);
    CWindowsMidiPort* port = setup->FindPort("ketest:synth_in");
    ASSERT_NE(port, nullptr);
    CMidiDevice* device = port->GetDeviceInConfig(*config);
    ASSERT_NE(device, nullptr);
    device->SetSysExSettings(false, true, 4, 256, 20);
    // Moving the unique_ptr leaves the set-up object where it is, so config and device, looked up
    // before, still serve below.
    CMidiPortManager ports(std::move(setup), &system);
    ASSERT_TRUE(ports.OpenPorts());
    CMidiOutPort* out = config->GetOutputPortOfDevice(*device);
    ASSERT_NE(out, nullptr);

    std::vector<BYTE> bytes(600);
    // The remainder keeps data bytes below 0x80, so none can pass for a status byte such as the
    // closing F7.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i % 128);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    ASSERT_TRUE(ports.SendSysEx(out, bytes, false));
    EXPECT_TRUE(Eventually([&] { return client.Received().size() >= bytes.size(); }));
    EXPECT_EQ(client.Received(), bytes);
    std::vector<std::size_t> sizes;
    for (const auto& event : client.Events()) sizes.push_back(event.size());
    // The chunk size of 256 set on the device splits 600 bytes into 256 + 256 + 88.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 256, 88}));
    config->CloseAllPorts();
}

}  // namespace
