/*
 * Checks small dialogs that edit one object's properties: dynamic marks, ending numbers, lyric
 * alignment and note velocity, as well as the spin control that steps through a table. The dialogs
 * get plain values and no song, and the results are read back through their accessors. Static
 * mapping functions are tested with tables of cases. Refusals are seen through a scripted prompt,
 * which must exist before the dialog is accepted.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/DynamicMarkDlg.h"
#include "app/dialogs/EndingDlg.h"
#include "app/dialogs/LyricAlignmentDlg.h"
#include "app/dialogs/NoteVelocityConstantDlg.h"
#include "app/dialogs/TickSpin.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

TEST(ObjectPropertyDlg, DynamicMarkCodesMapToRadiosAndBack) {
    struct SCase {
        int code;
        int index;
    };
    // Codes 1 to 16 map to one less, while 18 closes the gap and becomes 16. Codes 17 and 0 have
    // no radio and give -1.
    for (const SCase c : {SCase{1, 0}, SCase{16, 15}, SCase{17, -1}, SCase{18, 16}, SCase{0, -1}})
        EXPECT_EQ(CDynamicMarkDlg::TypeIndexOf(c.code), c.index) << c.code;
    CDynamicMarkDlg unknown(17, 3, nullptr);
    for (int i = 0; i < CDynamicMarkDlg::kTypeCount; ++i) EXPECT_FALSE(unknown.TypeRadio(i)->isChecked()) << i;
    // Position codes count from 1 and radios from 0, so code 3 checks radio 2 and radio 4 gives
    // code 5.
    EXPECT_TRUE(unknown.PositionRadio(2)->isChecked());
    EXPECT_EQ(unknown.TypeCode(), 17) << "no radio chosen keeps the code";
    unknown.TypeRadio(16)->click();
    unknown.PositionRadio(4)->click();
    EXPECT_EQ(unknown.TypeCode(), 18) << "dim";
    EXPECT_EQ(unknown.PositionCode(), 5);
}

TEST(ObjectPropertyDlg, EndingNumbersFollowTheBoxesAndNoneIsRefused) {
    CScriptedPrompt prompt;
    CEndingDlg dialog(12, 1, 0, 0, nullptr);
    dialog.show();
    // Boxes are numbered from 1, like the endings they stand for.
    QTest::mouseClick(dialog.NumberBox(1), Qt::LeftButton);
    QTest::mouseClick(dialog.NumberBox(3), Qt::LeftButton);
    EXPECT_EQ(dialog.NumbersLabel()->text(), QStringLiteral("1, 3"));
    dialog.ClosedRadio()->click();
    dialog.LengthEdit()->setText(QStringLiteral("2"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Ending n sets bit n - 1, so 1 and 3 make 1 + 4 = 5.
    EXPECT_EQ(dialog.Mask(), 5u);
    EXPECT_EQ(dialog.Length(), 2);
    EXPECT_EQ(dialog.LineEnd(), 1);
    EXPECT_TRUE(prompt.Prompts().empty());

    // Starts with mask 2, which is ending 2 alone, so one click on its box leaves nothing
    // selected.
    CEndingDlg none(3, 1, 1, 2, nullptr);
    none.show();
    EXPECT_EQ(none.NumbersLabel()->text(), QStringLiteral("2"));
    QTest::mouseClick(none.NumberBox(2), Qt::LeftButton);
    EXPECT_TRUE(none.NumbersLabel()->text().isEmpty());
    none.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, QStringLiteral("At least one ending number must be selected."));
    EXPECT_TRUE(none.isVisible());
    // The mask still holds the starting value although the box is clear: results are taken over
    // when the dialog is accepted, not while boxes are clicked.
    EXPECT_EQ(none.Mask(), 2u) << "nothing taken from a refused dialog";
}

TEST(ObjectPropertyDlg, LyricLimitsStepThroughTheTableAndTypedOnesFindTheirPlace) {
    CLyricAlignmentDlg dialog;
    dialog.show();
    CTickSpin* left = dialog.LeftSpin();
    EXPECT_EQ(left->Edit()->text(), QStringLiteral("240"));
    EXPECT_EQ(left->Position(), 3) << "on the 240 step";
    left->Edit()->setFocus();
    left->Edit()->selectAll();
    QTest::keyClicks(left->Edit(), QStringLiteral("100"));
    // Return commits the typed text, and the position is looked up from it.
    QTest::keyClick(left->Edit(), Qt::Key_Return);
    EXPECT_EQ(left->Position(), 2) << "100 stands for a note of 120";
    left->UpButton()->click();
    // Stepping starts from the position found for 100, so one step up lands on 240 and not on a
    // sum.
    EXPECT_EQ(left->Value(), 240);
    left->UpButton()->click();
    left->UpButton()->click();
    // Two more clicks, but the table ends at 480, so the second one changes nothing.
    EXPECT_EQ(left->Value(), 480) << "the last step stays";
    struct SCase {
        int limit;
        int position;
        int note;
    };
    // The limit is matched to a note length and to a step separately: 10 stands for a note of 15
    // yet shares position 0 with 7, which stands for none. 2000 falls on the last step and on
    // 1920.
    for (const SCase c : {SCase{7, 0, 0}, SCase{10, 0, 15}, SCase{100, 2, 120}, SCase{2000, 4, 1920}}) {
        EXPECT_EQ(CLyricAlignmentDlg::PositionForLimit(c.limit), c.position) << c.limit;
        EXPECT_EQ(CLyricAlignmentDlg::NoteForLimit(c.limit), c.note) << c.limit;
    }
    dialog.RightSpin()->DownButton()->click();
    dialog.accept();
    EXPECT_EQ(dialog.Left(), 480);
    // The two sides step independently: right moves down to 120 while left keeps 480.
    EXPECT_EQ(dialog.Right(), 120);
}

TEST(ObjectPropertyDlg, VelocityIsCheckedAgainstTheMidiRange) {
    CScriptedPrompt prompt;
    CNoteVelocityConstantDlg dialog(64, false, nullptr);
    dialog.show();
    // Above the range, below it and not a number. The last one gets a message of its own.
    for (const char* bad : {"128", "-1", "loud"}) {
        dialog.VelocityEdit()->setText(QString::fromLatin1(bad));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << bad;
    }
    ASSERT_EQ(prompt.Prompts().size(), 3u);
    EXPECT_EQ(prompt.Prompts()[0].text, QStringLiteral("Please enter an integer between 0 and 127."));
    EXPECT_EQ(prompt.Prompts()[2].text, QStringLiteral("Please enter an integer."));
    // Three refusals leave the starting velocity in place.
    EXPECT_EQ(dialog.Velocity(), 64);
    dialog.VelocityEdit()->setText(QStringLiteral("127"));
    dialog.UseForNewNotesBox()->click();
    dialog.accept();
    EXPECT_EQ(dialog.Velocity(), 127);
    EXPECT_TRUE(dialog.UseForNewNotes());
}

TEST(ObjectPropertyDlg, TickSpinStepsOnlyInsideItsTable) {
    struct SCase {
        int position, delta, count, next;
    };
    // A step that would leave 0 to count - 1 gives -1: 4 + 1 = 5 is outside a table of 5, while 9
    // - 1 = 8 is inside one of 10.
    for (const SCase c :
         {SCase{2, 1, 5, 3}, SCase{4, 1, 5, -1}, SCase{0, -1, 5, -1}, SCase{0, -1, 10, -1}, SCase{9, -1, 10, 8}})
        EXPECT_EQ(CTickSpin::NextPosition(c.position, c.delta, c.count), c.next);
}

}  // namespace
}  // namespace CX
