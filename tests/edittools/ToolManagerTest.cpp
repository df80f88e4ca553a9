// The tool manager's tools and lookups, and the mouse modes, on a frame
// holding one score view.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/tools/NoObjectSelectedTool.h"
#include "tests/edittools/ToolFixture.h"

namespace CX::tooltest {
namespace {

class ToolManagerTest : public CToolFixture {};

TEST_F(ToolManagerTest, ThirtyToolsInCreationOrderAndLookupsByCommand) {
    const std::vector<CTool*>& list = tools->Tools();
    ASSERT_EQ(size_t(CToolMgr::kToolCount), list.size());
    const std::vector<QString> names = {"Graph",
                                        "Note",
                                        "Rest",
                                        "Beam",
                                        "Tie",
                                        "Object",
                                        "Key Signature",
                                        "Clef",
                                        "Page Layout",
                                        "Accent",
                                        "Grace",
                                        "Ornament",
                                        "Barline",
                                        "Rebar",
                                        "Bracket",
                                        "Chord Name",
                                        "Crescendo",
                                        "Pedal",
                                        "Octave",
                                        "Line",
                                        "Slur",
                                        "Dynamic Mark",
                                        "Instrument Sound Change",
                                        "Lyric",
                                        "Meter",
                                        "Page Text",
                                        "Rehearsal Mark",
                                        "Rest",
                                        "Text",
                                        "Symbol"};
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(names[i], list[i]->GetName(false)) << i;
    // The rest command finds the first rest tool; an unknown one the fallback tool.
    EXPECT_EQ(tools->Tool(CToolMgr::kRest), tools->FindToolByCommand(42248));
    EXPECT_NE(tools->Tool(CToolMgr::kSecondRest), tools->FindToolByCommand(42248));
    CTool* unknown = tools->FindToolByCommand(12345);
    EXPECT_EQ(static_cast<CTool*>(tools->NoObjectTool()), unknown);
    EXPECT_EQ(QStringLiteral("&Object"), unknown->GetName(true));
    EXPECT_EQ(tools->NoteTool(), tools->GetCurrentTool());
}

}  // namespace
}  // namespace CX::tooltest
