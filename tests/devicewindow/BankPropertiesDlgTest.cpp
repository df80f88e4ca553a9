/*
 * Tests the bank properties dialog for adding a bank and for editing one, against a device that
 * holds banks 0 and 130. Each test fills the edits, calls accept() directly and reads result(), so
 * no event loop runs. A scripted prompt records the message of a refused accept.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/devicewindow/BankPropertiesDlg.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

struct SBankPropsDevice {
    KE::CMidiDevice* device = KE::CMidiDevice::Create(nullptr, "Synth", false);
    KE::CMidiBank* gm = device->AddBank(0, "General MIDI");
    // 130 is 1 * 128 + 2, so the two controller edits show 1 and 2.
    KE::CMidiBank* gs = device->AddBank(130, "GS Variations");
    ~SBankPropsDevice() { delete device; }
};

TEST(BankPropertiesDlg, RefusesAnotherBanksNameButNotAPrefix) {
    SBankPropsDevice s;
    // Must exist before accept(), since the refusal text is read back from it.
    CX::CScriptedPrompt prompt;
    // A new bank starts as "General MIDI", which the device has already.
    CX::CBankPropertiesDlg dialog(*s.device, nullptr, CX::CMIMidiBankValueEditor::kNormal);
    EXPECT_EQ(dialog.windowTitle(), "Add Bank");
    EXPECT_EQ(dialog.OkButton()->text(), "Add Bank");
    EXPECT_EQ(dialog.Name(), "General MIDI");
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CX::CBankPropertiesDlg::kNameTaken);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The same dialog is accepted again: a refusal leaves it usable, and a mere prefix of "General
    // MIDI" counts as free.
    dialog.NameEdit()->setText("General");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A bank keeps its own name.
    CX::CBankPropertiesDlg own(*s.device, s.gs, CX::CMIMidiBankValueEditor::kNormal);
    own.accept();
    EXPECT_EQ(own.result(), QDialog::Accepted);
    // Still one message, so neither later accept asked anything.
    EXPECT_EQ(prompt.Prompts().size(), 1u);
}

TEST(BankPropertiesDlg, ShowsTheValueByTheMethod) {
    SBankPropsDevice s;
    CX::CBankPropertiesDlg normal(*s.device, s.gs, CX::CMIMidiBankValueEditor::kNormal);
    EXPECT_EQ(normal.windowTitle(), "Bank Properties");
    EXPECT_FALSE(normal.DefaultBox()->isChecked());
    EXPECT_TRUE(normal.Controller0Edit()->isVisibleTo(&normal));
    EXPECT_FALSE(normal.PatchEdit()->isVisibleTo(&normal));
    EXPECT_EQ(normal.Controller0Edit()->text(), "1");
    EXPECT_EQ(normal.Controller32Edit()->text(), "2");
    // Only the low part changes: 1 * 128 + 5 = 133.
    normal.Controller32Edit()->setText("5");
    normal.accept();
    EXPECT_EQ(normal.Value(), 133);

    // 228 is 128 + 100, and the patch edit shows the 100.
    s.gs->SetValue(228);
    CX::CBankPropertiesDlg patch(*s.device, s.gs, CX::CMIMidiBankValueEditor::kPatch);
    EXPECT_TRUE(patch.PatchEdit()->isVisibleTo(&patch));
    EXPECT_FALSE(patch.Controller0Edit()->isVisibleTo(&patch));
    EXPECT_EQ(patch.PatchEdit()->text(), "100");

    // A refused controller value keeps the dialog open.
    CX::CScriptedPrompt prompt;
    CX::CBankPropertiesDlg refused(*s.device, s.gm, CX::CMIMidiBankValueEditor::kNormal);
    // The bank with value 0 is the one shown as default; bank 130 was not.
    EXPECT_TRUE(refused.DefaultBox()->isChecked());
    refused.Controller0Edit()->setText("200");
    refused.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Please enter an integer between 0 and 127.");
    EXPECT_NE(refused.result(), QDialog::Accepted);
}

}  // namespace
