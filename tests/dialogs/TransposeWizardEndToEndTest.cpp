// The transpose wizard in the real program, by keyboard only: the typed
// command opens it, Return goes to the actual-pitches page, Alt+U chooses
// Up, Alt+P reaches the half-steps, 2 and Return finish. The song is saved
// and songtool's dump of the saved file shows every pitch two half-steps up
// and the key of D major; the program opens the saved song again.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "tests/edittools/ToolEndToEnd.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {
namespace transposewizarde2e {

QString writeScale(const QString& path, const std::vector<int>& pitches) {
    QByteArray track;
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    for (int pitch : pitches) {
        test::AppendVarLen(track, 0);
        track.append('\x90').append(char(pitch)).append('\x50');
        test::AppendVarLen(track, 480);
        track.append('\x80').append(char(pitch)).append('\x40');
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

TEST(TransposeWizardEndToEnd, UpTwoByKeyboardIsSavedAndOpensAgain) {
    CToolProgram program;
    CEndToEndSession& session = program.Session();
    const QString cantrix = CToolProgram::Built("../app/cantrix");
    const QString songtool = CToolProgram::Built("../tools/songtool");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    if (!QFileInfo(songtool).isExecutable()) GTEST_SKIP() << "songtool is not built";
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    const std::vector<int> pitches = {60, 62, 64, 65, 67, 69, 71, 72};
    const QString midi = writeScale(session.TempPath("scale.mid"), pitches);
    const QString saved = session.TempPath("scale.ond");
    ASSERT_TRUE(session.Start(cantrix, midi)) << session.Error().toStdString();
    ASSERT_EQ(
        pitches.size(),
        program.WaitFor([&](const CProgramGeometry& g) { return g.notes.size() == pitches.size(); }).notes.size());

    ASSERT_TRUE(session.Type("qtp"));
    ASSERT_FALSE(session.WaitForWindow("Transpose").isEmpty()) << "no transpose wizard";
    ASSERT_TRUE(session.Keys({"Return"}, "Transpose"));
    ASSERT_TRUE(session.Keys({"alt+u", "alt+p", "ctrl+a", "2", "Return"}, "Transpose"));
    ASSERT_TRUE(session.WaitForWindowGone("Transpose")) << "the wizard stayed open";
    // The view shows the raised notes once it has laid them out again.
    const CProgramGeometry g = program.WaitFor(
        [](const CProgramGeometry& g) { return !g.notes.empty() && g.notes.front().pitch == 62; });
    ASSERT_FALSE(g.notes.empty());
    EXPECT_EQ(g.notes.front().pitch, 62);

    ASSERT_TRUE(session.Keys({"alt+f", "a"}));
    ASSERT_FALSE(session.WaitForWindow("Save As").isEmpty()) << "no Save As dialog";
    ASSERT_TRUE(session.Keys({"Return"}, "Save As"));
    ASSERT_TRUE(session.WaitForWindowGone("Save As"));
    for (int i = 0; i < 100 && !QFileInfo::exists(saved); ++i) QThread::msleep(100);
    session.Stop();
    ASSERT_TRUE(QFileInfo::exists(saved)) << session.Output().toStdString();

    const QString dump = CEndToEndSession::SongToolDump(songtool, saved);
    for (size_t i = 0; i < pitches.size(); ++i)
        EXPECT_TRUE(dump.contains(QStringLiteral("[%1, %2,").arg(480 * int(i)).arg(pitches[i] + 2)))
            << "note " << i << "\n"
            << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"key\": 2"))) << dump.toStdString();
    EXPECT_FALSE(dump.contains(QStringLiteral("\"key\": 0"))) << dump.toStdString();
    ASSERT_TRUE(session.Start(cantrix, saved)) << session.Error().toStdString();
    EXPECT_EQ(62, program.WaitFor([](const CProgramGeometry& g) { return !g.notes.empty(); }).notes.front().pitch);
}

}  // namespace transposewizarde2e
}  // namespace CX::tooltest
