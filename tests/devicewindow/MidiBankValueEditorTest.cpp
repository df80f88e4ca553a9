/*
 * Checks the editor that shows one bank number in different edits depending on the bank select
 * method. SetValue() fills the controls, DoDataExchange(false) reads them back, and Value()
 * changes only when the input is accepted. The last test covers the combo that offers a device's
 * banks next to an entry for typing a number.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "app/devicewindow/MidiBankValueEditor.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

using CX::CMIMidiBankValueEditor;

TEST(MidiBankValueEditor, EachMethodShowsItsOwnControlsAndValue) {
    struct SCase {
        int method, value;
        // Points to the getter of the edit that shows the value for this method, so one loop can
        // check different edits.
        QLineEdit* (CMIMidiBankValueEditor::*edit)() const;
        QString shown;
        int kept;  // the value after showing it
    };
    // The value is cut down to what the method can show: 130 is 1 * 128 + 2 and puts 2 in the
    // second edit, 228 - 128 gives 100, and 300 - 2 * 128 gives 44. Without a method 300 stays
    // whole.
    const SCase cases[] = {
        {CMIMidiBankValueEditor::kNormal, 130, &CMIMidiBankValueEditor::Controller32Edit, "2", 130},
        {CMIMidiBankValueEditor::kPatch, 228, &CMIMidiBankValueEditor::PatchEdit, "100", 100},
        {CMIMidiBankValueEditor::kController0, 300, &CMIMidiBankValueEditor::BankEdit, "44", 44},
        {CMIMidiBankValueEditor::kNone, 300, &CMIMidiBankValueEditor::BankEdit, "300", 300},
    };
    for (const SCase& c : cases) {
        QWidget owner;
        CMIMidiBankValueEditor editor(&owner, false);
        EXPECT_TRUE(editor.SetMethod(c.method, true));
        editor.ShowControls();
        editor.SetValue(c.value, true);
        EXPECT_EQ((editor.*c.edit)()->text(), c.shown) << c.method;
        EXPECT_EQ(editor.Value(), c.kept) << c.method;
        EXPECT_FALSE((editor.*c.edit)()->isHidden()) << c.method;
        // 0 and 3 are the normal and the patch method, the two that have edits of their own.
        EXPECT_EQ(editor.BankEdit()->isHidden(), c.method == 0 || c.method == 3) << c.method;
        EXPECT_EQ(editor.PatchEdit()->isHidden(), c.method != 3) << c.method;
        EXPECT_EQ(editor.Controller0Edit()->isHidden(), c.method != 0) << c.method;
    }
    QWidget owner;
    CMIMidiBankValueEditor editor(&owner, false);
    editor.SetValue(130, true);
    EXPECT_EQ(editor.Controller0Edit()->text(), "1");
}

TEST(MidiBankValueEditor, ReadingBackKeepsEmptyEditsAndRefusesOutOfRange) {
    QWidget owner;
    CMIMidiBankValueEditor editor(&owner, false);
    editor.SetValue(130, true);
    // An empty edit is not an error: reading succeeds and the value stays 130.
    editor.Controller0Edit()->clear();
    EXPECT_TRUE(editor.DoDataExchange(false));
    EXPECT_EQ(editor.Value(), 130);
    editor.Controller0Edit()->setText("3");
    editor.Controller32Edit()->setText("4");
    EXPECT_TRUE(editor.DoDataExchange(false));
    EXPECT_EQ(editor.Value(), 3 * 128 + 4);

    CX::CScriptedPrompt prompt;
    // One above the limit of 127. The inputs that follow are one below the patch range, one above
    // 128 * 128 - 1, and no number at all.
    editor.Controller32Edit()->setText("128");
    EXPECT_FALSE(editor.DoDataExchange(false));
    editor.SetMethod(CMIMidiBankValueEditor::kPatch, false);
    editor.PatchEdit()->setText("99");
    EXPECT_FALSE(editor.DoDataExchange(false));
    editor.SetMethod(CMIMidiBankValueEditor::kNone, false);
    editor.BankEdit()->setText("16384");
    EXPECT_FALSE(editor.DoDataExchange(false));
    editor.BankEdit()->setText("x1");
    EXPECT_FALSE(editor.DoDataExchange(false));
    ASSERT_EQ(prompt.Prompts().size(), 4u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Please enter an integer between 0 and 127.");
    EXPECT_EQ(prompt.Prompts()[1].text, "Please enter an integer between 100 and 127.");
    EXPECT_EQ(prompt.Prompts()[2].text, "Please enter an integer between 0 and 16383.");
    EXPECT_EQ(prompt.Prompts()[3].text, "Please enter an integer.");
    // None of the four refused inputs, nor the changes of method between them, touched the 388
    // stored before.
    EXPECT_EQ(editor.Value(), 3 * 128 + 4);
}

TEST(MidiBankValueEditor, BankComboListsBanksAndFallsBackToManualEntry) {
    KE::CMidiDevice* device = KE::CMidiDevice::Create(nullptr, "Synth", false);
    device->AddBank(0, "GM");
    device->AddBank(130, "GS");
    device->AddBank(130, "GS again");
    QWidget owner;
    CMIMidiBankValueEditor editor(&owner, true);
    // No bank has the value 77, so item 0, the manual entry, is chosen. It comes ahead of the
    // three banks, which makes four items.
    editor.FillBankCombo(device, 77);
    QComboBox* combo = editor.Combo();
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), "Bank number manually entered");
    EXPECT_EQ(combo->itemText(1), "(000,000) GM");
    editor.FillBankCombo(device, 130);
    // Two banks share the value 130, at items 2 and 3, and the later one is chosen.
    EXPECT_EQ(combo->currentIndex(), 3);
    // Choosing a bank sets the value; the manual item keeps what was typed.
    editor.SetValue(5, true);
    // Calling the signal stands for a user's pick. Item 1 is GM, whose value 0 replaces the 5.
    combo->activated(1);
    EXPECT_EQ(editor.Value(), 0);
    editor.Controller32Edit()->setText("9");
    combo->activated(0);
    EXPECT_EQ(editor.Controller32Edit()->text(), "9");
    // The device was created without an owning list, so the test deletes it itself.
    delete device;
}

}  // namespace
