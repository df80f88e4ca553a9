// The edit tools' seams answered by the program's dialogs: each tool opens
// its real dialog, driven offscreen, and makes its edit from the answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/dialogs/BracketStaffGroupNameDlg.h"
#include "app/dialogs/ClefDlg.h"
#include "app/dialogs/DynamicMarkDlg.h"
#include "app/dialogs/EndingDlg.h"
#include "app/dialogs/MeterDlg.h"
#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/NoteVelocityConstantDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RangeValueDlgs.h"
#include "app/tools/BarlineTool.h"
#include "app/tools/BracketTool.h"
#include "app/tools/ClefTool.h"
#include "app/tools/DynamicMarkTool.h"
#include "app/tools/LayoutTool.h"
#include "app/tools/MeterTool.h"
#include "app/tools/NoteToolDialogs.h"
#include "app/tools/SignToolDialogs.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/symbols/DynamicMark.h"
#include "tests/edittools/BarToolFixture.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace tooldialogsfilltest {

// Runs `act` on the modal dialog of type Dialog once it is open (typed
// commands may let the event loop run before the tool opens it); any other
// dialog, or one still open after `act`, is failed and closed so that the
// test cannot hang.
template <class Dialog>
void WhenToolDialogOpens(std::function<void(Dialog&)> act) {
    // Arm this before the action that opens the dialog: the modal dialog holds that action up, and
    // only a timer running in its event loop can still reach it. The timer belongs to qApp and
    // deletes itself, so it outlives this call.
    auto* poll = new QTimer(qApp);
    // Shared because the lambda is copied into the connection and runs after this function has
    // returned.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Keeps polling while nothing is modal, for at most 5000 ms. After that modal is still
        // null, the cast below gives null too, and the missing dialog is reported as a failure.
        if (!modal && !waited->hasExpired(5000)) return;
        // Deletion is deferred because the timer owns the connection holding this running lambda
        // and its captures. Stopping it as well keeps it from firing again if act lets events run.
        poll->deleteLater();
        poll->stop();
        auto* dialog = dynamic_cast<Dialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "expected dialog not open";
            // Rejecting a wrong dialog ends its modal loop, so the action that opened it can
            // return and the test goes on to its own checks.
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
            return;
        }
        act(*dialog);
        // accept() hides a dialog, so one that is still visible has refused its input or was not
        // closed by act.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not close";
            dialog->reject();
        }
    });
    // With an interval of 0 the timer fires on each pass of the event loop, including the loop
    // that a modal dialog runs for itself.
    poll->start(0);
}

class ToolDialogsFillTest : public bartest::BarToolFixture {
protected:
    void SetUp() override {
        // The base fixture comes first; the dialog set it leaves in m_dialogs is then filled with
        // the program's dialogs.
        BarToolFixture::SetUp();
        FillBarToolDialogs(m_dialogs);
    }
};

TEST_F(ToolDialogsFillTest, MeterClickSetsTheMeterChosenInTheDialog) {
    Choose<CMeterTool>(CToolMgr::kMeter, true);
    QString opened;
    WhenToolDialogOpens<CMeterDlg>([&](CMeterDlg& dialog) {
        // Read before anything is changed, so this is the measure the tool proposed for the click.
        opened = dialog.FromEdit()->text();
        // 3/4, the first radio of a 1440-tick measure.
        for (int choice = 0; choice < CMeterDlg::kChoiceCount; ++choice)
            if (choice != CMeterDlg::kOtherChoice && CMeterDlg::MeterOfChoice(choice).GetMeasureTicks() == 1440) {
                // The radio is found by measure length, so the test does not depend on the order
                // of the choices. The "other" choice is skipped before MeterOfChoice is asked
                // about it.
                dialog.MeterRadio(choice)->click();
                break;
            }
        dialog.accept();
    });
    ClickAt(4, 480);
    EXPECT_EQ(opened, "5") << "measure index 4 shows as its number";
    EXPECT_EQ(UndoName(), "Set Time Signature");
    // A quarter is 480 ticks, so 3/4 gives 3 x 480 = 1440. Measure 3, just before the click, keeps
    // 4 x 480 = 1920, which shows that the change starts at the clicked measure.
    EXPECT_EQ(Conductor().GetMeter(4).GetMeasureTicks(), 1440);
    EXPECT_EQ(Conductor().GetMeter(3).GetMeasureTicks(), 1920);
}

TEST_F(ToolDialogsFillTest, ClefInForceOffersTheClefDialog) {
    Choose<CClefTool>(CToolMgr::kClef, true);
    int preset = -1;
    WhenToolDialogOpens<CClefDlg>([&](CClefDlg& dialog) {
        // Taken before the spin moves, so it holds the clef the dialog opened with; the starting
        // -1 remains if the dialog does not open.
        preset = dialog.ClefCode();
        // The spin counts in positions and not in clef codes, so the code is converted first.
        dialog.Spin()->setValue(ClefSpin::PositionOf(KE::kClefAlto));
        dialog.accept();
    });
    ClickAt(2, 480);
    EXPECT_EQ(preset, KE::kClefTreble);
    EXPECT_EQ(UndoName(), "Set Clef");
    // Read at tick 480, the same place as the click, because the clef is asked for at a point
    // inside the measure.
    EXPECT_EQ(TrackMeasure(2)->GetClefAt(KE::CSlice::FromTicks(480), true), KE::kClefAlto);
}

TEST_F(ToolDialogsFillTest, EndingNumbersComeFromTheEndingDialog) {
    CBarlineTool& tool = Choose<CBarlineTool>(CToolMgr::kBarline, true);
    // Both commands go to the tool before the click, since the click acts on what the tool has
    // been told to place.
    tool.OnToolCommand(CBarlineTool::kCmdEndRepeat);
    tool.OnToolCommand(CBarlineTool::kCmdEnding);
    WhenToolDialogOpens<CEndingDlg>([](CEndingDlg& dialog) {
        dialog.NumberBox(1)->setChecked(true);
        dialog.NumberBox(3)->setChecked(true);
        dialog.accept();
    });
    ClickAt(5, 0);
    EXPECT_EQ(UndoName(), "Add Ending Number");
    // Each ending number n is bit n - 1 of the mask: boxes 1 and 3 give 1 + 4 = 5.
    EXPECT_EQ(Conductor().GetMeasureAt(5)->GetEndingMask(), 5);
}

TEST_F(ToolDialogsFillTest, BarsPerLineAndDefaultLayoutTakeTheRegionDialogs) {
    CLayoutTool& tool = Choose<CLayoutTool>(CToolMgr::kLayout, false);
    // Measures are entered by number, while the checks below use indexes from 0. Four bars per
    // line over 1 to 12 puts line starts at indexes 4 and 8.
    WhenToolDialogOpens<CBarsPerLineDlg>([](CBarsPerLineDlg& dialog) {
        dialog.FromMeasureEdit()->setText(QStringLiteral("1"));
        dialog.ToMeasureEdit()->setText(QStringLiteral("12"));
        dialog.BarsEdit()->setText(QStringLiteral("4"));
        dialog.accept();
    });
    ASSERT_TRUE(tool.BarsPerLine());
    EXPECT_EQ(UndoName(), "Number of Bars Per Line");
    // Looks the item up without creating one, so checking the layout does not alter it. A null
    // result means the measure has no layout item for the current staff arrangement.
    auto item = [&](long measure) {
        return Conductor()
            .GetMeasureAt(int(measure))
            ->FindLayoutItem(Song().GetCurrentStaffArrangement(), KE::CreateMissing::No, nullptr);
    };
    for (long m : {4L, 8L}) {
        ASSERT_NE(item(m), nullptr) << m;
        EXPECT_NE(item(m)->GetSystemBreak(), 0) << m;
    }
    // Index 5 lies inside a line, so a break here would mean that the tool broke at more than
    // every fourth bar.
    EXPECT_EQ(item(5)->GetSystemBreak(), 0);

    m_tools->MouseModes().OnAddMode();
    WhenToolDialogOpens<CLayoutDefaultDlg>([](CLayoutDefaultDlg& dialog) {
        dialog.FromMeasureEdit()->setText(QStringLiteral("1"));
        dialog.ToMeasureEdit()->setText(QStringLiteral("12"));
        dialog.accept();
    });
    ASSERT_TRUE(tool.DefaultLayout());
    EXPECT_EQ(UndoName(), "Set Layout Default");
    // A measure without a layout item and one whose break is 0 both count as having no forced
    // break.
    EXPECT_TRUE(item(4) == nullptr || item(4)->GetSystemBreak() == 0);
}

TEST_F(ToolDialogsFillTest, DynamicAndBracketPropertiesComeFromTheirDialogs) {
    CDynamicMarkTool& dynamics = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    // The click in add mode places the mark that the rest of the test edits; the tool then goes to
    // select mode and Settle runs before the mark is looked up.
    ClickAt(1, 0);
    m_tools->MouseModes().OnSelectMode();
    Settle();
    KE::CDynamicMark* mark = KE::CDynamicMark::FindDynamicMark(Score(), Track(), 1, KE::CSlice::FromTicks(0));
    ASSERT_NE(mark, nullptr);
    // The old selection is cleared first, so EditSelection works on this mark alone.
    Score().ClearSelection(false);
    Score().SelectObject(mark, 1);
    // Picks a type that differs from the mark's present one: the first radio's code, or the
    // second's if the mark already has the first. Without this the dialog could confirm the old
    // type and the check would prove nothing.
    const int type = CDynamicMarkDlg::TypeCodeOf(0) == int(mark->GetType()) ? CDynamicMarkDlg::TypeCodeOf(1)
                                                                            : CDynamicMarkDlg::TypeCodeOf(0);
    WhenToolDialogOpens<CDynamicMarkDlg>([type](CDynamicMarkDlg& dialog) {
        // The type is a code, so it is turned back into the index of its radio.
        dialog.TypeRadio(CDynamicMarkDlg::TypeIndexOf(type))->click();
        dialog.accept();
    });
    dynamics.EditSelection();
    EXPECT_EQ(UndoName(), "Set Dynamic");
    Settle();
    // Looked up again, so the check does not rely on the edit having kept the same object alive.
    mark = KE::CDynamicMark::FindDynamicMark(Score(), Track(), 1, KE::CSlice::FromTicks(0));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(int(mark->GetType()), type);

    CBracketTool& brackets = Choose<CBracketTool>(CToolMgr::kBracket, true);
    ClickAt(1, 480);
    m_tools->MouseModes().OnSelectMode();
    Settle();
    KE::CSystem* system = Page()->GetTopSystem();
    ASSERT_TRUE(system->GetBrackets() && !system->GetBrackets()->IsEmpty());
    // The assertion above guards front(), which must not be called on an empty list.
    KE::CBracket* bracket = system->GetBrackets()->GetBrackets().front();
    Score().ClearSelection(false);
    Score().SelectObject(bracket, 1);
    WhenToolDialogOpens<CBracketStaffGroupNameDlg>([](CBracketStaffGroupNameDlg& dialog) {
        dialog.NameEdit()->setText(QStringLiteral("Strings"));
        dialog.AbbreviationEdit()->setText(QStringLiteral("Str."));
        dialog.accept();
    });
    ASSERT_TRUE(brackets.EditGroupNames());
    EXPECT_EQ(UndoName(), "Set Bracket Staff Group Name");
    KE::CEngraveBracket* stored = nullptr;
    // The names are checked in the engrave list and not on the selected layout bracket, which
    // shows that the edit reached the stored data.
    KE::CEngraveBracketList* list = KE::CEngraveBracketList::GetOfMeasure(nullptr, Conductor(), 0, false);
    // A missing list skips the loop and leaves stored null, which the assertion below reports.
    // With several brackets starting on this track, the last one is kept.
    for (KE::CEngraveBracket* b = list ? list->GetFirst() : nullptr; b; b = b->GetNext())
        if (b->GetFirstTrack() == Track()) stored = b;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetLongGroupName(), "Strings");
    EXPECT_EQ(stored->GetShortGroupName(), "Str.");
}

TEST_F(ToolDialogsFillTest, ScaleMeterTakesTheTwoNoteValues) {
    CMeterTool& tool = Choose<CMeterTool>(CToolMgr::kMeter, false);
    WhenToolDialogOpens<CScaleMeterDlg>([](CScaleMeterDlg& dialog) {
        dialog.FromSpin()->setValue(2);
        dialog.ToSpin()->setValue(1);
        // Spin value 2 stands for 480 ticks and 1 for 240, so this scales from one note value to
        // another half as long.
        EXPECT_EQ(dialog.FromTicks(), 480);
        EXPECT_EQ(dialog.ToTicks(), 240);
        dialog.accept();
    });
    EXPECT_FALSE(tool.ScaleMeter().isEmpty());

    // Cancel writes nothing.
    WhenToolDialogOpens<CScaleMeterDlg>([](CScaleMeterDlg& dialog) { dialog.reject(); });
    // An empty result is how a cancelled dialog shows; the accepted one above gave a result that
    // was not empty.
    EXPECT_TRUE(tool.ScaleMeter().isEmpty());
}

// The sign and note tools' slots are the program's own sets: each test puts
// them back as it found them.
class ToolDialogsFillSignTest : public signtest::SignToolFixture {
protected:
    void SetUp() override {
        SignToolFixture::SetUp();
        // The sets are copied before they are filled; the other way round, TearDown would put the
        // filled sets back and later tests would get real dialogs.
        m_savedSigns = CSignToolDialogs::Current();
        m_savedNotes = CNoteToolDialogs::Current();
        FillSignToolDialogs(CSignToolDialogs::Current());
        FillNoteToolDialogs(CNoteToolDialogs::Current());
    }
    void TearDown() override {
        // Current() gives the set itself, so assigning to it restores the slots. This is done
        // before the base fixture is taken down.
        CSignToolDialogs::Current() = m_savedSigns;
        CNoteToolDialogs::Current() = m_savedNotes;
        SignToolFixture::TearDown();
    }
    CSignToolDialogs m_savedSigns;
    CNoteToolDialogs m_savedNotes;
};

TEST_F(ToolDialogsFillSignTest, TranscribeGraceNotesAsksTheRegionDialog) {
    KE::CTrack* shown = nullptr;
    WhenToolDialogOpens<CTranscribeGraceNotesDlg>([&](CTranscribeGraceNotesDlg& dialog) {
        dialog.accept();
        // Read after accept(), while the dialog still exists; the pointer to the staff is kept for
        // the check outside.
        shown = dialog.FromStaff();
    });
    Use(CToolMgr::kGraceNote, true);
    Type("tgn");
    EXPECT_EQ(shown, Track());
    EXPECT_EQ(UndoName(), "Transcribe Grace Notes");
}

TEST_F(ToolDialogsFillSignTest, NoteVelocityDialogSetsTheSelectedNotes) {
    // Heads are named by measure, tick and pitch: two notes in measure 0, at ticks 0 and 480.
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    // Tells the tools about the new selection before the command arrives.
    m_tools->NotifySelectionChanged();
    WhenToolDialogOpens<CNoteVelocityConstantDlg>([](CNoteVelocityConstantDlg& dialog) {
        dialog.VelocityEdit()->setText(QStringLiteral("70"));
        dialog.accept();
    });
    m_frame.OnCmdMsg(41026);
    Settle();
    EXPECT_EQ(UndoName(), "Set Note Velocity");
    // Both heads are looked up afresh after Settle; both must have 70, so changing only the first
    // selected note would fail.
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 70);
    EXPECT_EQ(Head(0, 480, 62)->GetVelocity(), 70);
}

}  // namespace tooldialogsfilltest
}  // namespace CX
