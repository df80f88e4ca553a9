/*
 * Checks how the drum note grid and the dialog around it edit the drum notes of a bank's patches.
 * Cell edits go straight from the grid into the notes of the patch shown, and the grid then shows
 * the stored value again. The dialog chooses the patch, sends its bank and program through the
 * send callback and passes played keys on to the current pitch cell. It also has a copy mode, in
 * which accept() and reject() end the copy and leave the dialog open.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <memory>
#include <vector>

#include "app/devicewindow/DrumNoteGrid.h"
#include "app/devicewindow/DrumNotesDlg.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/foundation/PitchName.h"

namespace {

using CX::CDrumNoteGridCtl;

// A synth whose bank has a named kit with three drums, and a module with a
// General MIDI bank to copy from.
struct SDrumNotesSetUp {
    // Members are initialised in the order written, and each builds on one above it: devices from
    // the manager, banks from the devices, the kit from its bank. Keep this order.
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDevice* module = KE::CMidiDevice::Create(manager->GetDevices(), "Module", false);
    KE::CMidiDevice* synth = KE::CMidiDevice::Create(manager->GetDevices(), "Synth", false);
    KE::CMidiBank* bank = synth->AddBank(5, "Kits");
    KE::CMidiProgram* kit = KE::CMidiProgram::Create(bank->GetPrograms(), 24, "Room");
    KE::CMidiBank* gm = module->AddBank(0, "GM");
    std::vector<DWORD> sent;

    SDrumNotesSetUp() {
        // InsertBefore(nullptr) appends, so the notes stand in the order Kick, Snare, Hat.
        for (const char* name : {"Kick", "Snare", "Hat"}) kit->GetDrumNotes()->InsertBefore(nullptr)->SetName(name);
        gm->FillGeneralMidi();
        // With this method a bank is selected by controller 32 alone, so choosing a patch sends
        // one bank message instead of two.
        synth->SetBankSelectMethod(KE::kBankSelectCtl32);
        // Channel 10 in text is channel index 9, the low digit of the 0xB9 and 0xC9 status bytes
        // expected later.
        synth->ParseDrumChannels("10");
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const KE::CDrumNote* note : *kit->GetDrumNotes()) names.push_back(note->GetName());
        return names;
    }
};

// Qt emits activated() only for a user's pick and not for setCurrentIndex(), so it is emitted by
// hand to reach the dialog's handler.
void chooseDrumPatch(CX::CDrumNoteDlg& dialog, int index) {
    dialog.PatchCombo()->setCurrentIndex(index);
    emit dialog.PatchCombo()->activated(index);
}

TEST(DrumNoteGrid, StoresCellsIntoTheDrumNote) {
    // Pitches outside 0 to 127 become 127, negative ones too. Of a formatted cell only the leading
    // number is read, so the grid can parse its own text.
    EXPECT_EQ(CDrumNoteGridCtl::ParsePitch("200"), 127);
    EXPECT_EQ(CDrumNoteGridCtl::ParsePitch("-3"), 127);
    EXPECT_EQ(CDrumNoteGridCtl::ParsePitch("42 (F#2)"), 42);
    // The default widths fill the given width exactly: 18 + 103 + 30 + 40 + 40 = 231.
    EXPECT_EQ(CDrumNoteGridCtl::DefaultWidths(231), (QList<int>{18, 103, 30, 40, 40}));
    SDrumNotesSetUp s;
    CDrumNoteGridCtl grid(*s.bank);
    grid.resize(462, 200);
    grid.Init("10,20,30,40,50");
    // A saved width is used as it stands and not scaled to the grid's 462 pixels.
    EXPECT_EQ(grid.columnWidth(4), 50);
    grid.ShowList(s.kit);
    ASSERT_EQ(grid.rowCount(), 3);
    // CurrentRow() and MoveNote() count rows from 1, while item() and GetAt() count from 0.
    EXPECT_EQ(grid.CurrentRow(), 1);
    const QString pitch127 = QStringLiteral("127 (%1)").arg(QString::fromStdString(KE::FormatPitchName(127, false)));
    // Setting the item's text runs the same path as typing: the pitch is parsed, stored as 127 and
    // written back to the cell with its pitch name.
    grid.item(1, CDrumNoteGridCtl::kPlaybackColumn)->setText("200");
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(1)->GetPlaybackPitch(), 127);
    EXPECT_EQ(grid.item(1, CDrumNoteGridCtl::kPlaybackColumn)->text(), pitch127);
    grid.item(1, CDrumNoteGridCtl::kRecordingColumn)->setText("38");
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(1)->GetRecordingPitch(), 38);
    grid.item(0, CDrumNoteGridCtl::kNoteheadColumn)->setText("notehead");
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(0)->GetSymbol(), 4);
    EXPECT_EQ(grid.item(0, CDrumNoteGridCtl::kNoteheadColumn)->text(), "notehead");
    // The notehead cell's drop-down stores a pick at once.
    grid.setCurrentCell(1, CDrumNoteGridCtl::kNoteheadColumn);
    grid.editItem(grid.item(1, CDrumNoteGridCtl::kNoteheadColumn));
    // The combo box exists only while the cell is being edited, so it is looked up after
    // editItem().
    auto* combo = grid.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 6);
    combo->setCurrentIndex(3);
    emit combo->activated(3);
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(1)->GetSymbol(), 226);
    EXPECT_EQ(grid.item(1, CDrumNoteGridCtl::kNoteheadColumn)->text(), "square");
    grid.item(2, CDrumNoteGridCtl::kNameColumn)->setText("Ride");
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Kick", "Snare", "Ride"}));
}

TEST(DrumNoteGrid, AddsRemovesAndMovesAtTheCurrentRow) {
    SDrumNotesSetUp s;
    CDrumNoteGridCtl grid(*s.bank);
    grid.Init();
    grid.ShowList(s.kit);
    // Moving the first note up or the last one down does nothing; true means up.
    grid.MoveNote(1, true);
    grid.MoveNote(3, false);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Kick", "Snare", "Hat"}));
    grid.MoveNote(1, false);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Snare", "Kick", "Hat"}));
    // The current row follows the moved note, here Kick going from row 1 to row 2.
    EXPECT_EQ(grid.CurrentRow(), 2);
    grid.AddNote();  // before the current row
    EXPECT_EQ(s.kit->GetDrumNotes()->GetCount(), 4);
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(1)->GetName(), "");
    // The first column is numbered again after an insert, so the fourth row reads 4.
    EXPECT_EQ(grid.item(3, 0)->text(), "4");
    // The added note became the current row, so this takes out just that note.
    grid.RemoveNote();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Snare", "Kick", "Hat"}));
    // Showing the list again makes row 1 current. The two moves then carry Snare from the first
    // row to the last, giving Kick, Hat, Snare.
    grid.ShowList(s.kit);
    grid.MoveNote(1, false);
    grid.MoveNote(2, false);  // to the last row: a new note goes to the end
    EXPECT_EQ(grid.CurrentRow(), 3);
    grid.AddNote();
    EXPECT_EQ(s.kit->GetDrumNotes()->GetCount(), 4);
    EXPECT_EQ(grid.CurrentRow(), 4);
    grid.RemoveNote();  // the last row: the row above becomes current
    EXPECT_EQ(grid.CurrentRow(), 3);
}

TEST(DrumNotesDlg, AddingToAMissingDefaultPatchMakesIt) {
    SDrumNotesSetUp s;
    CX::CDrumNoteDlg dialog(*s.bank);
    dialog.SetSendProc([&](KE::CMidiDevice&, DWORD message) { s.sent.push_back(message); });
    // The bank has only one patch. The default patch is offered as well, although it does not
    // exist yet, and choosing it shows an empty grid.
    ASSERT_EQ(dialog.PatchCombo()->count(), 2);
    EXPECT_EQ(dialog.PatchCombo()->itemText(0), "Default Patch");
    // Program 24 is shown as 25, since patches are counted from 1 for the user.
    EXPECT_EQ(dialog.PatchCombo()->itemText(1), "( 25 d) Room");
    EXPECT_EQ(dialog.Grid()->rowCount(), 0);
    // There is no program to hold the note yet, so the dialog first creates the default one and
    // then adds the note to it.
    dialog.AddNote();
    KE::CMidiProgram* fallback = s.bank->GetDefaultProgram(false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetName(), "Default Patch");
    EXPECT_EQ(fallback->GetDrumNotes()->GetCount(), 1);
    EXPECT_EQ(dialog.CurrentPatch(), KE::kDefaultProgramNumber);
    // Choosing the kit sends its bank (controller 32) and program on the drum channel.
    chooseDrumPatch(dialog, 1);
    EXPECT_EQ(dialog.Grid()->rowCount(), 3);
    EXPECT_EQ(dialog.CurrentPatch(), 24);
    // Each message is packed with the status in the lowest byte and the data above it: controller
    // 32 with value 5, the bank's number, then program 24. The bank has to come before the
    // program.
    EXPECT_EQ(s.sent, (std::vector<DWORD>{DWORD(0xB9 | 32 << 8 | 5 << 16), DWORD(0xC9 | 24 << 8)}));
}

TEST(DrumNotesDlg, PlayedKeysSetOnlyPitchCells) {
    SDrumNotesSetUp s;
    CX::CDrumNoteDlg dialog(*s.bank);
    chooseDrumPatch(dialog, 1);
    CDrumNoteGridCtl* grid = dialog.Grid();
    grid->setCurrentCell(0, CDrumNoteGridCtl::kNameColumn);
    dialog.OnMidiNote(0, 0, 0x90, 0, 45, 100);
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(0)->GetName(), "Kick");
    // 60 is the pitch a new note starts with, so the key played on the name cell changed neither
    // the name nor the pitch.
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(0)->GetPlaybackPitch(), 60);
    grid->setCurrentCell(0, CDrumNoteGridCtl::kPlaybackColumn);
    dialog.OnMidiNote(0, 0, 0x80, 0, 47, 0);  // a release is no key played
    dialog.OnMidiNote(0, 0, 0x90, 0, 45, 100);
    EXPECT_EQ(s.kit->GetDrumNotes()->GetAt(0)->GetPlaybackPitch(), 45);
    EXPECT_EQ(grid->item(0, CDrumNoteGridCtl::kPlaybackColumn)->text(), CDrumNoteGridCtl::FormatPitch(45));
}

TEST(DrumNotesDlg, CopiesAnotherPatchsDrumsOrNothingOnCancel) {
    SDrumNotesSetUp s;
    CX::CDrumNoteDlg dialog(*s.bank);
    chooseDrumPatch(dialog, 1);
    // Copy mode uses the same combos and grid to choose a source, so for now they show Module
    // instead of the kit being edited.
    dialog.CopyFromOtherPatch();
    EXPECT_TRUE(dialog.IsCopyMode());
    EXPECT_EQ(dialog.windowTitle(), CX::CDrumNoteDlg::kCopyTitle);
    EXPECT_FALSE(dialog.Button(1445)->isEnabled());
    EXPECT_TRUE(dialog.DeviceCombo()->isEnabled());
    EXPECT_EQ(dialog.DeviceCombo()->currentText(), "Module");
    // The module's General MIDI kit is on its default patch.
    EXPECT_GT(dialog.Grid()->rowCount(), 40);
    // In copy mode reject() only ends the copy. The dialog goes back to the Room patch and its
    // three notes are untouched.
    dialog.reject();
    EXPECT_FALSE(dialog.IsCopyMode());
    EXPECT_EQ(dialog.windowTitle(), CX::CDrumNoteDlg::kTitle);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Kick", "Snare", "Hat"}));
    EXPECT_EQ(dialog.PatchCombo()->currentText(), "( 25 d) Room");
    EXPECT_EQ(dialog.Grid()->rowCount(), 3);
    EXPECT_TRUE(dialog.Button(1445)->isEnabled());

    dialog.CopyFromOtherPatch();
    dialog.accept();  // finishes the copy, the dialog stays
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.IsCopyMode());
    // The count equals that of the source, so the kit's three old notes were replaced and not
    // added to.
    EXPECT_EQ(s.kit->GetDrumNotes()->GetCount(), s.gm->GetDefaultProgram(false)->GetDrumNotes()->GetCount());
    EXPECT_EQ(s.kit->GetDrumNotes()->GetFirst()->GetPlaybackPitch(), 35);
    EXPECT_EQ(dialog.Grid()->rowCount(), s.kit->GetDrumNotes()->GetCount());
    EXPECT_EQ(dialog.DeviceCombo()->currentText(), "Synth");
    // Outside copy mode accept() closes the dialog as usual.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
