/*
 * Drives the range dialogs without showing them: a test types into the fields, calls accept and
 * then reads either the resulting locations and values or the message of the refusal. Refusals
 * land in a CScriptedPrompt, which has to exist before accept is called and keeps the messages in
 * order. Measures given to At count from 0, while the fields show them from 1, and the end of a
 * range is the barline after its last tick.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QComboBox>

#include "app/dialogs/RangeDlgBase.h"
#include "app/dialogs/RangeValueDlgs.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::regiondialogstest {
namespace {

// A plain range dialog with both staff combos and beats and ticks.
std::unique_ptr<CRangeDlg> MakeRange(KE::CSong& song, const KE::CLocation& from, const KE::CLocation& to,
                                     KE::CTrack* fromStaff = nullptr, KE::CTrack* toStaff = nullptr,
                                     bool staves = false) {
    // One flag serves both combos, so a dialog has the two of them or neither.
    return std::make_unique<CRangeDlg>(2036, &song, staves, staves, fromStaff, toStaff, from, to, true);
}

// A meter and the beat and tick the To fields should show for a range that ends on a barline.
struct SEndCase {
    int numerator, denominator;
    int beat, tick;
};

TEST(RangeDlgBase, ToAtABarlineShowsTheLastTickBeforeItAndReadsBackUnchanged) {
    // A quarter has 480 ticks, so the last tick of a 4/4 measure is beat 4, tick 479. In 6/8 a
    // beat is a dotted quarter of 720 ticks, which gives beat 2, tick 719.
    for (const SEndCase c : {SEndCase{4, 4, 4, 479}, SEndCase{6, 8, 2, 719}}) {
        SCOPED_TRACE(c.numerator);
        auto song = MakeSong(KE::CMeterDef(c.numerator, c.denominator), 10);
        auto dialog = MakeRange(*song, At(2), At(5));
        // At(5) is the start of the sixth measure; one tick earlier lies in the fifth, so the
        // field shows 5. From is not moved back, so At(2) shows as measure 3, beat 1.
        EXPECT_EQ(dialog->ToMeasureEdit()->text(), "5");
        EXPECT_EQ(dialog->ToBeatEdit()->text(), QString::number(c.beat));
        EXPECT_EQ(dialog->ToTickEdit()->text(), QString::number(c.tick));
        EXPECT_EQ(dialog->FromMeasureEdit()->text(), "3");
        EXPECT_EQ(dialog->FromBeatEdit()->text(), "1");
        dialog->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        // Reading back undoes the step, so accepting untouched fields does not shorten the range
        // by a tick.
        EXPECT_EQ(dialog->ToLocation(), At(5));
        EXPECT_EQ(dialog->FromLocation(), At(2));
    }
}

TEST(RangeDlgBase, RefusalsComeInOrderAndKeepTheDialogOpen) {
    auto song = MakeSong(KE::CMeterDef(4, 4), 10);
    CScriptedPrompt prompt;
    auto dialog = MakeRange(*song, At(2), At(5));
    // Beat 0 is refused before the reversed range is looked at.
    Type(dialog->FromMeasureEdit(), "9");
    Type(dialog->ToBeatEdit(), "0");
    dialog->accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CRangeDlg::kBeatMessage);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // With the beat mended the next check is reached: From in measure 9 lies after To in measure
    // 5.
    Type(dialog->ToBeatEdit(), "1");
    dialog->accept();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[1].text, CRangeDlg::kOrderMessage);
    Type(dialog->FromTickEdit(), "x");
    dialog->accept();
    // The range is still reversed at this point, so this message shows that the numbers are read
    // before the order is checked.
    EXPECT_EQ(prompt.Prompts().back().text, "Please enter an integer.");
    // A refused entry stays in its field for the user to correct.
    EXPECT_EQ(dialog->FromTickEdit()->text(), "x");
    // Equal positions pass.
    Type(dialog->FromMeasureEdit(), "3");
    Type(dialog->FromTickEdit(), "0");
    Type(dialog->ToMeasureEdit(), "3");
    Type(dialog->ToTickEdit(), "0");
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // To now stands on beat 1, tick 0 and is read as typed; the step to the barline is not applied
    // there, or the two would differ.
    EXPECT_EQ(dialog->FromLocation(), dialog->ToLocation());
}

TEST(RangeDlgBase, StaffCombosOfferShownStavesOnlyAndSwapAToAboveTheFrom) {
    std::vector<KE::CTrack*> tracks;
    // One value for each staff. The staves given 0 are offered in the combos, the first and the
    // fourth; those given 1 and 2 are left out.
    auto song = MakeSong(KE::CMeterDef(4, 4), 4, {0, 1, 2, 0}, &tracks);
    CScriptedPrompt prompt;
    // From is the lower staff and To the upper one, the wrong way round on purpose.
    auto dialog = MakeRange(*song, At(0), At(2), tracks[3], tracks[0], true);
    QComboBox* from = dialog->FromStaffCombo();
    // The combos are null in a dialog made without them, so this guards the calls below.
    ASSERT_TRUE(from && dialog->ToStaffCombo());
    ASSERT_EQ(from->count(), 2);
    EXPECT_EQ(from->itemText(0), "Staff 1");
    EXPECT_EQ(from->itemText(1), "Staff 4");
    EXPECT_EQ(dialog->ToStaffCombo()->count(), 2);
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // Accepting put the upper staff first without a message.
    EXPECT_EQ(dialog->FromStaff(), tracks[0]);
    EXPECT_EQ(dialog->ToStaff(), tracks[3]);

    // Null tracks leave both combos without a choice. The From staff is asked for first, and the
    // To staff once From is chosen.
    auto unchosen = MakeRange(*song, At(0), At(2), nullptr, nullptr, true);
    unchosen->accept();
    EXPECT_EQ(prompt.Prompts().back().text, CRangeDlg::kStaffMessage);
    unchosen->FromStaffCombo()->setCurrentIndex(0);
    unchosen->accept();
    EXPECT_EQ(prompt.Prompts().back().text, CRangeDlg::kToStaffMessage);
    EXPECT_NE(unchosen->result(), QDialog::Accepted);
}

TEST(RangeDlgBase, WholeSongConstructorEndsOnTheLastTick) {
    std::vector<KE::CTrack*> tracks;
    auto song = MakeSong(KE::CMeterDef(3, 4), 6, {0}, &tracks);
    // Without locations the range covers the whole song: six measures of 3/4 end on measure 6,
    // beat 3, tick 479, which reads back as the barline At(6).
    CRangeDlg dialog(1794, song.get(), tracks[0]);
    EXPECT_EQ(dialog.FromMeasureEdit()->text(), "1");
    EXPECT_EQ(dialog.ToMeasureEdit()->text(), "6");
    EXPECT_EQ(dialog.ToBeatEdit()->text(), "3");
    EXPECT_EQ(dialog.ToTickEdit()->text(), "479");
    dialog.accept();
    EXPECT_EQ(dialog.ToLocation(), At(6));
}

// A pan value and the side and magnitude it splits into. Right is pan less 63, so 127 gives 64;
// left is 63 less pan, so 0 gives 63. The centre value 63 counts as left 0.
struct SPanCase {
    int pan;
    bool right;
    int magnitude;
};

TEST(RangeDlgBase, PanShowsSideAndMagnitudeAndReadsBack) {
    for (const SPanCase c : {SPanCase{64, true, 1}, SPanCase{63, false, 0}, SPanCase{0, false, 63},
                             SPanCase{127, true, 64}, SPanCase{126, true, 63}}) {
        SCOPED_TRACE(c.pan);
        bool right = false;
        // Starts at a value that no case expects, so a split that leaves it unset is noticed.
        int magnitude = -1;
        CPanDlg::SplitPan(c.pan, right, magnitude);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(magnitude, c.magnitude);
        EXPECT_EQ(CPanDlg::JoinPan(right, magnitude), c.pan);
    }
    std::vector<KE::CTrack*> tracks;
    auto song = MakeSong(KE::CMeterDef(4, 4), 4, {0}, &tracks);
    CScriptedPrompt prompt;
    CPanDlg dialog(song.get(), tracks[0], At(0), At(2), 127);
    EXPECT_EQ(dialog.InitialEdit()->text(), "64");
    EXPECT_TRUE(dialog.InitialRight()->isChecked());
    // Typing an ending switches to "different"; Left 64 is out of range.
    QTest::keyClicks(dialog.EndingEdit(), "4");
    EXPECT_TRUE(dialog.DifferentRadio()->isChecked());
    Type(dialog.EndingEdit(), "64");
    dialog.accept();
    // The limit depends on the side: left ends at 63, while right goes to 64, as the initial value
    // shows.
    EXPECT_EQ(prompt.Prompts().back().text, "Please enter an integer between 0 and 63.");
    Type(dialog.EndingEdit(), "63");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.InitialPan(), 127);
    // Left 63 joins to 0, the lowest pan.
    EXPECT_EQ(dialog.EndingPan(), 0);
    EXPECT_TRUE(dialog.EndingDifferent());
}

TEST(RangeDlgBase, ValueDialogsCheckTheirRanges) {
    std::vector<KE::CTrack*> tracks;
    auto song = MakeSong(KE::CMeterDef(4, 4), 4, {0}, &tracks);
    CScriptedPrompt prompt;
    CVolumeDlg volume(song.get(), tracks[0], At(0), At(2), 100);
    Type(volume.InitialEdit(), "0");
    volume.accept();
    EXPECT_EQ(prompt.Prompts().back().text, "Please enter an integer between 1 and 127.");
    Type(volume.InitialEdit(), "127");
    volume.accept();
    EXPECT_EQ(volume.result(), QDialog::Accepted);
    EXPECT_EQ(volume.InitialValue(), 127);
    // Nothing was typed into the ending field, so the ending is not marked as different.
    EXPECT_FALSE(volume.EndingDifferent());

    // Controller 3 has no name known to the dialog, while controller 1, modulation, does.
    CGenericControllerValueDlg unknown(song.get(), tracks[0], At(0), At(2), 3, 0);
    EXPECT_FALSE(unknown.IsKnownController());
    CGenericControllerValueDlg modulation(song.get(), tracks[0], At(0), At(2), 1, 0);
    EXPECT_TRUE(modulation.IsKnownController());
    EXPECT_TRUE(modulation.windowTitle().startsWith("Set "));

    CLayoutDefaultDlg layout(song.get(), At(3));
    // Clears the kinds first, so that the mask below depends on the one box checked next.
    layout.SelectAllKinds(false);
    layout.KindCheck(1)->setChecked(true);
    layout.accept();
    ASSERT_EQ(layout.result(), QDialog::Accepted);
    // Kind 1 sets bit 1, which is 0x02. The high byte stays set even though the kinds were
    // cleared.
    EXPECT_EQ(layout.KindsMask(), 0xFF02u);
    // The range ends on the barline At(3), so the last measure it covers is shown, the third.
    EXPECT_EQ(layout.ToMeasureEdit()->text(), "3");
}

}  // namespace
}  // namespace CX::regiondialogstest
