// The real program under a real X server with the loopback ports: the device
// window opened by its quick command plays the built-in test song to the
// selected device's port, as the program's message log shows; a device made
// there is kept for the next start.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <vector>

#include "tests/view/EndToEndSession.h"
#include "tests/view/LongSongRun.h"

namespace CX {
namespace device_test_e2e {

// The pitches of the note-ons the log shows sent to the port, in order.
std::vector<int> NoteOnsTo(const CEndToEndSession& session, const QByteArray& port) {
    std::vector<int> pitches;
    for (const CEndToEndSession::SSentMidi& m : session.SentMidi())
        if (m.port == port && m.IsNoteOn()) pitches.push_back(m.data1);
    return pitches;
}

// Waits until the port has heard at least `count` note-ons after the first `skip`; those heard.
std::vector<int> AwaitNoteOns(const CEndToEndSession& session, const QByteArray& port, std::size_t skip,
                              std::size_t count) {
    std::vector<int> heard;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const std::vector<int> all = NoteOnsTo(session, port);
        heard.assign(all.begin() + std::min(skip, all.size()), all.end());
        if (heard.size() >= count) break;
        QThread::msleep(200);
    }
    return heard;
}

TEST(DeviceTestEndToEnd, TestInTheDeviceWindowPlaysTheTestSongToThePort) {
    CLongSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(false));
    if (IsSkipped()) return;
    CEndToEndSession& session = *run.session;
    ASSERT_NO_FATAL_FAILURE(run.StartOnSong());

    const QString window = QStringLiteral("MIDI Device Configuration");
    ASSERT_TRUE(session.Type(QStringLiteral("qdc")));
    ASSERT_FALSE(session.WaitForWindow(window).isEmpty()) << "\"qdc\" opened no device window";
    // The diagram's first node is the synth's port, the next its device row.
    ASSERT_TRUE(session.Keys({"Down", "Down"}, window));
    const std::size_t before = NoteOnsTo(session, "Loopback Synth").size();
    ASSERT_TRUE(session.Keys({"alt+d", "t"}, window));

    // The scale from middle C up an octave, a note each half second.
    const std::vector<int> scale = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
    EXPECT_EQ(AwaitNoteOns(session, "Loopback Synth", before, scale.size()), scale);
}

TEST(DeviceTestEndToEnd, ADeviceConnectedAndMadeTheDefaultIsKeptForTheNextStart) {
    CLongSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(false));
    if (IsSkipped()) return;
    CEndToEndSession& session = *run.session;
    session.SetVariable("CANTRIX_MIDI_EXTRA_PORT", "USB MIDI");
    ASSERT_NO_FATAL_FAILURE(run.StartOnSong());

    const QString window = QStringLiteral("MIDI Device Configuration");
    ASSERT_TRUE(session.Type(QStringLiteral("qdc")));
    ASSERT_FALSE(session.WaitForWindow(window).isEmpty());
    // Device > New external device..., named in its dialog.
    const QString create = QStringLiteral("Create New Device");
    ASSERT_TRUE(session.Keys({"alt+d", "n"}, window));
    ASSERT_FALSE(session.WaitForWindow(create).isEmpty());
    ASSERT_TRUE(session.Keys({"ctrl+a"}, create));
    ASSERT_TRUE(session.Type(QStringLiteral("Stage Piano"), create));
    ASSERT_TRUE(session.Keys({"Return"}, create));
    ASSERT_TRUE(session.WaitForWindowGone(create));
    // The second port's row (the synth's port, its device, then this port),
    // Port > Connect to external device, the new device chosen.
    const QString connect = QStringLiteral("Connect External Device to Port");
    ASSERT_TRUE(session.Keys({"Down", "Down", "Down"}, window));
    ASSERT_TRUE(session.Keys({"alt+p", "c"}, window));
    ASSERT_FALSE(session.WaitForWindow(connect).isEmpty());
    ASSERT_TRUE(session.Keys({"Tab"}, connect));
    ASSERT_TRUE(session.Type(QStringLiteral("St"), connect));
    ASSERT_TRUE(session.Keys({"Return"}, connect));
    ASSERT_TRUE(session.WaitForWindowGone(connect));
    // The new row is selected: Device > Set as default playback device, then Test.
    ASSERT_TRUE(session.Keys({"alt+d", "d", "Return"}, window));
    const std::vector<int> scale = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
    const std::size_t before = NoteOnsTo(session, "USB MIDI").size();
    ASSERT_TRUE(session.Keys({"alt+d", "t"}, window));
    EXPECT_EQ(AwaitNoteOns(session, "USB MIDI", before, scale.size()), scale);

    // Config > Exit, then File > Exit.
    ASSERT_TRUE(session.Keys({"alt+c", "x"}, window));
    ASSERT_TRUE(session.WaitForWindowGone(window));
    ASSERT_TRUE(session.Keys({"alt+f", "Up", "Return"}));
    ASSERT_TRUE(session.WaitForExit(15000)) << "File > Exit did not end the program";

    // The next start opens the song on the kept default device: it plays there.
    ASSERT_NO_FATAL_FAILURE(run.StartOnSong());
    ASSERT_TRUE(session.Keys({"space"}));
    EXPECT_FALSE(AwaitNoteOns(session, "USB MIDI", 0, 1).empty());
    EXPECT_TRUE(NoteOnsTo(session, "Loopback Synth").empty());
}

}  // namespace device_test_e2e
}  // namespace CX
