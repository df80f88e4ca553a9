// The tools in the real program: a click on a note head selects it, Del
// deletes it as one step, Ctrl+Z brings it back, and Enter and Esc switch
// the mouse mode, all at points the program reports.
#include <gtest/gtest.h>

#include "tests/edittools/ToolEndToEnd.h"
#include "tests/edittools/ToolFixture.h"

namespace CX::tooltest {
namespace {

TEST(ToolEndToEnd, ClickDeleteUndoAndModesInTheProgram) {
    const QString cantrix = CToolProgram::Built("../app/cantrix");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    CToolProgram program;
    CEndToEndSession& session = program.Session();
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    const QString song = WriteSong(QStringLiteral("tool-end-to-end"), {60, 62, 64, 65, 67, 69, 71, 72});
    ASSERT_TRUE(session.Start(cantrix, song)) << session.Error().toStdString();

    CProgramGeometry g = program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 8; });
    ASSERT_EQ(8u, g.notes.size());
    EXPECT_EQ(0, g.mode);
    const CProgramGeometry::SNote* d = g.Note(0, 480);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(62, d->pitch);

    ASSERT_TRUE(session.Click(d->at));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.selected == 1; });
    ASSERT_EQ(1, g.selected);
    EXPECT_EQ(QStringLiteral("Note"), g.tool);

    ASSERT_TRUE(session.Keys({"Delete"}));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 7 && g.selected == 0; });
    ASSERT_EQ(7u, g.notes.size());
    for (const auto& note : g.notes) EXPECT_NE(62, note.pitch);

    ASSERT_TRUE(session.Keys({"ctrl+z"}));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 8; });
    ASSERT_EQ(8u, g.notes.size());
    ASSERT_NE(nullptr, g.Note(0, 480));
    EXPECT_EQ(62, g.Note(0, 480)->pitch);

    // Esc empties the selection and, in select mode, enters add mode; Enter
    // leaves it again; a right click toggles.
    // A timed message left by the edits may take the first Esc.
    ASSERT_TRUE(session.Keys({"Escape"}));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.mode == 1; }, 3000);
    if (g.mode != 1) {
        ASSERT_TRUE(session.Keys({"Escape"}));
        g = program.WaitFor([](const CProgramGeometry& g) { return g.mode == 1; });
    }
    EXPECT_EQ(1, g.mode);
    EXPECT_EQ(0, g.selected);
    ASSERT_TRUE(session.Keys({"Return"}));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.mode == 0; });
    EXPECT_EQ(0, g.mode);
    ASSERT_FALSE(g.measures.empty());
    ASSERT_TRUE(session.Click(g.StaffPoint(1, 4, g.measures.back().rect.center().x()), 3));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.mode == 1; });
    EXPECT_EQ(1, g.mode);
    const QImage picture = session.SettledPicture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(test::OutputPath(QStringLiteral("tools-end-to-end.png"))));
}

}  // namespace
}  // namespace CX::tooltest
