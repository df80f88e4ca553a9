// The real program under a real X server with the loopback ports: the device
// window opened by its quick command plays the built-in test song to the
// selected device's port, as the program's message log shows.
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

}  // namespace device_test_e2e
}  // namespace CX
