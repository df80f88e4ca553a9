// MIDI Device Description files (".mdd"): devices of the set-up exported to
// a file and read back into the set-up, files written by other programs
// (shared bank sections, gaps in lists, bank-select spellings), names that
// would break the file, and files that are foreign, cut short or hostile.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/DataFolder.h"
#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceDescriptionLibrary.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"

namespace KE {
namespace {

// The programs of a description bank as "number name" lines.
std::vector<std::string> Programs(const CBankDescription& bank) {
    std::vector<std::string> out;
    // The programs keep the order of the bank, so comparing the lines also checks the order in
    // which they were read.
    for (const auto& p : bank.GetPrograms()) out.push_back(std::to_string(p->GetNumber()) + " " + p->GetName());
    return out;
}

// Text can fail at two points: SetText refuses what is not a description file, and ReadLibrary
// refuses what it cannot turn into a library. Both reach the caller as one kind of result with a
// message.
CEngineResult ReadText(CDeviceDescriptionLibrary& library, const std::string& text) {
    CDeviceDescriptionFile file;
    std::string error;
    if (!file.SetText(text, &error)) return CEngineResult::Failure(1, error);
    return library.ReadLibrary(file);
}

// The tests export `synth` through a library and its manufacturers, which write into a description
// file's text as they change, and then read that text into a fresh library to see what survived.
// The manager's device list holds the synthesizer, and files go to a temporary folder that is
// removed afterwards.
class DeviceDescriptionFiles : public ::testing::Test {
protected:
    DeviceDescriptionFiles() {
        synth = CMidiDevice::Create(manager->GetDevices(), "Synth X", false);
        synth->SetHasInput(true);
        synth->SetHasOutput(true);
        synth->SetExternal(false);
        synth->SetHardwareDelay(12);
        synth->SetBankSelectMethod(kBankSelectCtl32);
        CMidiBank* gs = synth->AddBank(130, "GS");
        // A program is stored as "number,name", so the commas in this name show whether the reader
        // splits at the first comma only.
        CMidiProgram::Create(gs->GetPrograms(), 0, "Piano, bright, 1");
        CMidiProgram* kit = CMidiProgram::Create(gs->GetPrograms(), 16, "Power Kit");
        CDrumNote* kick = kit->GetDrumNotes()->InsertBefore(nullptr);
        kick->SetName("Kick");
        kick->SetPlaybackPitch(36);
        // The two keys differ so that the test can tell which of them the file keeps.
        kick->SetRecordingPitch(35);
        CDrumNote* snare = kit->GetDrumNotes()->InsertBefore(nullptr);
        snare->SetName("Snare");
        snare->SetPlaybackPitch(38);
        CMidiBank* plain = synth->AddBank(0, "Plain");
        CMidiProgram::Create(plain->GetPrograms(), 5, "Strings");
    }

    std::string Path(const std::string& name) const { return (dir.path() + "/").toStdString() + name; }

    QTemporaryDir dir;
    std::unique_ptr<CMidiDeviceConfigManager> manager = CMidiDeviceConfigManager::CreateEmpty();
    CMidiDevice* synth;
};

TEST_F(DeviceDescriptionFiles, ExportedDeviceReadsBackIntoTheSetUp) {
    CDeviceDescriptionFile file;
    file.SetPath(Path("lib.mdd"));
    CDeviceDescriptionLibrary library;
    std::string error;
    CDeviceManufacturer* maker = library.AddManufacturer("Yamaha", file, &error);
    ASSERT_TRUE(maker) << error;
    // Roland is sorted in before Yamaha, yet `maker` is used again below: pointers to
    // manufacturers have to survive later additions.
    ASSERT_TRUE(library.AddManufacturer("Roland", file, &error));
    // The true takes the banks along, with their programs and note names; with false the device is
    // added without banks.
    ASSERT_TRUE(maker->AddDevice(*synth, file, true, &error)) << error;
    ASSERT_TRUE(file.Save());
    // The writer's own bank sections carry the device's name.
    EXPECT_NE(file.GetText().find("[Bank:Synth X,GS]"), std::string::npos);
    // Note names are filed under device, bank and program together, so equal program names in
    // different banks do not mix.
    EXPECT_NE(file.GetText().find("[Synth X:GS:Power Kit]"), std::string::npos);

    // A second file object and a second library are used, so only what was written to disk can
    // show up here.
    CDeviceDescriptionFile again;
    ASSERT_TRUE(again.Open(Path("lib.mdd")));
    CDeviceDescriptionLibrary read;
    ASSERT_TRUE(read.ReadLibrary(again));
    ASSERT_EQ(read.GetManufacturers().size(), 2u);
    EXPECT_EQ(read.GetManufacturers()[0]->GetName(), "Roland");  // sorted in
    const auto& devices = read.GetManufacturers()[1]->GetDevices();
    ASSERT_EQ(devices.size(), 1u);
    const CDeviceDescription& d = *devices[0];
    EXPECT_EQ(d.GetBankSelectMethod(), kBankSelectCtl32);
    EXPECT_EQ(d.GetHardwareDelay(), 12);
    EXPECT_FALSE(d.IsExternal());
    // Nothing in the tests sets a contrast, so 100 and 64 are the values a device has when they
    // were left alone.
    EXPECT_EQ(d.GetContrastPercent(), 100);
    EXPECT_EQ(d.GetContrastCenter(), 64);
    ASSERT_EQ(d.GetBanks().size(), 2u);
    EXPECT_EQ(d.GetBanks()[0]->GetName(), "GS");  // banks sorted by name
    EXPECT_EQ(Programs(*d.GetBanks()[0]), (std::vector<std::string>{"0 Piano, bright, 1", "16 Power Kit"}));

    // Into a set-up: the device is new and unassigned in every configuration.
    auto target = CMidiDeviceConfigManager::CreateEmpty();
    // The configuration has to exist before the device is made, because the device gets its
    // unassigned connection in the configurations present at that moment.
    CMidiDeviceConfig* config = CMidiDeviceConfig::Create(target->GetConfigs(), "Config", false);
    CMidiDevice* device = d.ToDevice(*target, true);
    EXPECT_EQ(target->FindDevice("Synth X"), device);
    EXPECT_EQ(config->GetConnections()->GetCount(), 1);
    EXPECT_EQ(device->GetBankSelectMethod(), kBankSelectCtl32);
    EXPECT_EQ(device->GetHardwareDelay(), 12);
    EXPECT_TRUE(device->HasInput() && device->HasOutput());
    CMidiProgram* kit = device->FindProgram(130, 16);
    ASSERT_TRUE(kit);
    ASSERT_EQ(kit->GetDrumNotes()->GetCount(), 2);
    const CDrumNote* kick = kit->GetDrumNotes()->GetAt(0);
    EXPECT_EQ(kick->GetName(), "Kick");
    // Only the playback key is stored: both keys become it.
    EXPECT_EQ(kick->GetPlaybackPitch(), 36);
    EXPECT_EQ(kick->GetRecordingPitch(), 36);
    EXPECT_EQ(kick->GetSymbol(), kDefaultDrumNoteSymbol);

    // Clearing the library empties the file.
    library.DeleteAllSections(file, true, true);
    EXPECT_TRUE(library.GetManufacturers().empty());
    // Without a bracket no section header is left; the text is not required to be empty.
    EXPECT_EQ(file.GetText().find('['), std::string::npos) << file.GetText();

    // Programs alone go to a free-standing list, without note names.
    CListMidiProgram loose;
    // "Power Kit" has note names in the library, so finding none in the list shows that they were
    // left out and not simply absent.
    d.GetBanks()[0]->AppendProgramsTo(loose);
    ASSERT_EQ(loose.GetCount(), 2);
    EXPECT_EQ(loose.GetAt(1)->GetName(), "Power Kit");
    EXPECT_FALSE(loose.GetAt(1)->HasDrumNotes());
}

TEST_F(DeviceDescriptionFiles, ReadsFilesOfOtherWriters) {
    // Two devices share the programs of [Bank:GM]; a device's own section
    // wins key by key; Program5 without Program4 is not reached; a value
    // without comma is a number; entries outside their range are passed over.
    CDeviceDescriptionLibrary library;
    ASSERT_TRUE(ReadText(library,
                         "[Manufacturers]\nMfg1=Acme\n"
                         "[Devices for Mfg:Acme]\nDevice1=One\nDevice2=Two\n"
                         "[Device:One]\nInOut=0\nBank1=0,GM\n"
                         "[Device:Two]\nOutputDevice=1\nInOut=0\nBank1=0,GM\nBank2=7\n"
                         "[Bank:GM]\nProgram1=0,Piano\nProgram2=1,Bright\nProgram3=300,Bad\n"
                         "Program5=4,Unreached\n"
                         "[Bank:Two,GM]\nProgram2=9,Own\n"
                         "[One:GM:Piano]\nNoteName1=36,Kick\nNoteName2=37,\nNoteName3=128,High\n"
                         "NoteName4=38,Snare\n"));
    const auto& devices = library.GetManufacturers().at(0)->GetDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_FALSE(devices[0]->HasOutput());  // InOut stands in for OutputDevice
    // The second device has both keys, InOut=0 and OutputDevice=1, and OutputDevice decides.
    EXPECT_TRUE(devices[1]->HasOutput());
    EXPECT_EQ(Programs(*devices[0]->GetBanks()[0]), (std::vector<std::string>{"0 Piano", "1 Bright"}));
    // Program1 exists only in the shared [Bank:GM] and comes from there; Program2 is in both, and
    // the device's own [Bank:Two,GM] turns "1,Bright" into "9,Own". Program3 falls out because 300
    // is no program number.
    EXPECT_EQ(Programs(*devices[1]->GetBanks()[0]), (std::vector<std::string>{"0 Piano", "9 Own"}));
    EXPECT_EQ(devices[1]->GetBanks()[1]->GetValue(), 7);
    EXPECT_EQ(devices[1]->GetBanks()[1]->GetName(), "");
    const CNoteNameTable* table = devices[0]->GetBanks()[0]->GetPrograms()[0]->GetNoteTable();
    ASSERT_TRUE(table);
    // Of the four entries, 37 has no name and 128 is past the last key, 127. Both are passed over
    // without ending the list, so Snare behind them is still read; only a missing number ends it.
    ASSERT_EQ(table->GetEntries().size(), 2u);
    EXPECT_EQ(table->GetEntries()[1]->GetName(), "Snare");
    EXPECT_EQ(table->GetEntries()[1]->GetKey(), 38);
    // Both devices read Piano from the same shared section, but the note names are filed under the
    // device One and stay with it.
    EXPECT_FALSE(devices[1]->GetBanks()[0]->GetPrograms()[0]->GetNoteTable());
}

TEST(DeviceDescriptionBankSelect, IsReadByExactName) {
    const struct {
        const char* line;
        int method;
    } cases[] = {
        {"", 0},
        {"BankSelect=Normal", 0},
        {"BankSelect=Ctl 0", 1},
        {"BankSelect=ctl 0", 0},
        {"BankSelect=Ctl 32", 2},
        {"BankSelect=Patch 100 to 127", 3},
        {"BankSelect=None", 4},
        {"BankSelect=Sideways", 0},
    };
    // Capital letters count: "Ctl 0" is method 1, while "ctl 0" is unknown. An unknown spelling
    // and a missing line both give method 0 and are not an error.
    for (const auto& c : cases) {
        CDeviceDescriptionLibrary library;
        // [Device:D] is the last section, so the line appended to the text belongs to the device.
        ASSERT_TRUE(ReadText(library, std::string("[Manufacturers]\nMfg1=M\n[Devices for Mfg:M]\nDevice1=D\n"
                                                  "[Device:D]\n") +
                                          c.line + "\n"));
        EXPECT_EQ(library.GetManufacturers()[0]->GetDevices()[0]->GetBankSelectMethod(), c.method) << c.line;
    }
}

TEST_F(DeviceDescriptionFiles, SameNamesAreNotAddedTwice) {
    CDeviceDescriptionFile file;
    CDeviceDescriptionLibrary library;
    std::string error;
    CDeviceManufacturer* maker = library.AddManufacturer("Acme", file, &error);
    // Added without its banks, so that bank 0 can be added separately below and then refused the
    // second time.
    ASSERT_TRUE(maker->AddDevice(*synth, file, false, &error));
    EXPECT_FALSE(maker->AddDevice(*synth, file, false, &error));
    EXPECT_NE(error.find("already"), std::string::npos);
    EXPECT_EQ(maker->GetDevices().size(), 1u);
    EXPECT_FALSE(library.AddManufacturer("Acme", file, &error));
    EXPECT_EQ(library.GetManufacturers().size(), 1u);
    CDeviceDescription* device = maker->GetDevices()[0].get();
    EXPECT_TRUE(device->AddBank(*synth->FindBank(0), file, true, *maker, &error));
    EXPECT_FALSE(device->AddBank(*synth->FindBank(0), file, true, *maker, &error));
    EXPECT_EQ(device->GetBanks().size(), 1u);
    // Byte order: capitals sort first.
    ASSERT_TRUE(library.AddManufacturer("Zeta", file, &error));
    ASSERT_TRUE(library.AddManufacturer("alpha", file, &error));
    std::vector<std::string> names;
    for (const auto& m : library.GetManufacturers()) names.push_back(m->GetName());
    // "Z" has a lower byte value than "a", so Zeta comes before alpha, against the alphabet.
    EXPECT_EQ(names, (std::vector<std::string>{"Acme", "Zeta", "alpha"}));
    CDeviceDescriptionLibrary read;
    // Reading the text back shows that the refused additions left no second entry in the file
    // either.
    ASSERT_TRUE(ReadText(read, file.GetText()));
    EXPECT_EQ(read.GetManufacturers().size(), 3u);
}

TEST_F(DeviceDescriptionFiles, ReplacedBankLeavesNothingOfTheOldOne) {
    CDeviceDescriptionFile file;
    CDeviceDescriptionLibrary library;
    std::string error;
    CDeviceManufacturer* maker = library.AddManufacturer("Acme", file, &error);
    CDeviceDescription* device = maker->AddDevice(*synth, file, true, &error);
    ASSERT_TRUE(device) << error;
    // The old GS has two programs and a section of note names. Sections are found by name, so
    // anything left of them would be read as part of the new bank that is about to get the same
    // name.
    device->DeleteBank(device->FindBank(130), file);
    // The same name again, with one program (no drum notes) of three names.
    CMidiBank* smaller = synth->AddBank(131, "GS");
    CMidiProgram::Create(smaller->GetPrograms(), 16, "Power Kit");
    ASSERT_TRUE(device->AddBank(*smaller, file, true, *maker, &error)) << error;
    // The last argument is returned when the key is missing, so "?" in the next check means that
    // Program2 is really gone.
    EXPECT_EQ(file.GetString("Bank:Synth X,GS", "Program1", "?"), "16,Power Kit");
    EXPECT_EQ(file.GetString("Bank:Synth X,GS", "Program2", "?"), "?");
    EXPECT_EQ(file.GetText().find("Kick"), std::string::npos);

    CDeviceDescriptionLibrary read;
    ASSERT_TRUE(ReadText(read, file.GetText()));
    const CDeviceDescription& d = *read.GetManufacturers()[0]->GetDevices()[0];
    ASSERT_EQ(d.GetBanks().size(), 2u);
    // 131 is the new bank's value; 130 would mean that the old entry had survived in the device's
    // list.
    EXPECT_EQ(d.GetBanks()[0]->GetValue(), 131);
    EXPECT_EQ(Programs(*d.GetBanks()[0]), (std::vector<std::string>{"16 Power Kit"}));
    EXPECT_FALSE(d.GetBanks()[0]->GetPrograms()[0]->GetNoteTable());

    // Deleting the device and the manufacturer leaves no section behind.
    maker->DeleteDevice(device, file);
    EXPECT_EQ(file.GetText().find("Synth X"), std::string::npos);
    library.DeleteManufacturer(maker, file);
    EXPECT_TRUE(library.GetManufacturers().empty());
    EXPECT_EQ(file.GetText().find("Acme"), std::string::npos);
}

TEST_F(DeviceDescriptionFiles, NamesThatWouldBreakTheFileAreRefused) {
    // Names that would end a section header or a list, and names longer
    // than the reader takes back (29 characters for a manufacturer, 79 for a
    // device, 36 for a bank's "value,name").
    const struct {
        // One row supplies a bad name for each level. A bank is measured with its value: "130,"
        // takes 4 characters, so a name of 35 makes 39, over the limit of 36. "Plain" marks the
        // row that has no bad bank name.
        std::string manufacturer, device, bank;
    } cases[] = {
        {"Bad]Name", "Bad]Name", "Bad]Name"},
        {"Two\nLines", "Two\nLines", "Two\nLines"},
        {"Carriage\rReturn", "Carriage\rReturn", "Carriage\rReturn"},
        {"?Hidden", "?Hidden", "Plain"},
        {std::string(30, 'm'), std::string(80, 'd'), std::string(35, 'b')},
    };
    for (const auto& c : cases) {
        CDeviceDescriptionFile file;
        CDeviceDescriptionLibrary library;
        std::string error;
        EXPECT_FALSE(library.AddManufacturer(c.manufacturer, file, &error)) << c.manufacturer;
        EXPECT_NE(error.find("cannot be stored"), std::string::npos) << error;
        EXPECT_TRUE(library.GetManufacturers().empty());

        CDeviceManufacturer* maker = library.AddManufacturer("Acme", file, &error);
        // Taken after Acme was added and before the first refused device, so any trace of a
        // refusal makes the texts differ.
        const std::string before = file.GetText();
        synth->SetName(c.device);
        // Emptied so that the later check sees a message from this refusal and not one left by the
        // manufacturer's.
        error.clear();
        EXPECT_FALSE(maker->AddDevice(*synth, file, true, &error)) << c.device;
        EXPECT_FALSE(error.empty());
        // The device's name is put right before the bank's is spoiled, so only the bank can be the
        // reason for the next refusal.
        synth->SetName("Synth X");
        synth->FindBank(130)->SetName(c.bank);
        if (c.bank != "Plain") {
            // One unusable bank name refuses the whole device; it is not stored with that bank
            // left out.
            EXPECT_FALSE(maker->AddDevice(*synth, file, true, &error)) << c.bank;
        }
        // Nothing of a refused device reached the file.
        EXPECT_EQ(file.GetText(), before);
        EXPECT_TRUE(maker->GetDevices().empty());
        // The same synthesizer serves all the rows, so its bank gets the good name back before the
        // next one.
        synth->FindBank(130)->SetName("GS");
    }
    // At the limits, the names are taken.
    CDeviceDescriptionFile file;
    CDeviceDescriptionLibrary library;
    std::string error;
    CDeviceManufacturer* maker = library.AddManufacturer(std::string(29, 'm'), file, &error);
    ASSERT_TRUE(maker) << error;
    synth->SetName(std::string(79, 'd'));
    // With "130," in front this makes 4 + 32 = 36 characters, exactly what the reader takes back.
    synth->FindBank(130)->SetName(std::string(32, 'b'));
    ASSERT_TRUE(maker->AddDevice(*synth, file, true, &error)) << error;
    CDeviceDescriptionLibrary read;
    ASSERT_TRUE(ReadText(read, file.GetText()));
    // The long name begins with a small letter and so sorts behind "Plain", at index 1. Its two
    // programs are found only if the name was read back at full length, since it is part of their
    // section's header.
    EXPECT_EQ(read.GetManufacturers()[0]->GetDevices()[0]->GetBanks()[1]->GetPrograms().size(), 2u);
}

TEST_F(DeviceDescriptionFiles, BareFileNameMeansTheDataFolder) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards
    // `previous` only tells whether the variable was set at all.
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", dir.path().toStdString().c_str(), 1);
    EXPECT_EQ(CDeviceDescriptionFile::ResolvePath("lib.mdd"), CDataFolder::GetFilePath("lib.mdd"));
    // A path that contains a slash is used as it stands, even when it points to the current
    // folder.
    EXPECT_EQ(CDeviceDescriptionFile::ResolvePath("./lib.mdd"), "./lib.mdd");
    CDeviceDescriptionFile file;
    file.SetPath("lib.mdd");
    CDeviceDescriptionLibrary library;
    // The error text is optional; a null pointer is accepted when the caller does not want it.
    library.AddManufacturer("Acme", file, nullptr);
    EXPECT_TRUE(file.Save());
    EXPECT_TRUE(std::filesystem::exists(CDataFolder::GetFilePath("lib.mdd")));
    // The environment belongs to the whole test process, so later tests would otherwise use the
    // temporary folder. A variable that was not set is removed again, since an empty one is not
    // the same.
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(DeviceDescriptionFiles, BadFilesGiveAMessage) {
    auto write = [&](const std::string& name, const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the path is returned. Binary mode keeps them as given.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    };
    CDeviceDescriptionFile file;
    // Missing: an empty library.
    EXPECT_TRUE(file.Open(Path("none.mdd")));
    EXPECT_EQ(file.GetText(), "");

    // The first row is given its length, because its text contains zero bytes and would otherwise
    // end at the first. The second has a proper section and key and is still refused: the sections
    // must be those of a description. The last is one byte over the size limit.
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {std::string("MThd\0\0\0\6\0\1", 10), "is not a MIDI Device Description file"},
        {"[Settings]\nVolume=3\n", "is not a MIDI Device Description file"},
        {"just some words\n", "is not a MIDI Device Description file"},
        {std::string(CDeviceDescriptionFile::kMaxFileSize + 1, ';'), "is too large"},
    };
    for (const auto& c : cases) {
        // One file object goes through all the rows, so a refused file must not get in the way of
        // the next one opened.
        const CEngineResult result = file.Open(write("bad.mdd", c.bytes));
        EXPECT_FALSE(result);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.Text();
    }
    // A folder is not a file.
    EXPECT_FALSE(file.Open(dir.path().toStdString()));
    // A file that cannot be saved says why, and the old one stays.
    file.SetPath(Path("no/such/folder/lib.mdd"));
    // The folders in this path do not exist, so writing fails whatever rights the user has.
    const CEngineResult saved = file.Save();
    EXPECT_FALSE(saved);
    EXPECT_NE(saved.message.find("cannot be saved"), std::string::npos);
}

TEST(DeviceDescriptionReading, CutShortFilesReadOrSaySo) {
    // The lines end in a carriage return and a line feed, so some of the cuts below fall between
    // the two.
    const std::string text =
        "[Manufacturers]\r\nMfg1=Acme\r\n[Devices for Mfg:Acme]\r\nDevice1=One\r\n[Device:One]\r\n"
        "Bank1=0,GM\r\n[Bank:One,GM]\r\nProgram1=0,Piano\r\n[One:GM:Piano]\r\nNoteName1=36,Kick\r\n";
    // Every length is tried, from the empty text to the whole one. "[Manufacturers]" has 15
    // characters, so a failure is accepted up to n = 15 and needs a message; from 16 on, wherever
    // the cut falls, the text must be read without an error.
    for (size_t n = 0; n <= text.size(); ++n) {
        CDeviceDescriptionLibrary library;
        const CEngineResult result = ReadText(library, text.substr(0, n));
        // Cut inside the first header, it is no description file.
        EXPECT_TRUE(result || (n < 16 && !result.message.empty())) << n;
    }
    CDeviceDescriptionLibrary library;
    // The uncut text must be read down to its last line, which holds the note name checked here.
    ASSERT_TRUE(ReadText(library, text));
    EXPECT_EQ(library.GetManufacturers()[0]
                  ->GetDevices()[0]
                  ->GetBanks()[0]
                  ->GetPrograms()[0]
                  ->GetNoteTable()
                  ->GetEntries()[0]
                  ->GetName(),
              "Kick");
}

TEST(DeviceDescriptionReading, SectionsReferredToOverAndOverAreBounded) {
    // 1000 devices of one name, each listing 1000 banks of one name, each
    // with 1000 programs: far more than any library, from a small file.
    std::string text = "[Manufacturers]\nMfg1=M\n[Devices for Mfg:M]\n";
    // About 3000 short lines, less than 50 KB, would unfold into 1000 * 1000 * 1000 programs,
    // because each reference to a section reads that section again. A limit on the file's size
    // alone would not stop this.
    for (int i = 1; i <= 1000; ++i) text += "Device" + std::to_string(i) + "=D\n";
    text += "[Device:D]\n";
    for (int i = 1; i <= 1000; ++i) text += "Bank" + std::to_string(i) + "=0,B\n";
    text += "[Bank:D,B]\n";
    for (int i = 1; i <= 1000; ++i) text += "Program" + std::to_string(i) + "=1,P\n";
    CDeviceDescriptionLibrary library;
    const CEngineResult result = ReadText(library, text);
    // Passing the limit is an error and not a quiet cut, and the library is empty afterwards
    // instead of holding the part read so far.
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find("more instruments than can be read"), std::string::npos);
    EXPECT_TRUE(library.GetManufacturers().empty());
}

}  // namespace
}  // namespace KE
