// Choosing tools as a user does, with the program's tools: palette letters
// typed in the score view reach the palette in either mouse mode, a letter
// typed again moves on to the next tool that shares it, and a click in
// select mode selects the sign under it with that sign's own tool.
#include <gtest/gtest.h>

#include <QTest>

#include "app/shell/PaletteMgr.h"
#include "app/shell/ThreeLevelPalette.h"
#include "app/tools/SignToolDialogs.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolGeometryFile.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/Tie.h"
#include "tests/edittools/BarToolFixture.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace toolchoicetest {

// C D E F tied over the barline into a half, a quarter rest, a quarter; then
// a measure of quarters.
class ToolChoiceTest : public bartest::BarToolFixture {
protected:
    void SetUp() override {
        BarToolFixture::SetUp();
        CSignToolDialogs::Current() = CSignToolDialogs();
        const QString path = signtest::WriteNotes(QStringLiteral("tool-choice"), {{60, 0, 480},
                                                                                  {62, 480, 480},
                                                                                  {64, 960, 480},
                                                                                  {65, 1440, 960},
                                                                                  {67, 2880, 480},
                                                                                  {60, 3840, 480},
                                                                                  {62, 4320, 480},
                                                                                  {64, 4800, 480},
                                                                                  {65, 5280, 480}});
        m_tools.reset();
        delete m_child;
        OpenSong(path);
        MakeTools(&MakeProgramTool);
        m_view->setFocus();
    }
    void TearDown() override {
        CSignToolDialogs::Current() = CSignToolDialogs();
        BarToolFixture::TearDown();
    }

    CPaletteMgr& Palette() { return *m_frame.PaletteManager(); }
    QString CurrentName() const {
        CTool* tool = m_tools->GetCurrentTool();
        return tool ? tool->GetName(false) : QString();
    }
    QString ActiveName() const {
        CTool* tool = m_tools->GetActiveTool();
        return tool ? tool->GetName(false) : QString();
    }
    // A character as the keyboard types it (Shift with capitals).
    void TypeChar(char c) {
        const bool upper = c >= 'A' && c <= 'Z';
        QTest::keyClick(m_view, c, upper ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    std::vector<CToolGeometryFile::SSign> SignsOf(const QString& kind) {
        Settle();
        std::vector<CToolGeometryFile::SSign> found;
        for (const auto& s : CToolGeometryFile::Signs(*m_view))
            if (s.kind == kind) found.push_back(s);
        return found;
    }
    // The note head laid out at the place.
    QPoint HeadPoint(long measure, long ticks) {
        Settle();
        for (const auto& h : CToolGeometryFile::NoteHeads(*m_view))
            if (h.measure == measure && h.ticks == ticks) return h.center;
        ADD_FAILURE() << "no note head at " << measure << ":" << ticks;
        return {};
    }
    // Clicks the sign in select mode; the tool input then goes to.
    QString ClickSign(const CToolGeometryFile::SSign& sign, const CRuntimeClass* expected) {
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, sign.center);
        QCoreApplication::processEvents();
        KE::POSITION pos = nullptr;
        KE::COndrel* first = Score().GetFirstSelected(pos);
        EXPECT_EQ(Score().GetSelectionCount(), 1) << sign.kind.toStdString();
        EXPECT_TRUE(first && first->GetRuntimeClass() == expected)
            << sign.kind.toStdString() << " selected "
            << (first ? first->GetRuntimeClass()->m_lpszClassName : "nothing");
        return ActiveName();
    }
};

TEST_F(ToolChoiceTest, PaletteLettersReachThePaletteAndRepeatsCycleInBothModes) {
    struct Step {
        char key;
        int toolbar;
        const char* tool;
    };
    // R: rests and rehearsal marks; C: chord names and clefs; | barline and
    // rebar by the context rule; the others once.
    const Step steps[] = {
        {'R', 1709, "Rest"},  {'R', 1613, "Rehearsal Mark"}, {'R', 1709, "Rest"}, {'C', 1717, "Chord Name"},
        {'C', 300, "Clef"},   {'C', 1717, "Chord Name"},     {'C', 300, "Clef"},  {'T', 317, "Tie"},
        {'A', 305, "Accent"}, {'K', 314, "Key Signature"},   {'M', 313, "Meter"}, {'|', 1603, "Barline"},
        {'|', 1795, "Rebar"}, {'D', 318, "Dynamic Mark"},    {'N', 128, "Note"},
    };
    for (const bool addMode : {false, true}) {
        SCOPED_TRACE(addMode ? "add mode" : "select mode");
        // The note palette with nothing selected starts adding notes: the
        // mode is set after it.
        ASSERT_TRUE(Palette().SwitchCommand(CPaletteMgr::kNoteTool));
        if (addMode)
            m_tools->MouseModes().OnAddMode();
        else
            m_tools->MouseModes().OnSelectMode();
        for (const Step& s : steps) {
            if (s.key == 'N') {
                EXPECT_EQ(m_tools->MouseModes().IsAddMode(), addMode) << "a palette key keeps the mouse mode";
            }
            TypeChar(s.key);
            EXPECT_EQ(Palette().CurrentTool(), s.toolbar) << s.key;
            EXPECT_EQ(CurrentName(), QString::fromLatin1(s.tool)) << s.key;
            if (addMode) {
                EXPECT_EQ(ActiveName(), QString::fromLatin1(s.tool)) << s.key;
            }
        }
        // N with nothing selected starts note entry.
        EXPECT_TRUE(m_tools->MouseModes().IsAddMode()) << "N starts adding notes";
    }
}

TEST_F(ToolChoiceTest, AClickInSelectModeSelectsTheSignWithItsOwnTool) {
    // An accent by keyboard on the selected D, a dynamic by a click in add mode.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, HeadPoint(0, 480));
    Settle();
    ASSERT_EQ(ActiveName(), QStringLiteral("Note"));
    TypeChar('A');
    EXPECT_EQ(ActiveName(), QStringLiteral("Accent"));
    TypeChar('>');
    ASSERT_EQ(UndoName(), "Add Accent");
    // Choosing dynamics ends the accents' filter: a click selects rests and ties again.
    TypeChar('D');
    EXPECT_EQ(m_tools->NoteSelectionFilter(), CToolMgr::kFilterNone);
    m_tools->MouseModes().OnAddMode();
    ASSERT_EQ(ActiveName(), QStringLiteral("Dynamic Mark"));
    m_tools->GetActiveTool()->OnToolCommand(34761);  // mf
    ClickAt(2, 960);
    ASSERT_EQ(UndoName(), "Add Dynamic Mark");
    m_tools->MouseModes().OnSelectMode();
    Score().ClearSelection(false);

    struct Case {
        const char* kind;
        const CRuntimeClass* cls;
        const char* tool;
    } cases[] = {
        {"Clef", &KE::CClef::classCClef, "Clef"},
        {"Tie", &KE::CTie::classCTie, "Tie"},
        {"Meter", &KE::CMeter::classCMeter, "Meter"},
        {"Barline", &KE::CBarline::classCBarline, "Barline"},
        {"Rest", &KE::CRest::classCRest, "Rest"},
        {"Articulation", &KE::CArticulation::classCArticulation, "Accent"},
        {"DynamicMark", &KE::CDynamicMark::classCDynamicMark, "Dynamic Mark"},
    };
    for (const Case& c : cases) {
        const auto signs = SignsOf(QString::fromLatin1(c.kind));
        ASSERT_FALSE(signs.empty()) << "no " << c.kind << " on the page";
        EXPECT_EQ(ClickSign(signs.front(), c.cls), QString::fromLatin1(c.tool)) << c.kind;
    }
    // Note heads stay what a click on them selects.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, HeadPoint(2, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Score().GetSelectionCount(), 1);
    EXPECT_EQ(ActiveName(), QStringLiteral("Note"));
}

TEST_F(ToolChoiceTest, AClickSelectingAnotherToolsSignShowsThatToolsPalettePage) {
    ASSERT_EQ(Palette().CurrentTool(), CPaletteMgr::kNoteTool);
    ASSERT_NE(m_frame.Palette(), nullptr);
    struct Case {
        const char* kind;
        const char* tool;
        int toolbar;
    } cases[] = {{"Clef", "Clef", 300}, {"Meter", "Meter", 313}, {"Tie", "Tie", 317}, {"Rest", "Rest", 1709}};
    for (const Case& c : cases) {
        const auto signs = SignsOf(QString::fromLatin1(c.kind));
        ASSERT_FALSE(signs.empty()) << c.kind;
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, signs.front().center);
        QCoreApplication::processEvents();
        EXPECT_EQ(CurrentName(), QString::fromLatin1(c.tool)) << c.kind;
        EXPECT_EQ(Palette().CurrentTool(), c.toolbar) << c.kind;
        // The palette's own tab and button follow, and the mode stays.
        int firstLevel = 0, shown = 0;
        m_frame.Palette()->GetCurrentBarIds(firstLevel, shown);
        EXPECT_EQ(shown, c.toolbar) << c.kind;
        EXPECT_TRUE(m_tools->MouseModes().IsSelectMode()) << c.kind;
    }
    // A note head goes back to the note page; empty paper leaves the page as it is.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, HeadPoint(2, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Palette().CurrentTool(), CPaletteMgr::kNoteTool);
    const auto clefs = SignsOf(QStringLiteral("Clef"));
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, clefs.front().center);
    QCoreApplication::processEvents();
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Score().GetSelectionCount(), 0);
    EXPECT_EQ(Palette().CurrentTool(), 300);
}

TEST_F(ToolChoiceTest, APaletteKeyChoosesItsOwnToolAndAddsWhenItTakesTheSelection) {
    // A selected clef is the clef tool's; typing R makes the rest tool
    // current and the palette show it, not the clef tool with the rest
    // palette, and select mode stays.
    const auto clefs = SignsOf(QStringLiteral("Clef"));
    ASSERT_FALSE(clefs.empty());
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, clefs.front().center);
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveName(), QStringLiteral("Clef"));
    TypeChar('R');
    EXPECT_EQ(Palette().CurrentTool(), 1709);
    EXPECT_EQ(CurrentName(), QStringLiteral("Rest"));
    EXPECT_TRUE(m_tools->MouseModes().IsSelectMode());

    // The tool that takes the selection chosen on the palette: its clicks add from now on.
    const auto meters = SignsOf(QStringLiteral("Meter"));
    ASSERT_FALSE(meters.empty());
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, meters.front().center);
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveName(), QStringLiteral("Meter"));
    // The click showed the meter page; with another page shown, M chooses meters.
    Palette().SetCurrentCommand(CPaletteMgr::kNoteTool);
    TypeChar('M');
    EXPECT_EQ(Palette().CurrentTool(), 313);
    EXPECT_TRUE(m_tools->MouseModes().IsAddMode());
    EXPECT_EQ(ActiveName(), QStringLiteral("Meter"));
}

}  // namespace toolchoicetest
}  // namespace CX
