#pragma once
// CInstrumentDefinitionReader: reads an instrument definition file (".ins")
// into a manufacturer of a description library: one device per instrument
// of ".Instrument Definitions", its banks from "Patch[...]" lines, their
// programs from ".Patch Names" and drum-key names from ".Note Names"
// attached by "Key[...]" lines. Other sections, malformed lines and names
// that lead nowhere are passed over; the file's lines are cut into pieces
// of a bounded length, so every name is bounded.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace KE {

class CBankDescription;
class CDeviceDescription;
class CDeviceManufacturer;
class CProgramDescription;

class CInstrumentDefinitionReader {
public:
    // Larger files are refused: the largest known ones are a fraction of it.
    static constexpr size_t kMaxFileSize = 4u << 20;
    // The longest line read at once, its line end included; a longer line
    // reads as several.
    static constexpr size_t kMaxLineChars = 119;

    explicit CInstrumentDefinitionReader(CDeviceManufacturer& manufacturer) : m_manufacturer(manufacturer) {}

    // Reads the file's bytes (Windows-1252 text). False when the file has no
    // ".Instrument Definitions" section, so that nothing was read.
    bool Read(std::string_view bytes);

private:
    // The next line from `pos`, without its line end (and a carriage return
    // before it); false at the end.
    bool nextLine(std::string_view& line);
    // Moves to the line after the section line; false when there is none.
    bool seekSection(std::string_view section);

    void readInstruments();
    void readPatchNames();
    void readNoteNames();
    void readKeyAssignments();

    CBankDescription* findBank(CDeviceDescription* device, int value);
    CProgramDescription* findProgram(CBankDescription* bank, int number);
    void addProgram(CBankDescription* bank, std::string name, int number);

    CDeviceManufacturer& m_manufacturer;
    std::string_view m_bytes;
    size_t m_pos = 0;
    // The first of each name or number, in list order, found in one step.
    std::map<std::pair<const CDeviceDescription*, int>, CBankDescription*> m_bankByValue;
    std::map<std::pair<const CBankDescription*, int>, CProgramDescription*> m_programByNumber;
};

}  // namespace KE
