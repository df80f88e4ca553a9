/*
 * Checks the editor for a bank's patch names: what it sends while the cursor moves, what OK
 * writes, and how its copy mode borrows names from another bank. Typed names live in the grid
 * until OK, when the bank's programs are renamed, created or deleted to match. Copy mode puts the
 * same dialog to a second use, so OK and Cancel there end the copy and not the dialog. Outgoing
 * messages go to a recording callback instead of a port.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <memory>
#include <vector>

#include "app/devicewindow/PatchNamesDlg.h"
#include "app/devicewindow/PatchesCtl.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

// Two devices of one set-up: the synth's bank is edited, the module's copied.
struct SPatchNamesSetUp {
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    // The later initialisers use the earlier members, so this order has to stay: manager, devices,
    // then banks. It also makes Synth entry 0 and Module entry 1 in the device list.
    KE::CMidiDevice* synth = KE::CMidiDevice::Create(manager->GetDevices(), "Synth", false);
    KE::CMidiDevice* module = KE::CMidiDevice::Create(manager->GetDevices(), "Module", false);
    // Bank number 130 needs both bank select bytes: 130 = 1 × 128 + 2, so the high part is 1 and
    // the low part 2.
    KE::CMidiBank* bank = synth->AddBank(130, "Main");
    KE::CMidiBank* other = module->AddBank(0, "Other");
    std::vector<DWORD> sent;

    SPatchNamesSetUp() {
        KE::CMidiProgram::Create(bank->GetPrograms(), 0, "Piano");
        KE::CMidiProgram* kit = KE::CMidiProgram::Create(bank->GetPrograms(), 35, "Kit");
        // Program 35 has a drum note as well as a name, so a test can tell a program that was
        // renamed from one that was deleted and created again.
        kit->GetDrumNotes()->InsertBefore(nullptr)->SetName("Kick");
        KE::CMidiProgram::Create(other->GetPrograms(), 0, "Organ");
        KE::CMidiProgram::Create(other->GetPrograms(), 1, "Strings");
    }
    void Record(CX::CPatchNamesDlg& dialog) {
        dialog.SetSendProc([this](KE::CMidiDevice&, DWORD message) { sent.push_back(message); });
    }
};

// Packs a short MIDI message with the status in the lowest byte. Controller 32 with value 2 on the
// first channel gives 0xB0 | 32 << 8 | 2 << 16 = 0x220B0.
DWORD patchNamesMessage(int status, int data1, int data2) { return DWORD(status | data1 << 8 | data2 << 16); }

TEST(PatchNamesDlg, EachArrowMoveSendsOneBankSelectAndOneProgramChange) {
    SPatchNamesSetUp s;
    CX::CPatchNamesDlg dialog(*s.bank);
    s.Record(dialog);
    CX::CPatchesCtl* grid = dialog.Grid();
    ASSERT_EQ(grid->GetCurrentPatch(), 0);
    EXPECT_TRUE(s.sent.empty());
    QTest::keyClick(grid, Qt::Key_Down);
    // "Normal": controllers 0 and 32 make the one bank select, then the program.
    EXPECT_EQ(s.sent, (std::vector<DWORD>{patchNamesMessage(0xB0, 0, 1), patchNamesMessage(0xB0, 32, 2),
                                          patchNamesMessage(0xC0, 1, 0)}));
    EXPECT_EQ(dialog.CurrentPatch(), 1);
    s.sent.clear();
    // The method is changed while the dialog is open, so it has to be looked up at each send. With
    // controller 0 alone, bank 130 goes out as 2, without its high part.
    s.synth->SetBankSelectMethod(KE::kBankSelectCtl0);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Up);
    // Patches run down the columns, so Right adds a whole column and Up takes one away. With 16
    // rows, patch 1 would go to 17 and then to 16. The bank select is repeated for each move
    // although the bank stays the same.
    const int right = 1 + grid->Rows();
    EXPECT_EQ(s.sent, (std::vector<DWORD>{patchNamesMessage(0xB0, 0, 2), patchNamesMessage(0xC0, right, 0),
                                          patchNamesMessage(0xB0, 0, 2), patchNamesMessage(0xC0, right - 1, 0)}));
}

TEST(PatchNamesDlg, SavingNamesKeepsDrumNotesAndDeletesClearedPrograms) {
    SPatchNamesSetUp s;
    CX::CPatchNamesDlg dialog(*s.bank);
    EXPECT_FALSE(dialog.DeviceCombo()->isEnabled());
    EXPECT_EQ(dialog.BankCombo()->currentText(), "Main");
    // The three edits cover the cases OK has to handle: a changed name on an existing program, an
    // emptied name, and a name where no program was.
    dialog.Grid()->SetPatchName(35, "Drum Kit");
    dialog.Grid()->SetPatchName(0, "");
    dialog.Grid()->SetPatchName(7, "Clav");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    KE::CMidiProgram* kit = s.bank->FindProgram(35);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetName(), "Drum Kit");
    ASSERT_TRUE(kit->HasDrumNotes());
    // The drum note is still there, so the program was renamed in place and not replaced.
    EXPECT_EQ(kit->GetDrumNotes()->GetFirst()->GetName(), "Kick");
    EXPECT_EQ(s.bank->FindProgram(0), nullptr);
    ASSERT_NE(s.bank->FindProgram(7), nullptr);
    EXPECT_EQ(s.bank->FindProgram(7)->GetName(), "Clav");
}

TEST(PatchNamesDlg, CancelledCopyRestoresTheBanksOwnNamesAndOkTwiceCopies) {
    SPatchNamesSetUp s;
    CX::CPatchNamesDlg dialog(*s.bank);
    // This name exists in the grid alone, so it can survive the cancelled copy only if the dialog
    // sets the names aside before showing another bank.
    dialog.Grid()->SetPatchName(5, "Typed");
    dialog.StartCopy();
    EXPECT_TRUE(dialog.IsCopyMode());
    EXPECT_EQ(dialog.windowTitle(), CX::CPatchNamesDlg::kCopyTitle);
    ASSERT_EQ(dialog.DeviceCombo()->count(), 2);
    EXPECT_TRUE(dialog.DeviceCombo()->isEnabled());
    dialog.DeviceCombo()->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test sends
    // the signal itself.
    emit dialog.DeviceCombo()->activated(1);
    EXPECT_EQ(dialog.BankCombo()->currentText(), "Other");
    EXPECT_EQ(dialog.Grid()->GetPatchName(0), "Organ");
    dialog.reject();
    EXPECT_FALSE(dialog.IsCopyMode());
    EXPECT_EQ(dialog.windowTitle(), CX::CPatchNamesDlg::kTitle);
    EXPECT_EQ(dialog.Grid()->GetPatchName(0), "Piano");
    EXPECT_EQ(dialog.Grid()->GetPatchName(5), "Typed");
    // Patch 1 showed Strings during the copy, so an empty name proves that nothing of the other
    // bank is left in the grid.
    EXPECT_EQ(dialog.Grid()->GetPatchName(1), "");
    EXPECT_EQ(s.bank->FindProgram(0)->GetName(), "Piano");

    dialog.StartCopy();
    dialog.DeviceCombo()->setCurrentIndex(1);
    emit dialog.DeviceCombo()->activated(1);
    // The first OK ends copy mode and writes the borrowed names into the bank at once, while the
    // dialog stays open. The second OK closes it.
    dialog.accept();
    EXPECT_FALSE(dialog.IsCopyMode());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.BankCombo()->currentText(), "Main");
    EXPECT_EQ(s.bank->FindProgram(1)->GetName(), "Strings");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(s.bank->FindProgram(0)->GetName(), "Organ");
    // The kit had no name in the other bank: it went, drum notes and all.
    EXPECT_EQ(s.bank->FindProgram(35), nullptr);
}

TEST(PatchNamesDlg, GeneralMidiFillsTheGridAndTheDefaultPatchsDrums) {
    SPatchNamesSetUp s;
    CX::CScriptedPrompt prompt;
    CX::CPatchNamesDlg dialog(*s.bank);
    // Applies to the first call alone. The second finds no queued answer, and the scripted prompt
    // then lets it proceed.
    prompt.Queue(CX::EPromptAnswer::Cancel);
    dialog.SetGeneralMidi();
    EXPECT_EQ(dialog.Grid()->GetPatchName(1), "");
    // Passing false asks for the default program without creating one, so null means that the
    // cancelled call left the bank alone.
    EXPECT_EQ(s.bank->GetDefaultProgram(false), nullptr);
    dialog.SetGeneralMidi();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[1].text, CX::CPatchNamesDlg::kGeneralMidiQuestion);
    EXPECT_EQ(dialog.Grid()->GetPatchName(0), "Acoustic Grand Piano");
    ASSERT_NE(s.bank->GetDefaultProgram(false), nullptr);
    // The drum notes go straight into the bank's default program, ahead of OK, while the patch
    // names wait in the grid.
    EXPECT_TRUE(s.bank->GetDefaultProgram(false)->HasDrumNotes());
    // The names reach the bank only on OK.
    EXPECT_EQ(s.bank->FindProgram(1), nullptr);
    dialog.reject();
    EXPECT_EQ(s.bank->FindProgram(1), nullptr);
}

}  // namespace
