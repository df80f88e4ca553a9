// The MIDI set-up written out as text lines, line for line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SetupFixture.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"

namespace KE {
namespace {

using Lines = std::vector<std::string>;

// Stores one element per call of the callback, so a comparison also catches lines that were
// joined, split or moved.
Lines reportOf(CMidiDeviceConfigManager& manager) {
    Lines lines;
    manager.Report([&](const std::string& line) { lines.push_back(line); });
    return lines;
}

TEST(MidiReport, AnEmptySetUp) {
    auto manager = CMidiDeviceConfigManager::CreateEmpty();
    // Produces the N in the third line. The other test leaves the setting as the fixture has it
    // and expects Y.
    manager->SetAutoSelect(false);
    // An empty port list still prints its heading with "none" below it. After the configurations
    // heading "none" stands twice, and the "MIDI Devices" heading does not appear.
    EXPECT_EQ(reportOf(*manager), (Lines{
                                      "MIDI Device Configuration",
                                      "Current configuration = NULL",
                                      "Auto Select Config At Start Up = N",
                                      " ",
                                      "Windows MIDI Ports",
                                      "          none",
                                      "MIDI Device Configurations",
                                      "          none",
                                      "          none",
                                      " ",
                                  }));
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so this gives the
// report tests a name of their own.
class MidiReportOfASetUp : public test::SetupFixture {};

// Moves many settings away from what a new device has, so that a value printed from the wrong
// field shows up. Loose keeps its initial settings and shows those: echo Y, 32 buffers of 1024,
// delay 60.
TEST_F(MidiReportOfASetUp, ReportsEveryPortConfigurationAndDevice) {
    portA->SetDetected(false);
    // The flags are input, output and external, in that order, which gives "In Detected Internal"
    // in the report.
    test::AddPort(*manager, "Port C", true, false, false);
    synth->SetExternal(false);
    synth->SetBankSelectMethod(7);
    // Channels count from 0 here, so 9 puts the Y in the tenth place of the sixteen letters.
    synth->SetDrumChannel(9, true);
    other->SetEcho(false);
    other->SetHasInput(true);
    other->SetBankSelectMethod(kBankSelectPatch);
    // The order is record, send, buffer count, buffer size, delay, printed as record:1 send:0
    // buffer count:4 size:256 delay:10.
    other->SetSysExSettings(true, false, 4, 256, 10);
    // The %s must come out unchanged, which shows that a name is treated as text and never as a
    // format string.
    CMidiBank* bank = synth->AddBank(130, "Drums %s");
    CMidiProgram::Create(bank->GetPrograms(), 0, "Standard Kit");
    // Fetched before Room Kit is created, so the first program is Standard Kit and the drum note
    // is printed under that program alone.
    CMidiProgram* kit = bank->GetPrograms()->GetFirst();
    CDrumNote* kick = kit->GetDrumNotes()->InsertBefore(nullptr);
    kick->SetName("Kick");
    kick->SetSymbol(1);
    kick->SetPlaybackPitch(36);
    kick->SetRecordingPitch(35);
    CMidiProgram::Create(bank->GetPrograms(), 1, "Room Kit");
    CMidiDevice* loose = AddDevice("Loose");
    // A connection may lack a port. It stays in the list and is reported as port=NULL.
    config->GetConnections()->Connect(nullptr, loose);
    // After the device come channel, bank, program and the drum flag: 3, 2, 5 and true, printed as
    // drum = 1.
    config->SetPlayAlong(other, 3, 2, 5, true);
    // With false the new configuration starts without connections, although external devices
    // exist. Creating it does not make it current: the second line still names Config.
    CMidiDeviceConfig::Create(manager->GetConfigs(), "Spare", false);

    // Separator lines hold one space and are not empty strings. Nested lists close with a
    // separator of their own, which is why two stand together where an inner and an outer list end
    // at once.
    EXPECT_EQ(reportOf(*manager),
              (Lines{
                  "MIDI Device Configuration",
                  "Current configuration = Config",
                  "Auto Select Config At Start Up = Y",
                  " ",
                  "Windows MIDI Ports",
                  "      Port:Port A,Out Not Detected External",
                  "      Port:Port B,Out Detected External",
                  "      Port:Port C,In Detected Internal",
                  " ",
                  "MIDI Device Configurations",
                  "  Config:Config",
                  "    Connections between ports and devices",
                  "      Connect port=Port A to device=Synth",
                  "      Connect port=Port B to device=Other",
                  "      Connect port=NULL to device=Loose",
                  "    Default MIDI output device = NULL",
                  "    Play-along echo device = Other, channel = 3, bank = 2, program = 5, drum = 1",
                  " ",
                  "  Config:Spare",
                  "    Connections between ports and devices",
                  "          none",
                  "    Default MIDI output device = NULL",
                  "    Play-along echo device = NULL, channel = 0, bank = 0, program = 0, drum = 0",
                  " ",
                  " ",
                  "MIDI Devices",
                  "  Device:Synth, input:N output:Y external:N echo:Y Bank Select=???",
                  "  Drum channels: NNNNNNNNNYNNNNNN",
                  "  SysEx record:0 send:0 buffer count:32 size:1024 delay:60",
                  "    Bank name:Drums %s value:130",
                  "      Program 0=Standard Kit",
                  "        Drum Note: name=Kick symbol=1 playback pitch=36 recording pitch=35",
                  "      Program 1=Room Kit",
                  " ",
                  " ",
                  "  Device:Other, input:Y output:Y external:Y echo:N Bank Select=Path 100 to 127",
                  "  Drum channels: NNNNNNNNNNNNNNNN",
                  "  SysEx record:1 send:0 buffer count:4 size:256 delay:10",
                  "          none",
                  " ",
                  "  Device:Loose, input:N output:Y external:Y echo:Y Bank Select=Normal",
                  "  Drum channels: NNNNNNNNNNNNNNNN",
                  "  SysEx record:0 send:0 buffer count:32 size:1024 delay:60",
                  "          none",
                  " ",
                  " ",
              }));
}

}  // namespace
}  // namespace KE
