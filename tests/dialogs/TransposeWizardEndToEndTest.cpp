// The transpose wizard in the real program, by keyboard only: the typed
// command opens it, Return goes to the actual-pitches page, Alt+U chooses
// Up, Alt+P reaches the half-steps, 2 and Return finish. The song is saved
// and songtool's dump of the saved file shows every pitch two half-steps up
// and the key of D major; the program opens the saved song again.
#include <gtest/gtest.h>

#include <QString>
#include <QThread>

#include <vector>

#include "tests/edittools/ToolEndToEnd.h"

namespace CX::tooltest {
namespace transposewizarde2e {

TEST(TransposeWizardEndToEnd, UpTwoByKeyboardIsSavedAndOpensAgain) {
    const std::vector<int> pitches = {60, 62, 64, 65, 67, 69, 71, 72};
    CToolSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(QStringLiteral("scale"), pitches));
    if (IsSkipped()) return;
    CToolProgram& program = run.program;
    CEndToEndSession& session = run.Session();

    ASSERT_TRUE(session.Type("qtp"));
    ASSERT_FALSE(session.WaitForWindow("Transpose").isEmpty()) << "no transpose wizard";
    ASSERT_TRUE(session.Keys({"Return"}, "Transpose"));
    // A mnemonic clicks its radio button on a timer; let that click land
    // before the half-steps are typed, or it would arrive after them.
    ASSERT_TRUE(session.Keys({"alt+u"}, "Transpose"));
    QThread::msleep(1500);  // a loaded two-core machine needs more than half a second
    ASSERT_TRUE(session.Keys({"alt+p", "ctrl+a", "2", "Return"}, "Transpose"));
    ASSERT_TRUE(session.WaitForWindowGone("Transpose")) << "the wizard stayed open";
    // The view shows the raised notes once it has laid them out again.
    const CProgramGeometry g = program.WaitFor(
        [](const CProgramGeometry& g) { return !g.notes.empty() && g.notes.front().pitch == 62; });
    ASSERT_FALSE(g.notes.empty());
    EXPECT_EQ(g.notes.front().pitch, 62);

    ASSERT_TRUE(session.SaveAsProposed(run.saved)) << session.Error().toStdString();
    session.Stop();

    const QString dump = CEndToEndSession::SongToolDump(run.songtool, run.saved);
    for (size_t i = 0; i < pitches.size(); ++i)
        EXPECT_TRUE(dump.contains(QStringLiteral("[%1, %2,").arg(480 * int(i)).arg(pitches[i] + 2)))
            << "note " << i << "\n"
            << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"key\": 2"))) << dump.toStdString();
    EXPECT_FALSE(dump.contains(QStringLiteral("\"key\": 0"))) << dump.toStdString();
    ASSERT_TRUE(session.Start(run.cantrix, run.saved)) << session.Error().toStdString();
    EXPECT_EQ(62, program.WaitFor([](const CProgramGeometry& g) { return !g.notes.empty(); }).notes.front().pitch);
}

}  // namespace transposewizarde2e
}  // namespace CX::tooltest
