// The sign-family factory makes the six sign tools under their names, and a
// page with a rest, a tie, an accent, a trill and beams made by the tools
// draws (written to a picture for a person to look at).
#include <gtest/gtest.h>

#include <QImage>

#include "app/tools/AccentTool.h"
#include "app/tools/OrnamentTool.h"
#include "app/tools/RestTool.h"
#include "app/tools/TieTool.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

// Opens a short one-track song, asks the tool manager for each sign tool, then drives four of them
// with clicks on a real view and grabs the view as a picture. SongPath runs inside the fixture's
// SetUp, so the notes listed there fix every measure, tick and pitch the tests look up.
class SignToolFactoryTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        std::vector<signtest::SNote> notes = {{60, 0, 480}, {60, 480, 480}, {64, 960, 480}, {67, 1440, 480}};
        // Eight 240-tick notes fill measure 1, from tick 1920 to 3840, with pitches falling from
        // 72 to 65. Notes stay in start order because WriteNotes stores each start as an unsigned
        // gap from the previous end.
        for (int i = 0; i < 8; ++i) notes.push_back({72 - i, 1920 + 240L * i, 240});
        notes.push_back({65, 3840, 480});
        return signtest::WriteNotes(QStringLiteral("sign-factory"), notes);
    }
};

TEST_F(SignToolFactoryTest, MakesTheSixSignTools) {
    const struct {
        CToolMgr::EKind kind;
        const char* name;
        int command;
    } kinds[] = {{CToolMgr::kRest, "Rest", 42248},     {CToolMgr::kGraceNote, "Grace", 42242},
                 {CToolMgr::kTie, "Tie", 42245},       {CToolMgr::kBeam, "Beam", 42246},
                 {CToolMgr::kAccent, "Accent", 42247}, {CToolMgr::kOrnament, "Ornament", 42241}};
    for (const auto& k : kinds) {
        CTool* tool = m_tools->Tool(k.kind);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetName(false), k.name);
        EXPECT_EQ(tool->GetCommandId(), k.command);
        EXPECT_FALSE(tool->GetMenuItems().empty()) << k.name;
        EXPECT_NE(tool->GetTypedCommands(), nullptr) << k.name;
    }
    EXPECT_TRUE(CSignToolDialogs::Current().ornamentAccidental == nullptr) << "tests start with unset slots";
}

TEST_F(SignToolFactoryTest, APageWithTheSignsDraws) {
    Use(CToolMgr::kTie, true);
    Click(CentreOf(Head(0, 480, 60)));
    Use(CToolMgr::kAccent, true);
    Click(CentreOf(Head(0, 960, 64)));
    Use(CToolMgr::kOrnament, true);
    Click(CentreOf(Head(0, 1440, 67)));
    Use(CToolMgr::kRest, true);
    Type("8");
    Click(At(1, 480, 4));
    // The click was on the second C, but the tie is looked for leaving the first one.
    ASSERT_NE(Head(0, 0, 60)->GetTieOut(), nullptr);
    ASSERT_NE(ChordAt(0, 960)->GetArticulation(), nullptr);
    ASSERT_NE(ChordAt(0, 1440)->GetOrnament(), nullptr);
    // RestAt casts the first chord found in voices 0 to 2, so a note still found first at this
    // place gives null.
    ASSERT_NE(RestAt(1, 480), nullptr);
    m_view->repaint();
    const QImage image = m_view->grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + "/sign-tools-page.png";
    ASSERT_TRUE(image.save(path));
    // Every second pixel in both directions is sampled, and one darker than mid grey adds 1.
    int ink = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 100) << "the page draws";
}

}  // namespace
}  // namespace CX
