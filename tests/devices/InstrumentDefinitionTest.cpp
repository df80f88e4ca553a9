// Importing instrument definition files (".ins"): instruments become
// device descriptions with their banks, program names and drum-key names;
// malformed lines and names that lead nowhere are passed over; files that
// are missing, foreign or oversized add an empty manufacturer and say why.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include "scrivel/devices/DeviceDescriptionLibrary.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/InstrumentDefinitionReader.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"

namespace KE {
namespace {

const char* const kDefinitions =
    "; a comment\n"
    ".Patch Names\n"
    "[GM Sounds]\n"
    "0=Piano\n"
    "1=Bright Piano\n"
    "128=Too High\n"
    "-1=Too Low\n"
    "x=Not a Number\n"
    "No equals sign\n"
    "[Kits]\n"
    "0x10=Power\n"
    "[Unused]\n"
    "5=Nobody\n"
    "\n"
    ".Note Names\n"
    "[GM Drums]\n"
    "0x24=Kick\n"
    "38=Snare\n"
    "128=Too High\n"
    "-1=Too Low\n"
    "[Other Drums]\n"
    "40=Clap\n"
    ".Controller Names\n"
    "[Ignored]\n"
    "7=Volume\n"
    ".Instrument Definitions\n"
    "[Sound Box]\n"
    "BankSelMethod=2\n"
    "Patch[*]=GM Sounds\n"
    "Patch[12345]=Kits\n"
    "Patch[3]X=Broken\n"
    "Patch[77]\n"
    "Key[0,*]=GM Drums\n"
    "Key[0,*]=Other Drums\n"
    "Key[12345,16]=GM Drums\n"
    "Key[12345,17]=GM Drums\n"
    "Key[9,0]=GM Drums\n"
    "Key[0,0]=No Such Table\n"
    "Key[0,1]=\n"
    "[Second Box]\n"
    "BankSelMethod=Q\n"
    ".Not a section end here\n"
    "Patch[*]=GM Sounds\n";

std::vector<std::string> Programs(const CBankDescription& bank) {
    std::vector<std::string> out;
    for (const auto& p : bank.GetPrograms()) out.push_back(std::to_string(p->GetNumber()) + " " + p->GetName());
    return out;
}

class InstrumentDefinitions : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir.path() + "/").toStdString() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    QTemporaryDir dir;
    CDeviceDescriptionLibrary library;
};

TEST_F(InstrumentDefinitions, InstrumentsBecomeDevicesWithBanksProgramsAndDrumNames) {
    ASSERT_TRUE(library.ImportInstrumentDefinitions(Write("SYNTHS.ins", kDefinitions)));
    ASSERT_EQ(library.GetManufacturers().size(), 1u);
    const CDeviceManufacturer& maker = *library.GetManufacturers()[0];
    EXPECT_EQ(maker.GetName(), "Synths");
    ASSERT_EQ(maker.GetDevices().size(), 2u);

    const CDeviceDescription& box = *maker.GetDevices()[0];
    EXPECT_EQ(box.GetName(), "Sound Box");
    EXPECT_EQ(box.GetBankSelectMethod(), 2);
    EXPECT_TRUE(box.HasInput() && box.HasOutput() && box.IsExternal());
    EXPECT_EQ(box.GetContrastPercent(), 0);
    // "*" is bank 0, five digits are read whole, no "=" right after "]" adds nothing.
    ASSERT_EQ(box.GetBanks().size(), 2u);
    const CBankDescription& sounds = *box.GetBanks()[0];
    EXPECT_EQ(sounds.GetValue(), 0);
    EXPECT_EQ(sounds.GetName(), "GM Sounds");
    EXPECT_EQ(box.GetBanks()[1]->GetValue(), 12345);
    EXPECT_EQ(Programs(*box.GetBanks()[1]), (std::vector<std::string>{"16 Power"}));

    // Out-of-range and malformed entries are passed over; each "*" key line
    // adds a "Default Patch" of its own.
    EXPECT_EQ(Programs(sounds),
              (std::vector<std::string>{"0 Piano", "1 Bright Piano", "128 Default Patch", "128 Default Patch"}));
    ASSERT_EQ(maker.GetNoteTables().size(), 2u);
    const CNoteNameTable* drums = maker.GetNoteTables()[0].get();
    ASSERT_EQ(drums->GetEntries().size(), 2u);
    EXPECT_EQ(drums->GetEntries()[0]->GetKey(), 36);
    EXPECT_EQ(drums->GetEntries()[0]->GetName(), "Kick");
    EXPECT_EQ(sounds.GetPrograms()[2]->GetNoteTable(), drums);
    EXPECT_EQ(sounds.GetPrograms()[3]->GetNoteTable(), maker.GetNoteTables()[1].get());
    EXPECT_EQ(box.GetBanks()[1]->GetPrograms()[0]->GetNoteTable(), drums);
    // Key lines naming a missing bank, program or table change nothing.
    EXPECT_FALSE(sounds.GetPrograms()[0]->GetNoteTable());
    EXPECT_FALSE(sounds.GetPrograms()[1]->GetNoteTable());

    // The second instrument: a letter for the method is 0; it shares the
    // patch-name table, which fills the first instrument's bank only.
    const CDeviceDescription& second = *maker.GetDevices()[1];
    EXPECT_EQ(second.GetBankSelectMethod(), 0);
    ASSERT_EQ(second.GetBanks().size(), 1u);
    EXPECT_TRUE(second.GetBanks()[0]->GetPrograms().empty());

    // Into the set-up: the drum names become drum notes on both keys.
    auto manager = CMidiDeviceConfigManager::CreateEmpty();
    CMidiDevice* device = box.ToDevice(*manager, true);
    EXPECT_EQ(device->GetBankSelectMethod(), 2);
    CMidiProgram* kit = device->FindProgram(0, kDefaultProgramNumber);
    ASSERT_TRUE(kit);
    ASSERT_EQ(kit->GetDrumNotes()->GetCount(), 2);
    EXPECT_EQ(kit->GetDrumNotes()->GetAt(1)->GetName(), "Snare");
    EXPECT_EQ(kit->GetDrumNotes()->GetAt(1)->GetRecordingPitch(), 38);
    // A bank alone, without its programs.
    CMidiBank* bare = box.GetBanks()[1]->ToBank(*device, false);
    EXPECT_TRUE(bare->GetPrograms()->IsEmpty());
    EXPECT_EQ(bare->GetValue(), 12345);
}

TEST_F(InstrumentDefinitions, LaterPassesNeedTheSectionsBeforeThem) {
    // Without ".Patch Names": no note-name tables, no key assignments.
    std::string noPatches =
        ".Note Names\n[Drums]\n36=Kick\n.Instrument Definitions\n[Box]\nPatch[0]=Bank\n"
        "Key[0,*]=Drums\n";
    ASSERT_TRUE(library.ImportInstrumentDefinitions(Write("a.ins", noPatches)));
    const CDeviceManufacturer& a = *library.GetManufacturers()[0];
    EXPECT_EQ(a.GetDevices().size(), 1u);
    EXPECT_TRUE(a.GetNoteTables().empty());
    EXPECT_TRUE(a.GetDevices()[0]->GetBanks()[0]->GetPrograms().empty());
    // Without ".Note Names": programs, but no key assignments.
    std::string noNotes =
        ".Patch Names\n[Bank]\n0=Piano\n.Instrument Definitions\n[Box]\nPatch[0]=Bank\n"
        "Key[0,*]=Drums\n";
    ASSERT_TRUE(library.ImportInstrumentDefinitions(Write("b.ins", noNotes)));
    EXPECT_EQ(Programs(*library.GetManufacturers()[1]->GetDevices()[0]->GetBanks()[0]),
              (std::vector<std::string>{"0 Piano"}));
}

TEST_F(InstrumentDefinitions, LinesAreBoundedAndLoseTheirCarriageReturn) {
    const std::string longName(200, 'n');
    std::string text = ".Patch Names\r\n[Bank]\r\n0=Piano\r\n1=" + longName +
                       "\r\n.Note Names\r\n.Instrument Definitions\r\n[Box]\r\nPatch[0]=Bank\r\n[Last]";
    ASSERT_TRUE(library.ImportInstrumentDefinitions(Write("crlf.ins", text)));
    const CDeviceManufacturer& maker = *library.GetManufacturers()[0];
    const CBankDescription& bank = *maker.GetDevices()[0]->GetBanks()[0];
    EXPECT_EQ(bank.GetName(), "Bank");
    ASSERT_EQ(bank.GetPrograms().size(), 2u);
    EXPECT_EQ(bank.GetPrograms()[0]->GetName(), "Piano");
    // The line is cut after 118 characters; the rest reads as lines of its own.
    EXPECT_EQ(bank.GetPrograms()[1]->GetName(), std::string(CInstrumentDefinitionReader::kMaxLineChars - 3, 'n'));
    // A last line without a line end keeps its last character.
    EXPECT_EQ(maker.GetDevices()[1]->GetName(), "Last");
}

TEST_F(InstrumentDefinitions, ManufacturerIsNamedAfterTheFile) {
    const struct {
        std::string path;
        std::string name;
    } cases[] = {
        {"/x/ROLAND.ins", "Roland"},
        {"C:\\Cakewalk\\yamaha xg.ins", "Yamaha xg"},
        {"/x/" + std::string(40, 'K') + ".ins", "K" + std::string(29, 'k')},
        {"Ünïcode.ins", "Ünïcode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDeviceDescriptionLibrary::ImportedManufacturerName(c.path), c.name) << c.path;
}

TEST_F(InstrumentDefinitions, OnlyInsFilesAreImportedAndTwiceMeansTwice) {
    const std::string text = ".Patch Names\n.Note Names\n.Instrument Definitions\n[Box]\n";
    EXPECT_TRUE(library.ImportInstrumentDefinitions(Write("caps.INS", text)));
    EXPECT_TRUE(library.ImportInstrumentDefinitions(Write("ins", text)));
    EXPECT_TRUE(library.GetManufacturers().empty());
    const std::string path = Write("twice.ins", text);
    EXPECT_TRUE(library.ImportInstrumentDefinitions(path));
    EXPECT_TRUE(library.ImportInstrumentDefinitions(path));
    ASSERT_EQ(library.GetManufacturers().size(), 2u);
    EXPECT_EQ(library.GetManufacturers()[1]->GetName(), "Twice");
    EXPECT_EQ(library.GetManufacturers()[1]->GetDevices().size(), 1u);
}

TEST_F(InstrumentDefinitions, BadFilesAddAnEmptyManufacturerAndSaySo) {
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {(dir.path() + "/missing.ins").toStdString(), "cannot be opened"},
        {Write("binary.ins", std::string("MThd\0\0\0\6\0\1[x]\n", 14)), "holds no instrument definitions"},
        {Write("settings.ins", "[Settings]\nVolume=3\n"), "holds no instrument definitions"},
        {Write("big.ins", std::string(CInstrumentDefinitionReader::kMaxFileSize + 1, '\n')), "too large"},
        {dir.path().toStdString() + "/.ins", "cannot be opened"},
    };
    for (const auto& c : cases) {
        CDeviceDescriptionLibrary fresh;
        const CEngineResult result = fresh.ImportInstrumentDefinitions(c.path);
        EXPECT_TRUE(result.HasWarning()) << c.path;
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.Text();
        ASSERT_EQ(fresh.GetManufacturers().size(), 1u);
        EXPECT_TRUE(fresh.GetManufacturers()[0]->GetDevices().empty());
    }
    // A NUL byte ends what is read of its line; cut short, a file reads as far as it goes.
    using namespace std::string_literals;
    const std::string text = ".Patch Names\n.Note Names\n.Instrument Definitions\n[Bo\0x]\nPatch[0]=B"s;
    ASSERT_TRUE(library.ImportInstrumentDefinitions(Write("nul.ins", text)));
    const CDeviceDescription& box = *library.GetManufacturers()[0]->GetDevices()[0];
    EXPECT_EQ(box.GetName(), "Bo");
    EXPECT_EQ(box.GetBanks()[0]->GetName(), "B");
}

}  // namespace
}  // namespace KE
