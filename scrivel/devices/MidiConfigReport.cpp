/*
 * Walks the MIDI set-up from the manager downwards and hands it to a sink as text, one call per
 * line. Report fixes the order: general settings, ports, configurations, then devices, with each
 * list method passing its entries to the method for a single entry. Nothing is kept between calls,
 * and missing lists or references become fixed words instead of stopping the report.
 */
#include "scrivel/devices/MidiConfigReport.h"

#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE {

namespace {

constexpr const char* kNone = "          none";
constexpr const char* kGap = " ";

const char* yesNo(bool on) { return on ? "Y" : "N"; }

// Takes a pointer so that callers can pass null for an absent object and still get a printable
// word, "NULL".
std::string nameOr(const std::string* name) { return name ? *name : "NULL"; }

std::string n(int value) { return std::to_string(value); }

}  // namespace

// Returns string literals, so the result stays valid without being freed.
const char* CMidiConfigReport::BankSelectName(int method) {
    switch (method) {
    case kBankSelectNormal:
        return "Normal";
    case kBankSelectCtl0:
        return "Ctl 0";
    case kBankSelectCtl32:
        return "Ctl 32";
    case kBankSelectPatch:
        return "Path 100 to 127";
    case kBankSelectNone:
        return "None";
    default:
        return "???";
    }
}

// Writes the ports heading itself, because ReportPorts starts directly with the entries; the
// configuration and device methods write their own headings.
void CMidiConfigReport::Report(CMidiDeviceConfigManager& manager, const Sink& line) {
    line("MIDI Device Configuration");
    const CMidiDeviceConfig* current = manager.GetCurrentConfig();
    line("Current configuration = " + nameOr(current ? &current->GetName() : nullptr));
    line(std::string("Auto Select Config At Start Up = ") + yesNo(manager.GetAutoSelect()));
    line(kGap);
    line("Windows MIDI Ports");
    ReportPorts(manager.GetPorts(), line);
    ReportConfigs(manager.GetConfigs(), line);
    ReportDevices(manager.GetDevices(), line);
    line(kGap);
}

// A null list and an empty one read the same: a single "none" line, without the closing gap line.
void CMidiConfigReport::ReportPorts(const CListWindowsMidiPort* ports, const Sink& line) {
    if (!ports || ports->IsEmpty()) {
        line(kNone);
        return;
    }
    for (const CWindowsMidiPort* port : *ports)
        line("      Port:" + port->GetName() + "," + (port->HasOutput() ? "Out" : "In") + " " +
             (port->IsDetected() ? "Detected" : "Not Detected") + " " + (port->IsExternal() ? "External" : "Internal"));
    line(kGap);
}

// The heading goes out before the test, so an empty set-up still shows it above "none".
void CMidiConfigReport::ReportConfigs(const CListMidiDeviceConfig* configs, const Sink& line) {
    line("MIDI Device Configurations");
    if (!configs || configs->IsEmpty()) {
        line(kNone);
        return;
    }
    for (const CMidiDeviceConfig* config : *configs) ReportConfig(*config, line);
}

// Prints the connections first, then the two device choices that belong to the configuration as a
// whole.
void CMidiConfigReport::ReportConfig(const CMidiDeviceConfig& config, const Sink& line) {
    line("  Config:" + config.GetName());
    line("    Connections between ports and devices");
    const CListMidiDeviceConnection* connections = config.GetConnections();
    if (!connections || connections->IsEmpty()) {
        line(kNone);
    } else {
        // Either end of a connection may be unset: a device not yet wired to a port shows as
        // "port=NULL".
        for (const CMidiDeviceConnection* c : *connections)
            line("      Connect port=" + nameOr(c->GetPort() ? &c->GetPort()->GetName() : nullptr) +
                 " to device=" + nameOr(c->GetDevice() ? &c->GetDevice()->GetName() : nullptr));
    }
    const CMidiDevice* defaultDevice = config.GetStoredDefaultOutputDevice();
    line("    Default MIDI output device = " + nameOr(defaultDevice ? &defaultDevice->GetName() : nullptr));
    // Channel, bank, program and drum flag are printed even when no echo device is chosen; the
    // numbers are the stored ones, without any shift to counting from 1.
    const CMidiDevice* echo = config.GetPlayAlongDevice();
    line("    Play-along echo device = " + nameOr(echo ? &echo->GetName() : nullptr) +
         ", channel = " + n(config.GetPlayAlongChannel()) + ", bank = " + n(config.GetPlayAlongBank()) +
         ", program = " + n(config.GetPlayAlongProgram()) + ", drum = " + n(config.GetPlayAlongDrum() ? 1 : 0));
    line(kGap);
}

void CMidiConfigReport::ReportDevices(const CListMidiDevice* devices, const Sink& line) {
    if (!devices || devices->IsEmpty()) {
        line(kNone);
        return;
    }
    line(kGap);
    line("MIDI Devices");
    // Entries are dereferenced without a test, so the list must hold no null places.
    for (const CMidiDevice* device : *devices) ReportDevice(*device, line);
}

// Writes the flags, drum channels and SysEx settings, then the banks, and ends with a gap line
// whether or not there are banks.
void CMidiConfigReport::ReportDevice(const CMidiDevice& device, const Sink& line) {
    line("  Device:" + device.GetName() + ", input:" + yesNo(device.HasInput()) +
         " output:" + yesNo(device.HasOutput()) + " external:" + yesNo(device.IsExternal()) +
         " echo:" + yesNo(device.GetEcho()) + " Bank Select=" + BankSelectName(device.GetBankSelectMethod()));
    std::string drums = "  Drum channels: ";
    // One letter per channel, starting at channel 0: a device whose sole drum channel is index 9
    // gives "NNNNNNNNNYNNNNNN".
    for (bool drum : device.GetDrumChannels()) drums += yesNo(drum);
    line(drums);
    line("  SysEx record:" + n(device.GetSysExRecord() ? 1 : 0) + " send:" + n(device.GetSysExSend() ? 1 : 0) +
         " buffer count:" + n(device.GetSysExBufferCount()) + " size:" + n(device.GetSysExBufferSize()) +
         " delay:" + n(device.GetSysExDelay()));
    const CListMidiBank* banks = device.GetBanks();
    if (!banks || banks->IsEmpty())
        line(kNone);
    else
        for (const CMidiBank* bank : *banks) ReportBank(*bank, line);
    line(kGap);
}

// Nests programs under the bank and drum notes under their program by indentation alone. A bank
// without a program list still gets its name line and the gap line.
void CMidiConfigReport::ReportBank(const CMidiBank& bank, const Sink& line) {
    line("    Bank name:" + bank.GetName() + " value:" + n(bank.GetValue()));
    if (const CListMidiProgram* programs = bank.GetPrograms())
        for (const CMidiProgram* program : *programs) {
            line("      Program " + n(program->GetNumber()) + "=" + program->GetName());
            // A program without a drum note list simply adds no further lines.
            if (const CListDrumNote* notes = program->GetDrumNotes())
                for (const CDrumNote* note : *notes)
                    line("        Drum Note: name=" + note->GetName() + " symbol=" + n(note->GetSymbol()) +
                         " playback pitch=" + n(note->GetPlaybackPitch()) +
                         " recording pitch=" + n(note->GetRecordingPitch()));
        }
    line(kGap);
}

}  // namespace KE
