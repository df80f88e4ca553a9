/*
 * Carries a bank between three forms: the set-up's live bank, this description, and sections of a
 * device description file. Reading numbers its keys from 1 and stops at the first one missing, so
 * writing numbers them without gaps and old sections have to be deleted before a shorter list is
 * written. Note names hang below each program in a table that exists only when there is something
 * to put in it.
 */
#include "scrivel/devices/BankDescription.h"

#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceManufacturer.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/devices/NoteNameTable.h"

namespace KE {

IMPLEMENT_DYNAMIC(CBankDescription, CMidiDeviceDescriptionNode)

namespace {
// What the reader takes of a "number,name" value.
constexpr size_t kProgramValueChars = 36;
// Counted in characters, not bytes, and including the number and the comma; longer values are cut
// on reading.
constexpr size_t kNoteNameValueChars = 79;
}  // namespace

CBankDescription::CBankDescription(std::string name, int value) : m_name(std::move(name)), m_value(value) {}

CBankDescription::CBankDescription(const CMidiBank& bank, CDeviceManufacturer& manufacturer)
    : m_name(bank.GetName()), m_value(bank.GetValue()) {
    for (const CMidiProgram* program : *bank.GetPrograms())
        m_programs.push_back(std::make_unique<CProgramDescription>(*program, manufacturer));
}

CProgramDescription* CBankDescription::AddProgram(std::unique_ptr<CProgramDescription> program) {
    // The pointer stays good as the vector grows, since the vector holds owning pointers and not
    // the programs themselves.
    return m_programs.emplace_back(std::move(program)).get();
}

CProgramDescription* CBankDescription::FindProgram(int number) const {
    for (const auto& program : m_programs)
        if (program->GetNumber() == number) return program.get();
    return nullptr;
}

std::string CBankDescription::SectionName(const std::string& device, const std::string& bank) {
    return "Bank:" + device + "," + bank;
}

bool CBankDescription::ReadPrograms(const std::string& device, CDeviceDescriptionFile& file,
                                    CDeviceManufacturer& manufacturer) {
    const std::string own = SectionName(device, m_name), shared = "Bank:" + m_name;
    for (int i = 1;; ++i) {
        const std::string key = "Program" + std::to_string(i);
        std::string value = file.GetString(own, key, "?", kProgramValueChars);
        // The fallback is made key by key, not section by section: when the device's own section
        // ends at Program2 and the shared one goes on to Program4, programs 3 and 4 come from the
        // shared one.
        if (value.starts_with('?')) value = file.GetString(shared, key, "?", kProgramValueChars);
        if (value.starts_with('?')) return true;
        int number = 0;
        std::string name;
        CDeviceDescriptionFile::SplitNumberedValue(value, number, name);
        // A skipped number takes nothing from the entry budget, and reading goes on with the next
        // key.
        if (number < 0 || number > kDefaultProgramNumber) continue;  // no such program
        // When the budget runs out, the programs read so far stay in the bank; the caller learns
        // of the cut only from the false result.
        if (!file.TakeEntry()) return false;
        CProgramDescription* program = AddProgram(std::make_unique<CProgramDescription>(name, number));
        // The section is found by the program's name, not its number, so programs of one name in
        // this bank read the same note list.
        const std::string notes = CNoteNameTable::SectionName(device, m_name, name);
        for (int n = 1;; ++n) {
            const std::string entry = file.GetString(notes, "NoteName" + std::to_string(n), "?", kNoteNameValueChars);
            if (entry.starts_with('?')) break;
            int noteKey = 0;
            std::string noteName;
            CDeviceDescriptionFile::SplitNumberedValue(entry, noteKey, noteName);
            if (noteName.empty() || noteKey < 0 || noteKey > 127) continue;
            if (!file.TakeEntry()) return false;
            // Made at the first usable note name, so that a program without any keeps a null
            // table, which WriteBank and ToBank test for.
            if (!program->GetNoteTable()) program->SetNoteTable(CNoteNameTable::Create(manufacturer));
            program->GetNoteTable()->AddEntry(noteName, noteKey);
        }
    }
}

void CBankDescription::WriteBank(const std::string& device, CDeviceDescriptionFile& file) const {
    const std::string section = SectionName(device, m_name);
    int i = 0;
    // The key counts positions while the value carries the program's own number: a first program
    // numbered 40 is written as Program1=40,name.
    for (const auto& program : m_programs)
        file.WriteString(section, "Program" + std::to_string(++i),
                         std::to_string(program->GetNumber()) + "," + program->GetName());
    for (const auto& program : m_programs)
        if (program->GetNoteTable()) program->GetNoteTable()->WriteNoteTable(device, m_name, program->GetName(), file);
}

void CBankDescription::DeleteBankSections(const std::string& device, CDeviceDescriptionFile& file) const {
    file.DeleteSection(SectionName(device, m_name));
    // ReadPrograms falls back to this section for each key it misses, so a longer list left here
    // would show through behind a shorter one.
    file.DeleteSection("Bank:" + m_name);
    // Left behind, a longer old note list would show through a shorter new one.
    for (const auto& program : m_programs)
        file.DeleteSection(CNoteNameTable::SectionName(device, m_name, program->GetName()));
}

CMidiBank* CBankDescription::ToBank(CMidiDevice& device, bool withPrograms) const {
    CMidiBank* bank = CMidiBank::Create(device.GetBanks(), m_value, m_name);
    if (!withPrograms) return bank;
    for (const auto& description : m_programs) {
        CMidiProgram* program = CMidiProgram::Create(bank->GetPrograms(), description->GetNumber(),
                                                     description->GetName());
        if (!description->GetNoteTable()) continue;
        for (const auto& entry : description->GetNoteTable()->GetEntries()) {
            CDrumNote* note = program->GetDrumNotes()->InsertBefore(nullptr);
            note->SetName(entry->GetName());
            // A note name has a single key, which serves as both the playback and the recording
            // pitch.
            note->SetPlaybackPitch(entry->GetKey());
            note->SetRecordingPitch(entry->GetKey());
        }
    }
    return bank;
}

void CBankDescription::AppendProgramsTo(CListMidiProgram& list) const {
    for (const auto& description : m_programs)
        list.Append(CMidiProgram::Create(nullptr, description->GetNumber(), description->GetName()));
}

}  // namespace KE
