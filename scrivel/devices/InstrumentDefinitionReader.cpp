/*
 * Turns the text of an instrument definition file into devices, banks, programs and note tables of
 * one manufacturer. Read goes over the same bytes in up to four passes, with seekSection rewinding
 * the shared cursor m_pos before each. Instruments make devices and banks, patch names fill banks
 * with programs, note names make tables, and a second walk over the instruments ties tables to
 * programs. The order matters, because each later pass looks up what earlier ones made. Banks and
 * programs are found again through m_bankByValue and m_programByNumber, which keep the first entry
 * for a key.
 */
#include "scrivel/devices/InstrumentDefinitionReader.h"

#include <cctype>
#include <climits>

#include "platform/core/TextCodec.h"
#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceManufacturer.h"
#include "scrivel/devices/MidiProgram.h"

namespace KE {

namespace {

// The name of a "[name]" line: up to the first "]", or to the end.
std::string blockName(std::string_view line) {
    // The line must not be empty; callers have already seen its "[". Names are converted to UTF-8
    // both when stored and when looked up, so the two forms match.
    std::string_view rest = line.substr(1);
    return TextCodec::Windows1252ToUtf8(rest.substr(0, rest.find(']')));
}

// An integer literal as scanf's "%i" reads it (decimal, 0x hexadecimal,
// leading-0 octal) at the start of the text; false without a digit.
bool scanInteger(std::string_view text, long long& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // Steps over either sign, but only "-" sets negative.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    // The prefix counts only with a hexadecimal digit behind it. "0x1F" gives 31 and "017" gives
    // 15, but "0xZ" falls to the octal case and gives 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        // Stops at the first character that is no digit in this base, so "08" gives 0: the 8 is
        // not octal.
        if (digit >= base) break;
        // Capped at each step, so a long run of digits cannot overflow the long long.
        value = std::min<long long>(value * base + digit, INT_MAX);
        any = true;
    }
    if (negative) value = -value;
    return any;
}

// "n=name" with 0 <= n < 128.
bool numberedEntry(std::string_view line, int& number, std::string& name) {
    const size_t eq = line.find('=');
    long long n = 0;
    // Text between the number and the "=" is ignored, so "12 x=Piano" gives 12. On false, number
    // and name stay untouched.
    if (eq == std::string_view::npos || !scanInteger(line.substr(0, eq), n) || n < 0 || n >= 128) return false;
    number = int(n);
    name = TextCodec::Windows1252ToUtf8(line.substr(eq + 1));
    return true;
}

}  // namespace

// Hands out views into m_bytes, not copies. A blank line gives true with an empty view; false
// means the end of the bytes.
bool CInstrumentDefinitionReader::nextLine(std::string_view& line) {
    if (m_pos >= m_bytes.size()) return false;
    const size_t start = m_pos;
    size_t end = start;
    while (end < m_bytes.size() && end - start < kMaxLineChars - 1 && m_bytes[end] != '\n') ++end;
    // A line longer than the limit has no line break at end, so the cursor stays there and the
    // next call returns the rest as a line of its own.
    m_pos = end < m_bytes.size() && m_bytes[end] == '\n' ? end + 1 : end;
    line = m_bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Text after a NUL byte is not part of the line.
    line = line.substr(0, line.find('\0'));
    return true;
}

// The whole line has to match. On success the cursor stands just after the header, so the next
// nextLine gives the section's first line.
bool CInstrumentDefinitionReader::seekSection(std::string_view section) {
    m_pos = 0;
    std::string_view line;
    while (nextLine(line))
        if (line == section) return true;
    return false;
}

bool CInstrumentDefinitionReader::Read(std::string_view bytes) {
    // Only a view is kept, so the caller's bytes must live until Read returns.
    m_bytes = bytes.substr(0, kMaxFileSize);
    // Each pass runs only when the section the one before it sought was there.
    if (!seekSection(".Instrument Definitions")) return false;
    readInstruments();
    // A missing section ends the reading with success: without patch names the note names are not
    // read either, and the devices and banks already made stay.
    if (!seekSection(".Patch Names")) return true;
    readPatchNames();
    if (!seekSection(".Note Names")) return true;
    readNoteNames();
    // The result needs no test, as the same header was found at the start.
    seekSection(".Instrument Definitions");
    readKeyAssignments();
    return true;
}

// Runs to the end of the bytes: unlike the two passes after it, it does not stop at a line
// starting with ".".
void CInstrumentDefinitionReader::readInstruments() {
    CDeviceDescription* device = nullptr;
    std::string_view line;
    while (nextLine(line)) {
        if (line.starts_with('[')) {
            device = m_manufacturer.AppendDevice(std::make_unique<CDeviceDescription>(blockName(line)));
            continue;
        }
        if (!device) continue;
        if (line.starts_with("BankSelMethod=")) {
            // The prefix is 14 characters long, so index 14 is the first one after it.
            // "BankSelMethod=2" gives 2; nothing, or a character outside 1 to 3, gives 0.
            const char c = line.size() > 14 ? line[14] : '\0';
            device->SetBankSelectMethod(c >= '1' && c <= '3' ? c - '0' : 0);
        } else if (line.starts_with("Patch[")) {
            std::string_view rest = line.substr(6);
            // The "]" has to be among the first nine characters, which limits the bank field to
            // eight. For "Patch[128]=GM" close is 3, the value is 128 and the name starts at close
            // + 2.
            const size_t close = rest.substr(0, 9).find(']');
            if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != '=') continue;
            const int value = rest.starts_with('*') ? 0 : CDeviceDescriptionFile::ToInt(rest.substr(0, close));
            CBankDescription* bank = device->AppendBank(
                std::make_unique<CBankDescription>(TextCodec::Windows1252ToUtf8(rest.substr(close + 2)), value));
            // A second bank with the same value still joins the device, but findBank keeps
            // returning the first. "*" was stored as 0, so it shares its key with "Patch[0]".
            m_bankByValue.try_emplace({device, value}, bank);
        }
    }
}

void CInstrumentDefinitionReader::readPatchNames() {
    // A patch-name table fills the first bank of its name only.
    std::unordered_map<std::string, CBankDescription*> banks;
    for (const auto& device : m_manufacturer.GetDevices())
        for (const auto& bank : device->GetBanks()) banks.try_emplace(bank->GetName(), bank.get());
    CBankDescription* bank = nullptr;
    std::string_view line;
    // The line starting with "." is consumed here, which does no harm because Read looks for the
    // next section from the top.
    while (nextLine(line) && !line.starts_with('.')) {
        if (line.starts_with('[')) {
            auto found = banks.find(blockName(line));
            // A block naming no known bank clears the pointer, so its entries are skipped until
            // the next "[" line.
            bank = found == banks.end() ? nullptr : found->second;
            continue;
        }
        int number = 0;
        std::string name;
        if (bank && numberedEntry(line, number, name)) addProgram(bank, std::move(name), number);
    }
}

void CInstrumentDefinitionReader::readNoteNames() {
    CNoteNameTable* table = nullptr;
    std::string_view line;
    while (nextLine(line) && !line.starts_with('.')) {
        if (line.starts_with('[')) {
            table = CNoteNameTable::Create(m_manufacturer, blockName(line));
            continue;
        }
        int key = 0;
        std::string name;
        // Entries before the first "[" line, or after a Create that gave no table, are dropped.
        if (table && numberedEntry(line, key, name)) table->AddEntry(std::move(name), key);
    }
}

void CInstrumentDefinitionReader::readKeyAssignments() {
    std::unordered_map<std::string, CDeviceDescription*> devices;
    // Built once for the pass. The plain pointers hold because no device or table is added while
    // it runs. With equal names the first device or table is the one found.
    for (const auto& device : m_manufacturer.GetDevices()) devices.try_emplace(device->GetName(), device.get());
    std::unordered_map<std::string, CNoteNameTable*> tables;
    for (const auto& table : m_manufacturer.GetNoteTables()) tables.try_emplace(table->GetName(), table.get());

    CDeviceDescription* device = nullptr;
    std::string_view line;
    while (nextLine(line)) {
        if (line.starts_with('[')) {
            auto found = devices.find(blockName(line));
            device = found == devices.end() ? nullptr : found->second;
            continue;
        }
        if (!device || !line.starts_with("Key[")) continue;
        // Key[bank,program]=table
        std::string_view rest = line.substr(4);
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) continue;
        const std::string_view bankField = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
        const size_t close = rest.find(']');
        // For "Key[0,*]=Drums" rest is now "*]=Drums", close is 1 and the table name starts at 3.
        // An empty table name is refused here, whereas a Patch line may have an empty bank name.
        if (close == std::string_view::npos || close + 2 >= rest.size() || rest[close + 1] != '=') continue;
        const std::string_view programField = rest.substr(0, close);
        auto table = tables.find(TextCodec::Windows1252ToUtf8(rest.substr(close + 2)));
        // Settled before the "*" case below, so an unknown table adds no default program.
        if (table == tables.end()) continue;
        // A bank field of "*" has no leading number and gives 0, the value readInstruments stored
        // for "Patch[*]".
        CBankDescription* bank = findBank(device, CDeviceDescriptionFile::ToInt(bankField));
        if (!bank) continue;
        CProgramDescription* program = nullptr;
        if (programField.starts_with('*')) {
            // "*" stands for the bank's default program, which is added here because patch name
            // entries only carry numbers from 0 to 127.
            program = bank->AddProgram(
                std::make_unique<CProgramDescription>(kDefaultProgramName, kDefaultProgramNumber));
            m_programByNumber.try_emplace({bank, kDefaultProgramNumber}, program);
        } else {
            // Only finds programs that the patch names made; for another number the result is null
            // and the line has no effect.
            program = findProgram(bank, CDeviceDescriptionFile::ToInt(programField));
        }
        if (program) program->SetNoteTable(table->second);
    }
}

CBankDescription* CInstrumentDefinitionReader::findBank(CDeviceDescription* device, int value) {
    auto found = m_bankByValue.find({device, value});
    return found == m_bankByValue.end() ? nullptr : found->second;
}

CProgramDescription* CInstrumentDefinitionReader::findProgram(CBankDescription* bank, int number) {
    auto found = m_programByNumber.find({bank, number});
    return found == m_programByNumber.end() ? nullptr : found->second;
}

void CInstrumentDefinitionReader::addProgram(CBankDescription* bank, std::string name, int number) {
    CProgramDescription* program = bank->AddProgram(std::make_unique<CProgramDescription>(std::move(name), number));
    // Keeps the index in step with the bank: a program added to the bank alone would not be found
    // by findProgram. When a number comes twice, the first program stays the one found.
    m_programByNumber.try_emplace({bank, number}, program);
}

}  // namespace KE
