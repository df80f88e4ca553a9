// The page-text, instrument-sound-change and rehearsal-mark tools on a real
// score view: page texts only in page view, fields without the editor,
// anchoring by the clicked quarter and justifying twice; sound changes that
// need a device and go away on Cancel; rehearsal marks on the conductor.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/tools/InstrumentSoundChangeTool.h"
#include "app/tools/PageTextTool.h"
#include "app/tools/RehearsalMarkTool.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "tests/edittools/TextToolFixture.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace CX {
namespace {

using texttest::Bytes;

// Runs three tools through clicks, keys and commands on a score view and checks the result in the
// song model, the prompts and the undo list. A test usually picks a tool, takes the song bytes or
// step count, acts, and then compares. Device tests rely on a one-synth MIDI setup over a loopback
// port, which lives from SetUp to TearDown. Page-text tests call ShowPages first, which records
// the texts already on the page so that PageTexts returns just the later ones. Scripted dialog
// handlers and recorded prompts take the place of a user's answers.
class TextToolPlacesTest : public texttest::TextToolFixture {
protected:
    void SetUp() override {
        TextToolFixture::SetUp();
        // The port name has to equal the one given to OneSynthSetup below, because the name is
        // what joins the synth to this loopback output.
        m_loopback.AddOutput("Synth Port");
        auto setup = KE::test::OneSynthSetup("Synth Port", true);
        // The setup is moved into the manager on the next line, so its port system must be set
        // while this pointer still holds it.
        setup->SetPortSystem(&m_loopback);
        m_ports = KE::CMidiPortManager::CreateMidiPortManager(std::move(setup), &m_loopback);
    }
    void TearDown() override {
        TextToolFixture::TearDown();
        // The manager was given the address of m_loopback. Deleting it here, before the fixture's
        // members are destroyed, means the port system still exists while the manager goes down.
        KE::CMidiPortManager::DeleteMidiPortManager();
    }
    // Call this before a test adds a text: whatever is on the page at this moment counts as
    // imported and is hidden from PageTexts from then on. It returns void because the ASSERT
    // macros leave it with a plain return.
    void ShowPages() {
        // The false does not mean page view off; the assertion below expects page view to be on
        // after this call.
        m_view->SetPageView(false);
        Settle();
        ASSERT_TRUE(m_view->IsPageView());
        ASSERT_NE(Page(), nullptr);
        // The import puts its own title on page 1; the tests look only at the texts they add.
        for (KE::CPageText* t : AllPageTexts()) m_imported.push_back(t->GetEngravedPageText());
    }
    // A device point of the page at fractions of its width and height.
    QPoint PagePoint(double fx, double fy) {
        const QRect r = m_view->PageToDevice(
            QRect(int(Score().GetPageWidth() * fx), int(Score().GetPageHeight() * fy), 1, 1));
        return r.topLeft();
    }
    // Settles first so that the list comes from the current layout. The pointers belong to the
    // score, so ask again after an edit rather than keeping them.
    std::vector<KE::CPageText*> AllPageTexts() {
        Settle();
        std::vector<KE::CPageText*> out;
        for (KE::COndrel* o : Page()->GetPageTexts())
            if (auto* t = dynamic_cast<KE::CPageText*>(o)) out.push_back(t);
        return out;
    }
    // Filters AllPageTexts against m_imported by the address of the engraved text. Without
    // ShowPages the record is empty and the imported title would be returned too.
    std::vector<KE::CPageText*> PageTexts() {
        std::vector<KE::CPageText*> out;
        for (KE::CPageText* t : AllPageTexts())
            // By the engraved text: a page laid out again shows it anew.
            if (std::find(m_imported.begin(), m_imported.end(), t->GetEngravedPageText()) == m_imported.end())
                out.push_back(t);
        return out;
    }
    // Runs inside Prepare, ahead of the tests' byte snapshots, so the device name is already part
    // of the state that undo must restore. "Synth" is also the name the tests pass to FindDevice.
    void GiveTrackTheSynth() {
        Prepare([&] { Track()->SetOutputDeviceName(Song().GetUndoManager(), "Synth"); });
    }
    // Gives an empty string when nothing was prompted, so a missing message shows up as a failed
    // comparison instead of a call to back() on an empty list.
    QString LastPrompt() const { return m_prompt.Prompts().empty() ? QString() : m_prompt.Prompts().back().text; }

    KE::CLoopbackMidiPortSystem m_loopback;
    KE::CMidiPortManager* m_ports = nullptr;
    // Kept just for comparing addresses; nothing here reads through these pointers.
    std::vector<KE::CEngravePageTextLink*> m_imported;
};

// ---- page texts ----

TEST_F(TextToolPlacesTest, PageTextNeedsPageView) {
    Choose<CPageTextTool>(CToolMgr::kPageText, true);
    // Counted after the tool is chosen, so only the refused click could change the number.
    // ShowPages is deliberately not called in this test.
    const int steps = Steps();
    ClickAt(1, 0, -6);
    EXPECT_EQ(LastPrompt(), QStringLiteral("Use the View menu Page View command before adding page text."));
    EXPECT_EQ(Steps(), steps);
}

TEST_F(TextToolPlacesTest, APageFieldIsAddedWithoutTheEditor) {
    ShowPages();
    Choose<CPageTextTool>(CToolMgr::kPageText, true);
    const Bytes before = SongBytes();
    // The shortcut picks the field before the click. The click then stores the text "<page>" by
    // itself, which is why no editor opens and one undo step covers the whole action.
    Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ClickPoint(PagePoint(0.5, 0.05));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(UndoName(), "Add Page Text");
    std::vector<KE::CPageText*> texts = PageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front()->GetTextPtr(), "<page>");
    ExpectUndoRedoExact(before);
}

TEST_F(TextToolPlacesTest, TheClickedQuarterChoosesTheAnchors) {
    ShowPages();
    Choose<CPageTextTool>(CToolMgr::kPageText, true);
    // The point is right of and below the middle of the page, so the new text is expected to hang
    // from the bottom and right edges: both IsFromTop and IsFromLeft are false.
    ClickPoint(PagePoint(0.8, 0.9));
    ASSERT_NE(Editor(), nullptr);
    TypeInEditor(QStringLiteral("Footer"));
    std::vector<KE::CPageText*> texts = PageTexts();
    ASSERT_EQ(texts.size(), 1u);
    auto* engraved = dynamic_cast<KE::CEngravePageText*>(texts.front()->GetEngravedPageText());
    ASSERT_NE(engraved, nullptr);
    EXPECT_FALSE(engraved->IsFromTop());
    EXPECT_FALSE(engraved->IsFromLeft());
    EXPECT_EQ(texts.front()->GetTextPtr(), "Footer");
    // Adding and typing are one step.
    EXPECT_EQ(UndoName(), "Add Page Text");
}

TEST_F(TextToolPlacesTest, LeftPagesOnlyDoNotFitTheFirstPage) {
    ShowPages();
    CPageTextTool& tool = Choose<CPageTextTool>(CToolMgr::kPageText, true);
    // The command only changes which pages the next text is for. The mismatch is found at the
    // click, which must then prompt and add no step.
    tool.OnToolCommand(CPageTextTool::kCmdLeftPages);
    EXPECT_EQ(tool.pageSelection, CPageTextTool::kCmdLeftPages);
    const int steps = Steps();
    ClickPoint(PagePoint(0.3, 0.1));
    // Checks a part of the message, line break included, so the wording around it may vary.
    EXPECT_TRUE(LastPrompt().contains(QStringLiteral("does not match the settings for\nleft pages.")))
        << LastPrompt().toStdString();
    EXPECT_EQ(Steps(), steps);
}

TEST_F(TextToolPlacesTest, LeftJustifyTwicePlacesTheTextFreely) {
    ShowPages();
    CPageTextTool& tool = Choose<CPageTextTool>(CToolMgr::kPageText, true);
    tool.OnToolCommand(CPageTextTool::kCmdFieldTitle);
    ClickPoint(PagePoint(0.3, 0.1));
    ASSERT_EQ(PageTexts().size(), 1u);
    // Leaves add mode and selects the new text, so that the justify command has a text to work on.
    m_tools->MouseModes().OnSelectMode();
    Score().ClearSelection(false);
    Score().SelectObject(PageTexts().front(), 1);
    tool.OnToolCommand(CPageTextTool::kCmdLeftJustify);
    ASSERT_EQ(PageTexts().size(), 1u);
    EXPECT_EQ(PageTexts().front()->GetPageAlignment(), KE::kPageTextLeft);
    // The text is looked up and selected afresh, since the first command may have caused a new
    // layout and an older pointer could be out of date.
    Score().ClearSelection(false);
    Score().SelectObject(PageTexts().front(), 1);
    // Taken between the two commands, so undo must lead back to the left-justified text and not to
    // the one first placed.
    const Bytes before = SongBytes();
    tool.OnToolCommand(CPageTextTool::kCmdLeftJustify);
    EXPECT_EQ(UndoName(), "Left-Justify Page Text");
    // Justifying left a text that is already left-justified releases it: the alignment goes from
    // kPageTextLeft to kPageTextFree.
    EXPECT_EQ(PageTexts().front()->GetPageAlignment(), KE::kPageTextFree);
    ExpectUndoRedoExact(before);
}

TEST_F(TextToolPlacesTest, CtrlRightInTheEditorRightJustifiesTheText) {
    ShowPages();
    Choose<CPageTextTool>(CToolMgr::kPageText, true);
    ClickPoint(PagePoint(0.3, 0.1));
    CEditTextCtl* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // Types straight into the control and does not finish the edit, because the editor must still
    // be open to receive Ctrl+Right. That key has to close it, keep "Title" and justify, in that
    // order of effect.
    QTest::keyClicks(editor, QStringLiteral("Title"));
    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(UndoName(), "Right-Justify Page Text");
    ASSERT_EQ(PageTexts().size(), 1u);
    EXPECT_EQ(PageTexts().front()->GetTextPtr(), "Title");
    EXPECT_EQ(PageTexts().front()->GetPageAlignment(), KE::kPageTextRight);
}

// ---- instrument sound changes ----

TEST_F(TextToolPlacesTest, ASoundChangeWithoutADeviceWarnsAndLeavesNoStep) {
    // No device named "Nowhere" is set up, so the staff names an output that cannot be found.
    Prepare([&] { Track()->SetOutputDeviceName(Song().GetUndoManager(), "Nowhere"); });
    Choose<CInstrumentSoundChangeTool>(CToolMgr::kInstrumentSoundChange, true);
    bool opened = false;
    // Would accept the dialog and note that it appeared. The warning must come before the dialog,
    // so opened has to stay false.
    m_dialogs.soundChange = [&](SSoundChangeRequest&) { return opened = true; };
    const Bytes before = SongBytes();
    const int steps = Steps();
    ClickAt(2, 0);
    EXPECT_TRUE(LastPrompt().startsWith(QStringLiteral("An instrument sound for this staff cannot be added")));
    EXPECT_FALSE(opened);
    // The step count alone would miss a change made outside an undo step, so the bytes are
    // compared as well.
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(TextToolPlacesTest, CancelInTheSoundDialogRemovesTheChange) {
    GiveTrackTheSynth();
    Choose<CInstrumentSoundChangeTool>(CToolMgr::kInstrumentSoundChange, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    // No soundChange handler is set in this test, and that counts as Cancel. The change must be
    // gone from the very measure and tick that were clicked.
    ClickAt(2, 480);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(KE::CInstrumentSoundChange::FindInstrumentSoundChange(Score(), Track(), 2, KE::CSlice::FromTicks(480)),
              nullptr);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(TextToolPlacesTest, ASoundChangeAtTheStartSetsTheStaffsProgram) {
    GiveTrackTheSynth();
    Choose<CInstrumentSoundChangeTool>(CToolMgr::kInstrumentSoundChange, true);
    // Stands in for the dialog: the tool passes the staff's device in, and the handler writes the
    // chosen program and text back into the same request.
    m_dialogs.soundChange = [&](SSoundChangeRequest& request) {
        EXPECT_EQ(request.device, m_ports->GetConfigManager().GetCurrentConfig()->FindDevice("Synth"));
        request.program = 40;
        request.text = QStringLiteral("Violin");
        return true;
    };
    const Bytes before = SongBytes();
    ClickAt(0, 0);
    EXPECT_EQ(UndoName(), "Add Instrument Sound Change");
    auto* change = KE::CInstrumentSoundChange::FindInstrumentSoundChange(Score(), Track(), 0, KE::CSlice::FromTicks(0));
    ASSERT_NE(change, nullptr);
    // Starting from -1 shows that GetBankProgram really wrote the program, since -1 would fail the
    // comparison with 40.
    LONG bank = -1, program = -1;
    change->GetBankProgram(bank, program);
    EXPECT_EQ(program, 40);
    EXPECT_EQ(change->GetTextPtr(), "Violin");
    EXPECT_EQ(Track()->GetProgram(), 40);
    // Comes after the last read through change, because undo takes that object out of the score.
    // The song is left in the redone state, which the program check further down depends on.
    ExpectUndoRedoExact(before);

    // Later in the song the staff's own sound stays.
    ClickAt(3, 0);
    EXPECT_EQ(Track()->GetProgram(), 40);
    // The click in measure 3 was still answered with program 40 by the earlier handler, so it
    // could not show a difference. Answering 6 here does: a staff program of 40 afterwards proves
    // that a later change leaves it alone.
    m_dialogs.soundChange = [&](SSoundChangeRequest& request) {
        request.program = 6;
        return true;
    };
    ClickAt(4, 0);
    EXPECT_EQ(Track()->GetProgram(), 40);
}

TEST_F(TextToolPlacesTest, TheHoverBoxNamesUnknownBanksByController) {
    GiveTrackTheSynth();
    KE::CMidiDevice* synth = m_ports->GetConfigManager().GetCurrentConfig()->FindDevice("Synth");
    // The change is put straight into the score without the tool. An ASSERT inside the lambda ends
    // only the lambda, so the change is looked up and checked again outside.
    Prepare([&] {
        auto* change = KE::CInstrumentSoundChange::AddInstrumentSoundChange(Score(), Track(),
                                                                            KE::CLocation(1, KE::CSlice::FromTicks(0)));
        ASSERT_NE(change, nullptr);
        // Bank 128 is 1 * 128 + 0, shown as controller 0 = 1 and controller 32 = 0. Programs count
        // from 0 but are shown from 1, so 4 reads as "Patch: 5".
        change->SetBankProgram(128, 4);
    });
    auto* change = KE::CInstrumentSoundChange::FindInstrumentSoundChange(Score(), Track(), 1, KE::CSlice::FromTicks(0));
    ASSERT_NE(change, nullptr);
    QString first, second;
    CInstrumentSoundChangeTool::DescribeSound(*change, synth, first, second);
    EXPECT_EQ(first, QStringLiteral("Bank Select: Ctrl0=1 Ctrl32=0"));
    EXPECT_EQ(second, QStringLiteral("Patch: 5"));
    // Without a device the bank is not split into controllers and appears as the plain number.
    CInstrumentSoundChangeTool::DescribeSound(*change, nullptr, first, second);
    EXPECT_EQ(first, QStringLiteral("Bank Select: 128"));
}

// ---- rehearsal marks ----

TEST_F(TextToolPlacesTest, ARehearsalMarkGoesOnTheConductor) {
    Choose<CRehearsalMarkTool>(CToolMgr::kRehearsalMark, true);
    const Bytes before = SongBytes();
    ClickAt(2, 0);
    ASSERT_NE(Editor(), nullptr);
    TypeInEditor(QStringLiteral("A"));
    // Searched on the conductor although the click landed on the view of an ordinary score: a
    // rehearsal mark belongs to the whole song and not to a staff.
    KE::CRehearsalMark* mark = KE::CRehearsalMark::FindRehearsalMark(Score(), Song().GetConductor(), 2,
                                                                     KE::CSlice::FromTicks(0));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetTextPtr(), "A");
    EXPECT_EQ(mark->GetTrack(), Song().GetConductor());
    // Undo takes the text first, then the mark.
    EXPECT_EQ(UndoName(), "Edit Rehearsal Mark");
    // Unlike a page text, a mark and its typed text are two steps, so two undos are needed to get
    // back to the bytes taken before the click.
    UndoOnce();
    EXPECT_EQ(UndoName(), "Add Rehearsal Mark");
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(TextToolPlacesTest, AClickOnAMarksPlaceSelectsIt) {
    Choose<CRehearsalMarkTool>(CToolMgr::kRehearsalMark, true);
    ClickAt(2, 0);
    TypeInEditor(QStringLiteral("C"));
    // Counted once the first mark is complete, so the second click must neither add a mark nor
    // open a text edit.
    const int steps = Steps();
    ClickAt(2, 0);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Editor(), nullptr);
    ASSERT_EQ(Score().GetSelectionCount(), 1);
    KE::POSITION pos = nullptr;
    EXPECT_NE(dynamic_cast<KE::CRehearsalMark*>(Score().GetFirstSelected(pos)), nullptr);
}

TEST_F(TextToolPlacesTest, ShiftRightMovesASoundChangeToTheNextChord) {
    GiveTrackTheSynth();
    Prepare([&] {
        ASSERT_NE(KE::CInstrumentSoundChange::AddInstrumentSoundChange(Score(), Track(),
                                                                       KE::CLocation(1, KE::CSlice::FromTicks(0))),
                  nullptr);
    });
    Choose<CInstrumentSoundChangeTool>(CToolMgr::kInstrumentSoundChange, false);
    Score().ClearSelection(false);
    Score().SelectObject(
        KE::CInstrumentSoundChange::FindInstrumentSoundChange(Score(), Track(), 1, KE::CSlice::FromTicks(0)), 1);
    const Bytes before = SongBytes();
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(UndoName(), "Shift Instrument Sound Position");
    // Checking the old tick for nothing and tick 480 for a change shows that it was moved and not
    // copied.
    EXPECT_EQ(KE::CInstrumentSoundChange::FindInstrumentSoundChange(Score(), Track(), 1, KE::CSlice::FromTicks(0)),
              nullptr);
    EXPECT_NE(KE::CInstrumentSoundChange::FindInstrumentSoundChange(Score(), Track(), 1, KE::CSlice::FromTicks(480)),
              nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(TextToolPlacesTest, PagePictureWithTheTexts) {
    ShowPages();
    Choose<CPageTextTool>(CToolMgr::kPageText, true);
    ClickPoint(PagePoint(0.4, 0.04));
    TypeInEditor(QStringLiteral("Minuet in G"));
    Choose<CRehearsalMarkTool>(CToolMgr::kRehearsalMark, true);
    ClickAt(1, 0);
    TypeInEditor(QStringLiteral("B"));
    Choose<CTextTool>(CToolMgr::kText, true);
    ClickAt(2, 480, 10);
    TypeInEditor(QStringLiteral("dolce"));
    QImage image(850, 1100, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it needs a background before the page is drawn over
    // it.
    image.fill(Qt::white);
    QPainter painter(&image);
    CQVView::DrawScorePage(Score(), 0, painter, 100);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = QDir::temp().filePath(QStringLiteral("text-tools-page.png"));
    // Only the saving is checked. The picture goes to the temporary folder for a person to look
    // at, and each run replaces the last one.
    EXPECT_TRUE(image.save(path));
}

}  // namespace
}  // namespace CX
