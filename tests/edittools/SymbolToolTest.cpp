// The symbol tool on a real score view: a click opens the symbol dialog (as a
// scripted seam) and adds the chosen glyph in one step; "Set Symbol" changes
// only the symbols of the selection.
#include <gtest/gtest.h>

#include "app/tools/SpanToolDialogs.h"
#include "app/tools/SymbolTool.h"
#include "scrivel/symbols/FreeText.h"
#include "tests/edittools/SpanToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// Puts a scripted function in place of the symbol dialog, so clicks and the "Set Symbol" command
// run without a window. The function takes its replies from the front of m_answers and logs what
// it was offered in m_opened; a test fills the answers before it acts and reads the log
// afterwards. The symbols, undo steps and song bytes then show what the tool did with the reply.
class SymbolToolTest : public spantest::SpanToolFixture {
protected:
    void SetUp() override {
        SpanToolFixture::SetUp();
        // The dialog answers from the script and records how it was opened.
        CSpanToolDialogs::Current().selectSymbol = [this](int& code, bool addMode) {
            // The code is logged before the answer overwrites it, so m_opened holds what the tool
            // offered, not what was chosen.
            m_opened.push_back({code, addMode});
            // An empty script acts as a cancelled dialog and leaves the code as it came.
            if (m_answers.empty()) return false;
            code = m_answers.front();
            m_answers.erase(m_answers.begin());
            // A negative answer also cancels: with {102, -1} the first opening chooses 102 and the
            // second returns false.
            return code >= 0;
        };
    }
    void TearDown() override {
        // The slot is shared and its function holds this fixture's pointer, so it is reset before
        // the fixture goes away.
        CSpanToolDialogs::Current() = CSpanToolDialogs();
        SpanToolFixture::TearDown();
    }
    CSymbolTool& Tool() { return ToolOf<CSymbolTool>(CToolMgr::kSymbol); }
    // Collects the symbols in the order of the page walk, without the sort by start place that
    // Marks does.
    std::vector<KE::CSymbol*> Symbols() {
        Settle();
        std::vector<KE::CSymbol*> out;
        KE::CDescendentIterator it;
        for (KE::COndrel* o = Page()->GetFirstDescendentOfClass(it, &KE::CSymbol::classCSymbol, true, 1, true); o;
             o = Page()->GetNextDescendent(it))
            if (auto* s = dynamic_cast<KE::CSymbol*>(o)) out.push_back(s);
        return out;
    }

    struct SOpened {
        int code;
        bool addMode;
    };
    std::vector<SOpened> m_opened;
    std::vector<int> m_answers;
};

TEST_F(SymbolToolTest, TheFirstAddOffersCode37AndTheNextTheLastChosen) {
    Use(CToolMgr::kSymbol, true);
    m_answers = {102, -1};
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(At(0, 480, -8));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].code, 37);
    EXPECT_TRUE(m_opened[0].addMode);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Symbol");
    ASSERT_EQ(Symbols().size(), 1u);
    EXPECT_EQ(Symbols()[0]->GetSymbolCode(), 102);
    EXPECT_FALSE(m_view->IsTextEditorActive());
    m_view->grab().toImage().save(test::OutputPath("symbol-tool-add.png"));
    ExpectUndoRedoExact(before);

    // Cancelled: nothing more.
    const Bytes withSymbol = SongBytes();
    Click(At(2, 0, -8));
    ASSERT_EQ(m_opened.size(), 2u);
    // The 102 chosen at the first click is offered again, in place of the starting 37.
    EXPECT_EQ(m_opened[1].code, 102);
    EXPECT_EQ(SongBytes(), withSymbol);
    EXPECT_EQ(Symbols().size(), 1u);
}

TEST_F(SymbolToolTest, SetSymbolChangesOnlyTheSymbolsOfAMixedSelection) {
    Use(CToolMgr::kSymbol, true);
    // One answer for each of the two clicks; with both symbols at 165, that is the code the later
    // "Set Symbol" opening must offer.
    m_answers = {165, 165};
    Click(At(0, 0, -8));
    Click(At(2, 0, -8));
    ASSERT_EQ(Symbols().size(), 2u);
    // A free text beside them.
    ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
    KE::CFreeText* text = KE::CFreeText::AddFreeText(Score(), Track(), KE::CLocation(1, KE::CSlice::FromTicks(0)),
                                                     false);
    ASSERT_NE(text, nullptr);
    text->SetText("dolce");
    // The set-up edit is closed before the bytes and steps are recorded, so the free text does not
    // count towards the step being tested.
    m_view->EditLink()->Cycle().EndEdit(-1, true);
    Settle();
    std::vector<KE::CSymbol*> symbols = Symbols();
    KE::CDescendentIterator it;
    auto* free = dynamic_cast<KE::CFreeText*>(
        Page()->GetFirstDescendentOfClass(it, &KE::CFreeText::classCFreeText, true, 1, true));
    ASSERT_NE(free, nullptr);
    Use(CToolMgr::kSymbol, false);
    // The free text stands between the two symbols, so the command has to pass over it and still
    // reach the second symbol.
    SelectMarks({symbols[0], free, symbols[1]});
    const std::string freeText = free->GetTextPtr();
    m_answers = {44};
    const Bytes before = SongBytes();
    const int steps = Steps();
    Tool().OnToolCommand(CSymbolTool::kSetSymbol);
    Settle();
    // Two openings came from the clicks, so the command asked once for the whole selection, and
    // one answer of 44 serves both symbols.
    ASSERT_EQ(m_opened.size(), 3u);
    EXPECT_EQ(m_opened[2].code, 165);
    EXPECT_FALSE(m_opened[2].addMode);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Set Symbol");
    for (KE::CSymbol* s : Symbols()) EXPECT_EQ(s->GetSymbolCode(), 44);
    auto* after = dynamic_cast<KE::CFreeText*>(
        Page()->GetFirstDescendentOfClass(it, &KE::CFreeText::classCFreeText, true, 1, true));
    ASSERT_NE(after, nullptr);
    // The text is found again on the page and compared with a copy made before the command.
    EXPECT_EQ(after->GetTextPtr(), freeText);
    ExpectUndoRedoExact(before);
}

TEST_F(SymbolToolTest, SetSymbolInAnAddModeOnlyExplains) {
    Use(CToolMgr::kSymbol, true);
    const int steps = Steps();
    Tool().OnToolCommand(CSymbolTool::kSetSymbol);
    // In add mode the command shows a message and opens no dialog, so neither the script nor the
    // undo list is touched.
    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(m_prompt->Prompts().size(), 1u);
    EXPECT_TRUE(
        m_prompt->Prompts()[0].text.startsWith("In Add Mode, click mouse in score to add a music symbol.  You"));
    EXPECT_EQ(Steps(), steps);
}

}  // namespace
}  // namespace CX
