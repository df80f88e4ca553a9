/*
 * Checks the dialogs that collect one setting for all staves: volume, pan, show or hide, mute,
 * channels and device. A test opens a dialog, checks what it starts with, changes a control and
 * reads the choice back through the dialog's getters. Refused input is seen through the recorded
 * prompts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/dialogs/AllStavesDlgs.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/StaffSetupSong.h"

namespace {

using namespace CX;

TEST(AllStavesDlgs, LevelsOpenOnTheirDefaultsAndRefuse128) {
    CScriptedPrompt prompt;
    CAssignVolumeAllTracksDlg volume;
    CAssignPanAllTracksDlg pan;
    EXPECT_EQ(volume.Edit()->text(), "127");
    EXPECT_EQ(pan.Edit()->text(), "64");
    // Both level dialogs share a base class, so one loop covers them: 128 is one past the top and
    // is refused, 0 is the lowest value accepted.
    for (CAssignLevelAllTracksDlg* dialog : std::initializer_list<CAssignLevelAllTracksDlg*>{&volume, &pan}) {
        dialog->Edit()->setText("128");
        dialog->accept();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        dialog->Edit()->setText("0");
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->Value(), 0);
    }
    // One prompt for each refused 128; accepting 0 adds none.
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Please enter an integer between 0 and 127.");
}

TEST(AllStavesDlgs, ChoicesAndTheirDefaults) {
    CAssignShowAllTracksDlg show;
    EXPECT_EQ(show.Choice(), 0);
    show.HideRadio()->setChecked(true);
    EXPECT_EQ(show.Choice(), 1);
    CAssignMuteAllTracksDlg mute;
    EXPECT_FALSE(mute.Mute());
    CAssignChannelAllTracksDlg channels(nullptr);
    EXPECT_TRUE(channels.LeaveDrums());
    EXPECT_EQ(show.windowTitle(), "Assign Show / Hide to All Staves");
    EXPECT_EQ(channels.windowTitle(), "Reassign Channels to Staves");
}

TEST(AllStavesDlgs, DeviceDialogOffersConnectedDevicesAndTheirBanks) {
    staffsetuptest::SStaffSetupWorld w(1);
    CDeviceAllTracksDlg nothing(w.config);
    ASSERT_EQ(nothing.DeviceList()->count(), 1);
    // The device is offered but not chosen, and without a choice there are no banks to list.
    EXPECT_EQ(nothing.DeviceList()->currentIndex(), -1);
    EXPECT_EQ(nothing.BankList()->count(), 0);
    // OK is allowed with nothing chosen and yields empty names.
    nothing.accept();
    EXPECT_TRUE(nothing.DeviceName().isEmpty());
    EXPECT_TRUE(nothing.BankName().isEmpty());

    CDeviceAllTracksDlg chosen(w.config);
    // Choosing the device fills the bank list and selects its first bank, so the second bank can
    // be picked only after this.
    chosen.DeviceList()->setCurrentIndex(0);
    ASSERT_EQ(chosen.BankList()->count(), 2);
    EXPECT_EQ(chosen.BankList()->currentText(), "General MIDI");
    chosen.BankList()->setCurrentIndex(1);
    chosen.accept();
    EXPECT_EQ(chosen.DeviceName(), "Synth");
    EXPECT_EQ(chosen.BankName(), "Kits");
}

}  // namespace
