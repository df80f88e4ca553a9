/*
 * Holds a bank's name, value and program list, and does its searches, copies and General MIDI
 * filling through that list. Create makes the list and sets the bank as its parent; GetDevice
 * climbs the same kind of chain from bank to bank list to device, so a bank outside a list has no
 * device. A bank made for the archive has no program list until Serialize reads one: until then
 * FindProgram, CopyPrograms and FillGeneralMidi report an internal error, while HasDrumNotes
 * answers false.
 */
#include "scrivel/devices/MidiBank.h"

#include <cstdio>

#include "platform/core/Archive.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiBank, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

CMidiBank::~CMidiBank() { DestroyOwned(m_programs); }

CMidiBank* CMidiBank::Create(CListMidiBank* list, int value, std::string name) {
    auto* bank = new CMidiBank;
    bank->m_value = value;
    bank->m_name = std::move(name);
    bank->m_programs = new CListMidiProgram;
    bank->m_programs->SetParentNode(bank);
    if (list) {
        list->Add(bank);
        bank->SetModified();
    }
    return bank;
}

void CMidiBank::SetName(std::string name) {
    m_name = std::move(name);
    SetModified();
}

void CMidiBank::SetValue(int value) {
    m_value = value;
    SetModified();
}

CMidiDevice* CMidiBank::GetDevice() const {
    auto* list = dynamic_cast<CListMidiBank*>(GetParent());
    return list ? dynamic_cast<CMidiDevice*>(list->GetParent()) : nullptr;
}

CMidiProgram* CMidiBank::FindProgram(int number) const {
    if (!m_programs) KE_INTERNAL_ERROR();
    for (CMidiProgram* program : *m_programs)
        if (program->GetNumber() == number) return program;
    return nullptr;
}

CMidiProgram* CMidiBank::GetDefaultProgram(bool create) {
    CMidiProgram* program = FindProgram(kDefaultProgramNumber);
    if (!program && create) {
        program = CMidiProgram::Create(m_programs, kDefaultProgramNumber, kDefaultProgramName);
        SetModified();
    }
    return program;
}

CDrumNote* CMidiBank::FindDrumNote(int programNumber, int pitch) const {
    CMidiProgram* program = FindProgram(programNumber);
    return program ? program->FindDrumNote(pitch, true) : nullptr;
}

bool CMidiBank::HasDrumNotes() const {
    if (!m_programs) return false;
    for (const CMidiProgram* program : *m_programs)
        if (program->HasDrumNotes()) return true;
    return false;
}

void CMidiBank::CopyPrograms(const CMidiBank& source) {
    if (!m_programs || !source.m_programs) KE_INTERNAL_ERROR();
    // Setting the name afterwards gives the copy the source's name, whatever CreateCopy chose.
    for (const CMidiProgram* program : *source.m_programs)
        CMidiProgram::CreateCopy(*program, m_programs)->SetName(program->GetName());
    SetModified();
}

void CMidiBank::FillGeneralMidi() {
    if (!m_programs) KE_INTERNAL_ERROR();
    // False removes the default program as well, so GetDefaultProgram(true) below makes a new one
    // and no earlier drum notes remain in it.
    m_programs->Clear(false);
    if (CMidiDevice* device = GetDevice()) {
        std::array<bool, 16> drums{};
        // Channels count from zero here, so index 9 is MIDI channel 10. The setting belongs to the
        // device and therefore reaches beyond this bank.
        drums[9] = true;
        device->SetDrumChannels(drums);
    }
    // Numbers 0 to 127 are the melodic programs; the default program, 128, lies just past them and
    // cannot collide. The abbreviation is fetched but not kept.
    for (int number = 0; number < 128; ++number) {
        std::string name, abbreviation;
        GetGMProgramNames(number, name, abbreviation);
        CMidiProgram::Create(m_programs, number, name);
    }
    GetDefaultProgram(true)->FillGeneralMidiDrums();
    SetModified();
}

std::string CMidiBank::GetLabel(bool numberOnly, bool withNumber, bool flagDefault) const {
    CMidiDevice* device = GetDevice();
    // A bank without a device is labelled as under method 0.
    return GetLabel(numberOnly, withNumber, flagDefault, device ? device->GetBankSelectMethod() : 0);
}

std::string CMidiBank::GetLabel(bool numberOnly, bool withNumber, bool flagDefault, int method) const {
    CMidiDevice* device = GetDevice();
    // Splits the value into two 7-bit halves: 130 gives high 1 and low 2, shown as "1,2" under
    // method 0, while 128 gives 1 and 0 and shows as "1". Other methods show the undivided 130.
    const int high = m_value / 128, low = m_value & 0x7f;
    char text[64];
    if (numberOnly) {
        if (method != 0)
            std::snprintf(text, sizeof text, "%i", m_value);
        else if (low != 0)
            std::snprintf(text, sizeof text, "%i,%i", high, low);
        else
            std::snprintf(text, sizeof text, "%i", high);
        return text;
    }
    std::string label;
    if (withNumber) {
        const char* suffix = HasDrumNotes() ? "d" : "";
        if (method != 0)
            std::snprintf(text, sizeof text, "(%03i%s)", m_value, suffix);
        else
            std::snprintf(text, sizeof text, "(%03i,%03i%s)", high, low, suffix);
        label += text;
    }
    // A bank without a device gets the blank, as a bank that is not the first does.
    if (flagDefault) label += device && device->GetFirstBank() == this ? "*" : " ";
    // The space is added even when number and flag are both left out, so such a label starts with
    // a space.
    return label + " " + m_name;
}

void CMidiBank::Serialize(CArchive& ar) {
    // A negative result from the node base ends the call with name, value and programs unchanged.
    if (SerializeNodeBase(ar) < 0) return;
    if (ar.IsStoring()) {
        // The value is stored in 16 bits, which holds the largest pair of 7-bit halves, 127 * 128
        // + 127 = 16383. Loading must read name, value and programs in this same order.
        ar << m_name << std::int16_t(m_value);
        ar.WriteObject(m_programs);
        return;
    }
    m_name = ar.ReadString();
    m_value = ar.ReadShort();
    m_programs = ar.ReadObjectAs<CListMidiProgram>();
}

void CMidiBank::VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) { visit(m_programs); }

// Forgets the program list without destroying it, so the destructor then finds null. A caller that
// still needs the list must collect it through VisitOwned first.
void CMidiBank::DropLinks() {
    m_programs = nullptr;
    CMidiConfigNode::DropLinks();
}

}  // namespace KE
