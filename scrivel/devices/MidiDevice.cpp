/*
 * Holds one MIDI device's stored settings, banks and drum channels, and sends to its port during
 * playback. Setters of stored settings finish with SetModified, so the manager knows the set-up
 * must be saved. Playback state lives in tables by channel: sounding notes, controller values,
 * last bank sent, and channel state with owner, the last two changed under m_lock. AllocateChannel
 * ties these together: it finds a channel for a track, moves the controller values across and
 * sends bank and program. Sending methods do nothing without a port, and most turn a port failure
 * into an engine error.
 */
#include "scrivel/devices/MidiDevice.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/Archive.h"
#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiDevice, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

namespace {

// Status bytes for channel 0; the channel is added to form the real one, so a control change on
// channel 9 is 0xB0 + 9 = 0xB9.
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kControlChange = 0xB0;
constexpr unsigned char kPitchBend = 0xE0;
constexpr int kModulation = 1;
constexpr int kVolume = 7;
constexpr int kPan = 10;
constexpr int kSustain = 64;
constexpr int kSostenuto = 66;
constexpr int kSoftPedal = 67;
constexpr int kResetAllControllers = 121;
constexpr int kAllNotesOff = 123;
// SysEx on this synthesizer is never recorded or sent.
constexpr const char* kNoSysExDevice = "Microsoft GS Wavetable SW Synth";
// The schema from which device records carry the SysEx settings.
constexpr int kSysExSchema = 508;

// Position of a controller in the controller table, -1 when it has none.
int controllerPosition(int controller) {
    // Built on the first call and reused afterwards, which turns each lookup into one array
    // access. Table entries with a number outside 0 to 127 are left out, so no value is ever
    // recorded for them.
    static const std::array<int, 128> positions = [] {
        std::array<int, 128> map{};
        map.fill(-1);
        for (int p = 0; p < GetControllerCount(); ++p) {
            const int number = GetControllerInfoAt(p).controller;
            if (number >= 0 && number < 128) map[size_t(number)] = p;
        }
        return map;
    }();
    return controller >= 0 && controller < 128 ? positions[size_t(controller)] : -1;
}

bool validChannel(int channel) { return channel >= 0 && channel < 16; }

}  // namespace

// One row per entry of the controller table, each with a cell per channel. A last bank of -1 means
// none has been sent, so the first real bank on a channel always goes out.
CMidiDevice::CMidiDevice() : m_controllerValues(size_t(GetControllerCount())) {
    m_lastBank.fill(-1);
    for (auto& row : m_controllerValues) row.fill(0);
}

// DestroyOwned clears the list's parent first, so the list does not call back into a device that
// is already being destroyed. The output connection is only referred to and is left alone.
CMidiDevice::~CMidiDevice() { DestroyOwned(m_banks); }

// Builds a device with an empty bank list, taking flags, delay, bank-select method and SysEx
// settings from the template if given. Banks are not copied here; Clone does that.
CMidiDevice* CMidiDevice::Create(CListMidiDevice* list, std::string name, bool addToConfigs, const CMidiDevice* templ) {
    auto* device = new CMidiDevice;
    device->m_name = std::move(name);
    if (templ) {
        device->m_hasInput = templ->m_hasInput;
        device->m_hasOutput = templ->m_hasOutput;
        device->m_external = templ->m_external;
        device->m_echo = templ->m_echo;
        device->m_bankSelectMethod = templ->m_bankSelectMethod;
        device->m_hardwareDelay = templ->m_hardwareDelay;
        device->m_sysExRecord = templ->m_sysExRecord;
        device->m_sysExSend = templ->m_sysExSend;
        device->m_sysExBufferCount = templ->m_sysExBufferCount;
        device->m_sysExBufferSize = templ->m_sysExBufferSize;
        device->m_sysExDelay = templ->m_sysExDelay;
    }
    device->m_banks = new CListMidiBank;
    // The parent must be set by hand, since this list is not added to any other list that would do
    // it.
    device->m_banks->SetParentNode(device);
    device->ResetChannelStates(false);
    // Without a list the device has no parent, hence no manager to mark modified and no
    // configurations to join.
    if (list) {
        list->Add(device);
        device->SetModified();
        CMidiDeviceConfigManager* manager = device->GetConfigManager();
        // Each configuration gets a connection with no port yet, so the new device is listed there
        // and can be wired later.
        if (addToConfigs && manager && manager->GetConfigs())
            for (CMidiDeviceConfig* config : *manager->GetConfigs()) config->GetConnections()->Connect(nullptr, device);
    }
    return device;
}

// Goes through Create with this device as template, then rebuilds each bank in order, so the copy
// shares no bank or program objects with the original.
CMidiDevice* CMidiDevice::Clone(CListMidiDevice* list, std::string name) const {
    CMidiDevice* device = Create(list, std::move(name), true, this);
    if (m_banks)
        for (const CMidiBank* bank : *m_banks) device->AddBank(bank->GetValue(), bank->GetName())->CopyPrograms(*bank);
    return device;
}

void CMidiDevice::Delete() {
    // Both this call and SetModified reach the manager through the parent, so they must come
    // before the deletion, which also takes the device out of its list. The device must be
    // heap-allocated, and no pointer to it may be used afterwards.
    RemoveFromConfigurations();
    SetModified();
    delete this;
}

void CMidiDevice::RemoveFromConfigurations() {
    CMidiDeviceConfigManager* manager = GetConfigManager();
    if (!manager || !manager->GetConfigs()) return;
    // Every configuration has to drop its references, or its connections would point at a
    // destroyed device.
    for (CMidiDeviceConfig* config : *manager->GetConfigs()) config->ForgetDevice(this);
    m_outputConnection = nullptr;
}

// ---- stored settings

void CMidiDevice::SetName(std::string name) {
    m_name = std::move(name);
    // Taking this name switches SysEx off; a later change to another name does not switch it back
    // on.
    if (m_name == kNoSysExDevice) m_sysExRecord = m_sysExSend = false;
    SetModified();
}

void CMidiDevice::SetHasInput(bool on) {
    m_hasInput = on;
    SetModified();
}

void CMidiDevice::SetHasOutput(bool on) {
    m_hasOutput = on;
    SetModified();
}

void CMidiDevice::SetReassignPolicy(int policy) {
    m_reassignPolicy = policy;
    SetModified();
}

void CMidiDevice::SetExternal(bool on) {
    m_external = on;
    SetModified();
}

void CMidiDevice::SetEcho(bool on) {
    m_echo = on;
    SetModified();
}

void CMidiDevice::SetHardwareDelay(int ms) {
    m_hardwareDelay = ms;
    SetModified();
}

void CMidiDevice::SetBankSelectMethod(int method) {
    m_bankSelectMethod = method;
    SetModified();
}

void CMidiDevice::SetSysExSettings(bool record, bool send, int bufferCount, int bufferSize, int delay) {
    // Judged by the present name. Just the two switches are forced off; buffer count, size and
    // delay are stored as given.
    const bool allowed = m_name != kNoSysExDevice;
    m_sysExRecord = record && allowed;
    m_sysExSend = send && allowed;
    m_sysExBufferCount = bufferCount;
    m_sysExBufferSize = bufferSize;
    m_sysExDelay = delay;
    SetModified();
}

// ---- banks and programs

CMidiBank* CMidiDevice::FindBank(int value) const {
    // A missing bank list counts as an internal error here, while an unknown value is a normal
    // result and gives null. With duplicate values the first bank in list order wins.
    if (!m_banks) KE_INTERNAL_ERROR();
    for (CMidiBank* bank : *m_banks)
        if (bank->GetValue() == value) return bank;
    return nullptr;
}

CMidiBank* CMidiDevice::GetFirstBank() const { return m_banks ? m_banks->GetFirst() : nullptr; }

// The result 0 may mean either a bank with value 0 or no bank at all; use GetFirstBank to tell
// them apart.
int CMidiDevice::GetFirstBankValue() const {
    CMidiBank* bank = GetFirstBank();
    return bank ? bank->GetValue() : 0;
}

// The order matters beyond display: GetFirstBankValue and GetFirstSound take their answer from the
// front of the list.
void CMidiDevice::MakeFirstBank(CMidiBank* bank) {
    if (!m_banks) KE_INTERNAL_ERROR();
    m_banks->MoveToFront(bank);
    SetModified();
}

CMidiBank* CMidiDevice::FindBankByNamePrefix(const std::string& text) const {
    // An empty text would be a prefix of every name and match the first bank, so it is refused.
    if (text.empty() || !m_banks) return nullptr;
    for (CMidiBank* bank : *m_banks)
        if (bank->GetName().compare(0, text.size(), text) == 0) return bank;
    return nullptr;
}

// Needs the exact name, unlike the prefix search, and gives 0 for an unknown name, which is also a
// possible bank value.
int CMidiDevice::FindBankValueByName(const std::string& name) const {
    if (m_banks)
        for (const CMidiBank* bank : *m_banks)
            if (bank->GetName() == name) return bank->GetValue();
    return 0;
}

CMidiProgram* CMidiDevice::FindProgram(int bankValue, int number) const {
    CMidiBank* bank = FindBank(bankValue);
    return bank ? bank->FindProgram(number) : nullptr;
}

CMidiBank* CMidiDevice::AddBank(int value, std::string name) {
    if (!m_banks) KE_INTERNAL_ERROR();
    return CMidiBank::Create(m_banks, value, std::move(name));
}

bool CMidiDevice::MoveBank(CMidiBank* bank, bool up) {
    // A move the list refuses returns false and leaves the manager unmarked.
    if (!m_banks || !m_banks->Move(bank, up)) return false;
    SetModified();
    return true;
}

void CMidiDevice::DeleteBank(CMidiBank* bank) {
    // Removal comes first and acts as an ownership check: a bank that this list does not hold is
    // not deleted.
    if (!m_banks || !m_banks->Remove(bank)) return;
    delete bank;
    SetModified();
}

CMidiBank* CMidiDevice::GetGeneralMidiBank() {
    // The prefix search also accepts longer names such as "General MIDI 2". The bank found is
    // filled again, not just a new one.
    CMidiBank* bank = FindBankByNamePrefix("General MIDI");
    if (!bank) bank = AddBank(0, "General MIDI");
    bank->FillGeneralMidi();
    return bank;
}

// ---- drum channels

void CMidiDevice::SetDrumChannel(int channel, bool drum) {
    if (!validChannel(channel)) KE_INTERNAL_ERROR();
    m_drum[size_t(channel)] = drum;
    SetModified();
}

void CMidiDevice::SetDrumChannels(const std::array<bool, 16>& drums) {
    m_drum = drums;
    SetModified();
}

std::string CMidiDevice::FormatDrumChannels() const {
    std::string text;
    // Channels count from 0 inside and from 1 in the text: indices 9 and 15 give "10,16".
    // ParseDrumChannels makes the opposite shift.
    for (int c = 0; c < 16; ++c) {
        if (!m_drum[size_t(c)]) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(c + 1);
    }
    return text;
}

// Reads a comma-separated list into a fresh set that replaces the old one only at the end, so a
// false result changes nothing. "10, 16,x" sets indices 9 and 15; "x" reads as 0 and is ignored.
// An empty text clears all drum channels.
bool CMidiDevice::ParseDrumChannels(const std::string& text) {
    std::array<bool, 16> drums{};
    size_t start = 0;
    // The test includes the end position so that an empty text or an empty last token is still
    // processed; start then moves past the end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(start, end - start);
        // A decimal number at the token's start, as the C library reads one;
        // digits past what an int holds are not read.
        size_t i = token.find_first_not_of(" \t");
        bool negative = false;
        if (i != std::string::npos && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
        long n = 0;
        // The limit is tested before each digit is added, so n stays below 1000000 and cannot
        // overflow. Such a number is out of range and is ignored below.
        for (; i < token.size() && token[i] >= '0' && token[i] <= '9' && n < 100000; ++i) n = n * 10 + (token[i] - '0');
        if (negative) n = -n;
        // This value abandons the whole text, whereas other numbers outside 1 to 16 are skipped
        // one by one.
        if (n == -2) return false;
        if (n >= 1 && n <= 16) drums[size_t(n - 1)] = true;
        start = end + 1;
    }
    SetDrumChannels(drums);
    return true;
}

// Keeps a channel that is already a drum channel, otherwise takes the lowest one. Without any drum
// channel the argument comes back unchanged, so the caller cannot assume the result is one.
int CMidiDevice::GetDrumChannel(int channel) const {
    if (IsDrumChannel(channel)) return channel;
    for (int c = 0; c < 16; ++c)
        if (m_drum[size_t(c)]) return c;
    return channel;
}

// An invalid channel also leads to the search for the lowest non-drum channel; if all 16 are drum
// channels, the argument is returned as it came, even when invalid.
int CMidiDevice::GetNonDrumChannel(int channel) const {
    if (validChannel(channel) && !m_drum[size_t(channel)]) return channel;
    for (int c = 0; c < 16; ++c)
        if (!m_drum[size_t(c)]) return c;
    return channel;
}

// ---- sounding notes

void CMidiDevice::SetNoteSounding(int pitch, int channel, bool sounding) {
    if (pitch < 0 || pitch >= 128 || !validChannel(channel)) return;
    // Each pitch has a 16-bit mask with one bit per channel: pitch 60 on channel 9 sets bit 0x200
    // in entry 60. It is a flag, not a count, so a single note-off clears a note started twice.
    const auto bit = static_cast<std::uint16_t>(1u << channel);
    if (sounding)
        m_sounding[size_t(pitch)] |= bit;
    else
        m_sounding[size_t(pitch)] &= static_cast<std::uint16_t>(~bit);
}

bool CMidiDevice::IsNoteSounding(int pitch, int channel) const {
    if (pitch < 0 || pitch >= 128 || !validChannel(channel)) return false;
    return (m_sounding[size_t(pitch)] >> channel) & 1u;
}

// Clears the record without sending anything; notes still heard must be silenced before this, as
// their note-offs can no longer be derived.
void CMidiDevice::ClearSoundingNotes() { m_sounding.fill(0); }

// The pointer leads into the program itself and must not be used after the program is deleted or
// renamed.
const std::string* CMidiDevice::FindProgramName(int bank, int program) const {
    const CMidiProgram* found = FindProgram(bank, program);
    return found ? &found->GetName() : nullptr;
}

// Returns true as soon as a bank exists. If that bank has no programs, program keeps the caller's
// value and programName stays null, so test programName before using program.
bool CMidiDevice::GetFirstSound(int& bank, int& program, const std::string*& programName) const {
    programName = nullptr;
    const CMidiBank* first = GetFirstBank();
    if (!first) return false;
    bank = first->GetValue();
    if (const CMidiProgram* head = first->GetPrograms() ? first->GetPrograms()->GetFirst() : nullptr) {
        program = head->GetNumber();
        programName = &head->GetName();
    }
    return true;
}

void CMidiDevice::send(unsigned char status, unsigned char data1, unsigned char data2) {
    // Expects a port to be set; the callers test this first and also catch the CMidiPortError it
    // may throw.
    m_port->Send(status, data1, data2);
}

// Turns each set bit into a note-off, for example 0x89 60 0 for pitch 60 on channel 9. The bits
// stay set, so a second call sends them again unless ClearSoundingNotes is called.
void CMidiDevice::sendSoundingNoteOffs() {
    for (int pitch = 0; pitch < 128; ++pitch)
        for (int channel = 0; channel < 16; ++channel)
            if ((m_sounding[size_t(pitch)] >> channel) & 1u)
                send(static_cast<unsigned char>(kNoteOff + channel), static_cast<unsigned char>(pitch), 0);
}

void CMidiDevice::SilenceSoundingNotes() {
    if (!m_port) return;
    try {
        sendSoundingNoteOffs();
    } catch (const CMidiPortError& e) {
        RaiseEngineError(kMidiPortError, e.what());
    }
}

// Note-offs go out first, then controller 121 on all 16 channels. The recorded controller values
// are not touched.
void CMidiDevice::ResetAllControllers() {
    if (!m_port) return;
    try {
        sendSoundingNoteOffs();
        for (int channel = 0; channel < 16; ++channel)
            send(static_cast<unsigned char>(kControlChange + channel), kResetAllControllers, 0);
    } catch (const CMidiPortError& e) {
        RaiseEngineError(kMidiPortError, e.what());
    }
}

// Puts each channel into a neutral state with explicit messages before the general reset. A
// partial reset leaves out volume, sostenuto and soft pedal. Recorded controller values and last
// banks remain as they were.
void CMidiDevice::ResetChannels(bool partial) {
    if (!m_port) return;
    try {
        sendSoundingNoteOffs();
        for (int c = 0; c < 16; ++c) {
            const auto cc = static_cast<unsigned char>(kControlChange + c);
            // Pitch bend sends its low seven bits first: 0 and 64 make 64 * 128 = 8192, the
            // centre.
            send(static_cast<unsigned char>(kPitchBend + c), 0, 64);
            send(cc, kModulation, 0);
            if (!partial) send(cc, kVolume, 127);
            send(cc, kPan, 64);
            send(cc, kSustain, 0);
            if (!partial) {
                send(cc, kSostenuto, 0);
                send(cc, kSoftPedal, 0);
            }
            send(cc, kResetAllControllers, 0);
            send(cc, kAllNotesOff, 0);
        }
    } catch (const CMidiPortError&) {
        // Playback is stopping: a port that fails now has nothing left to stop.
    }
}

// ---- sending

int CMidiDevice::GetLastBankSent(int channel) const { return validChannel(channel) ? m_lastBank[size_t(channel)] : -1; }

// Records the bank without sending it, so the next SendBankAndProgram with the same bank leaves
// out the bank select.
void CMidiDevice::SetLastBankSent(int bankValue, int channel) {
    if (!validChannel(channel)) KE_INTERNAL_ERROR();
    m_lastBank[size_t(channel)] = bankValue;
}

// Makes the next SendBankAndProgram on each channel send its bank again, even if it is the same
// one.
void CMidiDevice::ForgetLastBanks() { m_lastBank.fill(-1); }

void CMidiDevice::SendController(int controller, int value, int channel) {
    if (!m_port || !validChannel(channel) || controller < 0 || controller > 127) return;
    const auto cc = static_cast<unsigned char>(kControlChange + channel);
    // Controllers below 32 carry 14 bits, with the low half on the number 32 higher; 99 and 101
    // pair with 98 and 100. Volume and pan are sent as single 7-bit values in spite of their
    // numbers.
    int partner = -1;
    if (controller < 32 && controller != kVolume && controller != kPan)
        partner = controller + 32;
    else if (controller == 99 || controller == 101)
        partner = controller - 1;
    try {
        if (partner < 0) {
            send(cc, static_cast<unsigned char>(controller), static_cast<unsigned char>(value & 0x7f));
        } else {
            // The high seven bits go first: value 8192 for controller 1 sends 64 on controller 1,
            // then 0 on controller 33.
            send(cc, static_cast<unsigned char>(controller), static_cast<unsigned char>((value >> 7) & 0x7f));
            send(cc, static_cast<unsigned char>(partner), static_cast<unsigned char>(value & 0x7f));
        }
    } catch (const CMidiPortError& e) {
        RaiseEngineError(kMidiPortError, e.what());
    }
}

void CMidiDevice::SendBankAndProgram(int bank, int program, int channel) {
    if (!m_port || !validChannel(channel)) return;
    // A program change has one data byte: a third byte would reach the
    // device as a second program change by running status.
    auto sendMessage = [this](DWORD message) {
        // The message is packed with the status in the lowest byte, then the two data bytes;
        // masking with 0x7F keeps a data byte from being taken for a status.
        const unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                                        static_cast<unsigned char>((message >> 8) & 0x7F),
                                        static_cast<unsigned char>((message >> 16) & 0x7F)};
        // The mask matches 0xC0 to 0xDF, program change and channel pressure, which both have one
        // data byte: 0xC9 gives length 2, while 0xB9 gives 3.
        m_port->Send(bytes, (bytes[0] & 0xE0) == 0xC0 ? 2 : 3);
    };
    try {
        // The bank select is left out when the channel already has this bank. The new bank is
        // noted after sending, so a port failure leaves the old value and the next call tries
        // again.
        if (bank != m_lastBank[size_t(channel)]) {
            CTrackPlaybackState::SendBankAndProgram(m_bankSelectMethod, bank, -1, channel, sendMessage);
            m_lastBank[size_t(channel)] = bank;
        }
        // A program outside 0 to 127 sends the bank alone. Program 5 on channel 9 packs to 0x05C9,
        // sent as the bytes C9 05.
        if (program >= 0 && program <= 127) sendMessage(DWORD(0xC0 | channel) | DWORD(program) << 8);
    } catch (const CMidiPortError& e) {
        RaiseEngineError(kMidiPortError, e.what());
    }
}

// Writes text only for the methods listed; for others the caller's string keeps its old content.
// With the normal method, bank 130 splits into 130 >> 7 = 1 and 130 & 0x7f = 2, shown as "Ctrl0:1
// Ctrl32:2".
void CMidiDevice::FormatBankSelect(int bankValue, std::string& text) const {
    char buffer[64];
    switch (m_bankSelectMethod) {
    case kBankSelectNormal:
        std::snprintf(buffer, sizeof buffer, "Bank Select Ctrl0:%i Ctrl32:%i", (bankValue >> 7) & 0x7f,
                      bankValue & 0x7f);
        break;
    case kBankSelectCtl0:
    case kBankSelectCtl32:
        std::snprintf(buffer, sizeof buffer, "Bank Select Ctrl0:%i", bankValue & 0x7f);
        break;
    case kBankSelectPatch:
        std::snprintf(buffer, sizeof buffer, "Bank Select via Patch: %i", bankValue);
        break;
    default:
        return;
    }
    text = buffer;
}

// ---- controller values

void CMidiDevice::RecordControllerValue(int controller, int value, int channel) {
    // Values of controllers missing from the table are dropped silently, and GetControllerValue
    // later reports 0 for them.
    const int position = controllerPosition(controller);
    if (position < 0 || !validChannel(channel)) return;
    m_controllerValues[size_t(position)][size_t(channel)] = value;
}

int CMidiDevice::GetControllerValue(int controller, int channel) const {
    const int position = controllerPosition(controller);
    return position >= 0 && validChannel(channel) ? m_controllerValues[size_t(position)][size_t(channel)] : 0;
}

// Only the channel put back is cleared: clearing every channel would lose
// what a track that moved has just copied to its new channel.
void CMidiDevice::ResetControllerValues(bool resend, int channel) {
    // Without a port the recorded values stay as they are too. A channel of -1 means all sixteen.
    if (!m_port) return;
    const int pan = controllerPosition(kPan);
    for (size_t p = 0; p < m_controllerValues.size(); ++p) {
        for (int c = 0; c < 16; ++c) {
            if (channel != -1 && c != channel) continue;
            int& cell = m_controllerValues[p][size_t(c)];
            // A cell of 0 counts as never changed, so the default is sent just for controllers
            // that were used; this keeps the traffic small.
            if (resend && cell != 0)
                SendController(GetControllerInfoAt(int(p)).controller, GetControllerInfoAt(int(p)).defaultValue, c);
            // Pan rests at its centre, 64, so ResendControllerValues will send it even after a
            // reset.
            cell = int(p) == pan ? 64 : 0;
        }
    }
}

void CMidiDevice::CopyControllerValues(int from, int to) {
    if (!validChannel(from) || !validChannel(to)) return;
    // Copies the record alone; nothing reaches the device until ResendControllerValues is called
    // for the new channel.
    for (auto& row : m_controllerValues) row[size_t(to)] = row[size_t(from)];
}

// Sends the nonzero cells; a controller recorded as 0 is skipped, as 0 also stands for never set.
void CMidiDevice::ResendControllerValues(int channel) {
    if (!m_port || !validChannel(channel)) return;
    for (size_t p = 0; p < m_controllerValues.size(); ++p)
        if (const int value = m_controllerValues[p][size_t(channel)])
            SendController(GetControllerInfoAt(int(p)).controller, value, channel);
}

// ---- channels handed to tracks

void CMidiDevice::ResetChannelStates(bool keepPlayAlong) {
    std::lock_guard guard(m_lock);
    for (size_t c = 0; c < 16; ++c) {
        // A channel held for play-along keeps both its state and its owner.
        if (keepPlayAlong && m_channelState[c] == kChannelPlayAlong) continue;
        m_channelState[c] = kChannelFree;
        m_owner[c] = nullptr;
    }
}

void CMidiDevice::SetChannelOwner(CTrack* track, int channel, int state) {
    if (!validChannel(channel)) return;
    // Owner and state change under one lock, so GetChannelState and GetChannelOwner never read a
    // half-made change. The previous owner is not told: its current channel still names this one,
    // which is why AllocateChannel checks ownership.
    std::lock_guard guard(m_lock);
    m_owner[size_t(channel)] = track;
    if (track) {
        track->SetCurrentChannel(channel);
        track->SetSoundingCount(0);
    }
    m_channelState[size_t(channel)] = state;
}

void CMidiDevice::ReleaseChannel(int channel) { SetChannelOwner(nullptr, channel, kChannelFree); }

int CMidiDevice::GetChannelState(int channel) const {
    if (!validChannel(channel)) return kChannelFree;
    std::lock_guard guard(m_lock);
    return m_channelState[size_t(channel)];
}

CTrack* CMidiDevice::GetChannelOwner(int channel) const {
    if (!validChannel(channel)) return nullptr;
    std::lock_guard guard(m_lock);
    return m_owner[size_t(channel)];
}

CTrack* CMidiDevice::GetAutoChannelOwner(int channel) const {
    if (!validChannel(channel)) return nullptr;
    return m_channelState[size_t(channel)] == kChannelAutomatic ? m_owner[size_t(channel)] : nullptr;
}

// Looks for the lowest enabled channel of the wanted kind that is free. If all suitable ones are
// taken, it returns the lowest of them with found false, or 0 when none is suitable, so found must
// be checked before the channel is claimed.
int CMidiDevice::FindFreeChannel(bool drum, bool& found) const {
    found = false;
    if (!m_outputConnection) return 0;
    int first = -1;
    for (int c = 0; c < 16; ++c) {
        if (!m_outputConnection->IsChannelEnabled(c) || m_drum[size_t(c)] != drum) continue;
        if (first < 0) first = c;
        if (m_channelState[size_t(c)] == kChannelFree) {
            found = true;
            return c;
        }
    }
    return first < 0 ? 0 : first;
}

int CMidiDevice::AllocateChannel(CTrack& track, int bank, int program) {
    // Read before SetChannelOwner below overwrites the track's channel; the old number is needed
    // to move its controller values.
    const int current = track.GetCurrentChannel();
    // The remembered channel counts only while the track still owns it, as it may have been
    // released or given away since. An owned channel is kept, and bank and program are sent again
    // only if either has changed.
    if (current != kNoDeviceChannel && GetAutoChannelOwner(current) == &track) {
        if (track.GetCurrentBank() == bank && track.GetCurrentProgram() == program) return current;
        track.SetCurrentBank(bank);
        track.SetCurrentProgram(program);
        if (program != kNoCurrentProgram) SendBankAndProgram(bank, program, current);
        return current;
    }
    bool found = false;
    const int channel = FindFreeChannel(track.IsDrumTrack() != 0, found);
    // The track's bank, program and channel are still untouched here, so a failed request has no
    // effect on them.
    if (!found) return -1;
    SetChannelOwner(&track, channel, kChannelAutomatic);
    track.SetCurrentBank(bank);
    track.SetCurrentProgram(program);
    // The order matters: the values are copied first, because the reset wipes the old channel's
    // record while sending defaults there. Then the new channel receives the copied values.
    if (validChannel(current) && current != channel) {
        CopyControllerValues(current, channel);
        ResetControllerValues(true, current);
        ResendControllerValues(channel);
    }
    if (program != kNoCurrentProgram) SendBankAndProgram(bank, program, channel);
    return channel;
}

void CMidiDevice::AdjustSoundingCount(CTrack& track, int channel, int delta) {
    if (!validChannel(channel)) return;
    std::lock_guard guard(m_lock);
    // The channel is freed when the count would fall below zero, not when it reaches zero: with
    // delta -1, a count of 1 becomes 0 and the channel is kept; the next call gives -1 and
    // releases it.
    const int count = track.GetSoundingCount() + delta;
    if (count >= 0) {
        track.SetSoundingCount(count);
        return;
    }
    track.SetSoundingCount(0);
    // Channels in another state, such as play-along, are not released by counting.
    if (m_channelState[size_t(channel)] == kChannelAutomatic) {
        m_channelState[size_t(channel)] = kChannelFree;
        m_owner[size_t(channel)] = nullptr;
    }
}

// ---- stored record

void CMidiDevice::Serialize(CArchive& ar) {
    // Writes and reads the fields in the same fixed order and widths; a change on one side needs
    // the same change on the other, and a new field needs a schema test when loading. A negative
    // result leaves out the rest of the record.
    const int schema = SerializeNodeBase(ar);
    if (schema < 0) return;
    if (ar.IsStoring()) {
        ar << std::uint8_t(m_hasInput) << std::uint8_t(m_hasOutput) << std::uint8_t(m_external) << std::uint8_t(m_echo);
        ar << std::int16_t(m_hardwareDelay) << std::int16_t(0) << m_name << std::int16_t(m_bankSelectMethod);
        ar.WriteObject(m_banks);
        ar.WriteObject(m_outputConnection);
        for (int value : m_lastBank) ar << std::int32_t(value);
        for (bool drum : m_drum) ar << std::int32_t(drum ? 1 : 0);
        {
            // Held because playback may be changing the states through the locked methods.
            std::lock_guard guard(m_lock);
            for (int state : m_channelState) ar << std::int32_t(state);
        }
        ar << std::uint8_t(m_sysExRecord) << std::uint8_t(m_sysExSend) << std::int16_t(m_sysExBufferCount)
           << std::int16_t(m_sysExBufferSize) << std::int16_t(m_sysExDelay);
        ar << std::int16_t(m_reassignPolicy);
        return;
    }
    m_hasInput = ar.ReadByte() != 0;
    m_hasOutput = ar.ReadByte() != 0;
    m_external = ar.ReadByte() != 0;
    m_echo = ar.ReadByte() != 0;
    m_hardwareDelay = ar.ReadShort();
    (void)ar.ReadShort();
    m_name = ar.ReadString();
    m_bankSelectMethod = ar.ReadShort();
    // The pointer is replaced without destroying an earlier list, so a record must be read into a
    // newly created device.
    m_banks = ar.ReadObjectAs<CListMidiBank>();
    m_outputConnection = ar.ReadObjectAs<CMidiDeviceConnection>();
    for (int& value : m_lastBank) value = ar.ReadLong();
    for (bool& drum : m_drum) drum = ar.ReadLong() != 0;
    // Channel states are run-time only: a loaded device has every channel free.
    for (int i = 0; i < 16; ++i) (void)ar.ReadLong();
    // Older records end before these fields, and the device keeps its initial values. A record of
    // schema 600 has the SysEx settings but no reassign policy, which starts with 1004.
    if (schema >= kSysExSchema) {
        m_sysExRecord = ar.ReadByte() != 0;
        m_sysExSend = ar.ReadByte() != 0;
        m_sysExBufferCount = ar.ReadShort();
        m_sysExBufferSize = ar.ReadShort();
        m_sysExDelay = ar.ReadShort();
    }
    if (schema >= kMidiConfigVersion) m_reassignPolicy = ar.ReadShort();
    // Applied again after loading, since the stored switches may be on for this name.
    if (m_name == kNoSysExDevice) m_sysExRecord = m_sysExSend = false;
}

// The output connection is not visited, as the device refers to it without owning it.
void CMidiDevice::VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) { visit(m_banks); }

void CMidiDevice::DropLinks() {
    // With the pointer cleared, the destructor does not delete the bank list, which a failed load
    // frees separately; otherwise it would be destroyed twice.
    m_banks = nullptr;
    m_outputConnection = nullptr;
    CMidiConfigNode::DropLinks();
}

}  // namespace KE
