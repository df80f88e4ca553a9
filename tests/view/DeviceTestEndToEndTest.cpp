// The real program under a real X server with the loopback ports: the device
// window opened by its quick command plays the built-in test song to the
// selected device's port, as the program's message log shows; a device made
// there is kept for the next start.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <vector>

#include "tests/view/EndToEndSession.h"

namespace CX {
namespace device_test_e2e {

// The pitches of the note-ons the log shows sent to the port, in order.
std::vector<int> NoteOnsTo(const QString& log, const QByteArray& port) {
    std::vector<int> pitches;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return pitches;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3 || fields[1] != port) continue;
        const QList<QByteArray> bytes = fields[2].split(' ');
        if (bytes.size() >= 3 && (bytes[0].toInt() & 0xf0) == 0x90 && bytes[2].toInt() > 0)
            pitches.push_back(bytes[1].toInt());
    }
    return pitches;
}

TEST(DeviceTestEndToEnd, TestInTheDeviceWindowPlaysTheTestSongToThePort) {
    const QString cantrix = CEndToEndSession::BuiltProgram("../app/cantrix");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    CEndToEndSession session;
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    const QString midi = session.TempPath("long.mid");
    ASSERT_TRUE(CEndToEndSession::WriteLongSong(midi));
    ASSERT_TRUE(session.Start(cantrix, midi)) << session.Error().toStdString();
    ASSERT_FALSE(session.SettledPicture().isNull());

    const QString window = QStringLiteral("MIDI Device Configuration");
    ASSERT_TRUE(session.Type(QStringLiteral("qdc")));
    ASSERT_FALSE(session.WaitForWindow(window).isEmpty()) << "\"qdc\" opened no device window";
    // The diagram's first node is the synth's port, the next its device row.
    ASSERT_TRUE(session.Keys({"Down", "Down"}, window));
    const std::vector<int> before = NoteOnsTo(session.MidiLogPath(), "Loopback Synth");
    ASSERT_TRUE(session.Keys({"alt+d", "t"}, window));

    // The scale from middle C up an octave, a note each half second.
    const std::vector<int> scale = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
    std::vector<int> played;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const std::vector<int> all = NoteOnsTo(session.MidiLogPath(), "Loopback Synth");
        played.assign(all.begin() + std::min(before.size(), all.size()), all.end());
        if (played.size() >= scale.size()) break;
        QThread::msleep(200);
    }
    EXPECT_EQ(played, scale);
}

// Waits until the port has heard at least `count` note-ons after the first `skip`; those heard.
std::vector<int> AwaitNoteOns(const QString& log, const QByteArray& port, std::size_t skip, std::size_t count) {
    std::vector<int> heard;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const std::vector<int> all = NoteOnsTo(log, port);
        heard.assign(all.begin() + std::min(skip, all.size()), all.end());
        if (heard.size() >= count) break;
        QThread::msleep(200);
    }
    return heard;
}

TEST(DeviceTestEndToEnd, ADeviceConnectedAndMadeTheDefaultIsKeptForTheNextStart) {
    const QString cantrix = CEndToEndSession::BuiltProgram("../app/cantrix");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    CEndToEndSession session;
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    session.SetVariable("CANTRIX_MIDI_EXTRA_PORT", "USB MIDI");
    const QString midi = session.TempPath("long.mid");
    ASSERT_TRUE(CEndToEndSession::WriteLongSong(midi));
    ASSERT_TRUE(session.Start(cantrix, midi)) << session.Error().toStdString();
    ASSERT_FALSE(session.SettledPicture().isNull());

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
    const std::size_t before = NoteOnsTo(session.MidiLogPath(), "USB MIDI").size();
    ASSERT_TRUE(session.Keys({"alt+d", "t"}, window));
    EXPECT_EQ(AwaitNoteOns(session.MidiLogPath(), "USB MIDI", before, scale.size()), scale);

    // Config > Exit, then File > Exit.
    ASSERT_TRUE(session.Keys({"alt+c", "x"}, window));
    ASSERT_TRUE(session.WaitForWindowGone(window));
    ASSERT_TRUE(session.Keys({"alt+f", "Up", "Return"}));
    ASSERT_TRUE(session.WaitForExit(15000)) << "File > Exit did not end the program";

    // The next start opens the song on the kept default device: it plays there.
    ASSERT_TRUE(session.Start(cantrix, midi)) << session.Error().toStdString();
    ASSERT_FALSE(session.SettledPicture().isNull());
    ASSERT_TRUE(session.Keys({"space"}));
    EXPECT_FALSE(AwaitNoteOns(session.MidiLogPath(), "USB MIDI", 0, 1).empty());
    EXPECT_TRUE(NoteOnsTo(session.MidiLogPath(), "Loopback Synth").empty());
}

}  // namespace device_test_e2e
}  // namespace CX
